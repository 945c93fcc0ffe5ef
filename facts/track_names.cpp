#include "track_names.h"

int showTrackIndex(const std::string& name)
{
    for (int i = 0; i < SHOW_TRACK_COUNT; ++i)
        if (name == SHOW_TRACK_NAMES[i])
            return i;
    return -1;
}

std::string trackFileName(const std::string& folder, const std::string& base, const std::string& name)
{
    std::string file = base + "_" + name + TRACK_FILE_EXTENSION;
    return folder.empty() ? file : folder + "/" + file;
}
