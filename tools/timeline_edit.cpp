#include "timeline_edit.h"

// First cut: the declarations compile; the edits follow.

bool setKey(std::string&, const std::string&, int, float, KeyShape, std::string& why)
{
    why = "not yet written";
    return false;
}

bool deleteKey(std::string&, const std::string&, int, std::string& why)
{
    why = "not yet written";
    return false;
}

bool setCameraKey(std::string&, int, Point3, Point3, KeyShape, std::string& why)
{
    why = "not yet written";
    return false;
}

bool deleteCameraKey(std::string&, int, std::string& why)
{
    why = "not yet written";
    return false;
}

bool timelineKeys(const std::string&, const std::string&, std::vector<TimelineKey>&, std::string& why)
{
    why = "not yet written";
    return false;
}

FileMark markOfText(const std::string& text)
{
    FileMark mark;
    mark.exists = true;
    mark.size = text.size();
    return mark;
}

bool openTimelineHistory(TimelineHistory&, const std::string&, std::string& why)
{
    why = "not yet written";
    return false;
}

bool timelineUnchanged(const TimelineHistory&, std::string& why)
{
    why = "not yet written";
    return false;
}

bool writeTimeline(TimelineHistory&, const std::string&, std::string& why)
{
    why = "not yet written";
    return false;
}

bool undoTimeline(TimelineHistory&, std::string& why)
{
    why = "not yet written";
    return false;
}

bool redoTimeline(TimelineHistory&, std::string& why)
{
    why = "not yet written";
    return false;
}

bool rereadTimeline(TimelineHistory&, std::string& why)
{
    why = "not yet written";
    return false;
}
