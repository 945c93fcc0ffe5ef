// The running program's own folder, for finding the files that lie beside
// it when the program was started from somewhere else (a launcher, a
// shortcut, a prompt in another folder).
//
// One backend per platform: program_folder_posix.cpp (/proc/self/exe,
// chdir) and program_folder_win32.cpp (GetModuleFileNameW,
// SetCurrentDirectoryW, so that a folder of any name works). Main thread,
// before anything else opens a relative path.
#pragma once

#include <string>

// Makes the program's own folder the working directory. True on success;
// false, leaving the working directory as it was, when the system does not
// say where the program is or refuses the change. `folder` receives the
// folder's path as text for messages (the system's code page on Windows),
// whatever the result.
bool enterProgramFolder(std::string* folder);

// The working directory as text for messages; "." when the system does not
// say.
std::string workingFolderText();
