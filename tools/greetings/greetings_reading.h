#pragma once
// Whether the greetings read on the picture at a row.
//
// The glyphs keep their pixel size while the letters sit 20 path steps
// (0.08 units) apart, and the first letter leads, so a name reads only where
// the camera sees that part of the path broadside, near, and running from
// right to left on the picture. This works that out on the processor, with
// the show's camera and projection at 1920x1080, for the timeline's tools
// and checks.
#include "tracks.h"

#include <vector>

// The greetings split into names: runs of letters between runs of 20 spaces
// or more.
struct GreetingNames {
    std::vector<int> nameOfLetter; // per letter of the text; -1 for spaces
    std::vector<int> lengths;      // letters in each name
};
GreetingNames splitGreetingNames();

// A rectangle on the 1920x1080 picture, in pixels from the bottom left.
struct PictureRect {
    double left = 0, right = 0, bottom = 0, top = 0;
};

// What of the greetings the picture shows with this camera (an OpenGL
// modelview matrix, column-major) and the head at `text`.
struct GreetingsReading {
    int pairs = 0;    // neighbouring letters both on the picture
    int legible = 0;  // of those, the next letter at least 32 pixels to the right
    int name = -1;    // the name with most letters on the path
    bool reads() const;
};
GreetingsReading readGreetings(const double modelview[16], double text, const GreetingNames& names,
                               const PictureRect& hidden);

// The show's tracks that decide what reads (the camera, the logo).
struct GreetingsTracks {
    const Track* camera[6]; // cam.x, cam.y, cam.z, cam.rx, cam.ry, cam.rz
    const Track* logo[4];   // logo.x, logo.y, logo.s, fade
};
GreetingsReading readGreetingsAt(const GreetingsTracks& tracks, Row row, double text, const GreetingNames& names);

// The camera's transform at `row`, as the show loads it.
void cameraMatrixAt(const GreetingsTracks& tracks, Row row, double modelview[16]);
// The logo's square on the picture at `row`; empty while it is faded out.
PictureRect logoRectAt(const GreetingsTracks& tracks, Row row);
