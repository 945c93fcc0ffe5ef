/*
 * Finds tracks by exact name and builds their file paths.
 */
#include "track_table.h"

int showTrackIndex(const std::string& name)
{
    // The id serves as position because rowsInIdOrder holds.
    for (const TrackRow& row : SHOW_TRACKS)
        if (name == row.name)
            return int(row.id);
    return -1;
}

std::string trackFileName(const std::string& folder, const std::string& base, const std::string& name)
{
    std::string file = base + "_" + name + TRACK_FILE_EXTENSION;
    // With an empty folder, a leading slash would mean the root.
    return folder.empty() ? file : folder + "/" + file;
}
