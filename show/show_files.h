// Where the show's files are found, and the notice the viewer sees when some
// cannot be: a program started from a launcher or a shortcut has no console,
// so a line on stderr alone would never be read there.
//
// The rule: the working directory first, as the show has always read its
// files (run.sh, a prompt in the show's folder, a double-click); when it holds
// neither the music file nor "res", the program's own folder becomes the
// working directory, so that every relative name the show reads ("res/...",
// the music, the temporary file on Windows) is found beside the program. The
// audio library is always loaded from beside the program (music/).
//
// Main thread. findShowFolder before anything opens a relative path;
// noteMissingShowFile from start-up; drawShowNotice and showNoticeEnded from
// the frame step, with the context current.
#pragma once

// Chooses the folder by the rule above. Where the chosen folder lacks the
// music file or "res", each is noted as missing, with one line on stderr
// naming the folders looked in.
void findShowFolder();

// Notes `name` (as the viewer should read it) as missing or unusable; the
// frame step then shows it.
void noteMissingShowFile(const char* name);

// Whether anything was noted missing.
bool showNoticeRaised();

// Draws the notice in white bitmap letters at the top left of the window,
// over whatever the frame holds; nothing when nothing was noted. Needs the
// bitmap font. Leaves the matrices, the viewport and the enables as they
// were.
void drawShowNotice();

// True once the notice has been on the screen for NOTICE_SECONDS (from the
// first drawShowNotice that drew it; the only clock of the show's own, and
// only on this way out): the show
// then ends, with exit code 1, since it could not play.
bool showNoticeEnded();

constexpr double NOTICE_SECONDS = 15.0;
