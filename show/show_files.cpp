/*
 * Settles which folder relative names are read from, collects the names of what is missing, and
 * draws them over the frame. One shared record links the steps: noting a name raises the notice,
 * its first drawing starts the clock, and showNoticeEnded reads that clock.
 */
#include "show_files.h"

#include "bitmap_font.h"
#include "display.h"
#include "music.h"
#include "outside_file.h"
#include "program_folder.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ShowNotice {
    std::vector<std::string> missing;
    bool clockStarted;
    std::chrono::steady_clock::time_point raised;
};

ShowNotice notice;

constexpr const char* RES_FOLDER = "res";

// Anything of that name here, a file or a folder.
bool presentHere(const char* name)
{
    OutsideFile file;
    OutsideFileProblem problem;
    if (openOutsideFile(name, &file, &problem))
        closeOutsideFile(&file);
    // A name that fails to open for another reason than being missing still counts as present.
    return !problem.missing;
}

bool holdsShowFiles()
{
    // Either is enough: a folder with "res" but no music is accepted, and startShow notes the
    // music later.
    return presentHere(MUSIC_FILE_NAME) || presentHere(RES_FOLDER);
}

} // namespace

void findShowFolder()
{
    if (holdsShowFiles())
        return;
    // Taken before enterProgramFolder, so that the message still names the folder tried first.
    std::string working = workingFolderText();
    std::string folder;
    bool entered = enterProgramFolder(&folder);
    if (entered && holdsShowFiles())
        return;
    std::fprintf(stderr, "show: neither the working directory \"%s\" nor the program's folder \"%s\" holds \"%s\" "
                         "or \"%s\"; the show cannot play\n",
                 working.c_str(), folder.c_str(), MUSIC_FILE_NAME, RES_FOLDER);
    noteMissingShowFile(MUSIC_FILE_NAME);
    noteMissingShowFile("res/");
}

void noteMissingShowFile(const char* name)
{
    // findShowFolder and start-up can both note "res/"; the notice lists it once.
    for (const std::string& noted : notice.missing)
        if (noted == name)
            return;
    notice.missing.push_back(name);
}

bool showNoticeRaised()
{
    return !notice.missing.empty();
}

void drawShowNotice()
{
    if (notice.missing.empty())
        return;
    // Counted from the first picture that shows it, however long the
    // window took.
    if (!notice.clockStarted) {
        notice.clockStarted = true;
        notice.raised = std::chrono::steady_clock::now();
    }
    std::vector<std::string> lines = {"The show cannot find its files:"};
    for (const std::string& name : notice.missing)
        lines.push_back("  " + name);
    lines.push_back("They belong beside the program.");
    lines.push_back("It ends soon; Escape quits.");

    // The whole window, not the picture's band: a band taller than the
    // screen (a desktop wider than 16:9) runs past its top and bottom.
    int width = display.desktopWidth;
    int height = display.desktopHeight;
    // These bits do not cover the matrices, hence the separate pushes, nor the matrix mode, which
    // is therefore left at GL_MODELVIEW by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIST_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The glyphs are a 25th of the desktop's width high.
    int lineHeight = width / 25 * 5 / 4;
    // A width of 1920 gives glyphs 76 high, lines of 95 and a margin of 48.
    int margin = width / 40;
    // Must precede glRasterPos2i, which fixes the colour the bitmaps get.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glListBase(FontListBase);
    for (size_t i = 0; i < lines.size(); ++i) {
        // y counts up from the bottom: at 1920 × 1080 the baselines are 937, 842 and so on.
        glRasterPos2i(margin, height - margin - lineHeight * int(i + 1));
        glCallLists(GLsizei(lines[i].size()), GL_UNSIGNED_BYTE, lines[i].c_str());
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

bool showNoticeEnded()
{
    // Without a notice the clock never starts, so frameStep can ask after every frame.
    if (!notice.clockStarted)
        return false;
    std::chrono::duration<double> up = std::chrono::steady_clock::now() - notice.raised;
    return up.count() >= NOTICE_SECONDS;
}
