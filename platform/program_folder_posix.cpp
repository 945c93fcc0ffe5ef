/*
 * Finds the executable through its /proc link and moves the process into its folder.
 */
#include "program_folder.h"

#include <unistd.h>

#include <climits>

bool enterProgramFolder(std::string* folder)
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        *folder = "";
        return false;
    }
    // readlink adds no terminating null, so the length bounds the text.
    std::string program(path, size_t(length));
    *folder = program.substr(0, program.rfind('/') + 1);
    // Drops the trailing slash: "/opt/show/" becomes "/opt/show", while the root "/" stays.
    if (folder->size() > 1)
        folder->pop_back();
    return chdir(folder->c_str()) == 0;
}

std::string workingFolderText()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}
