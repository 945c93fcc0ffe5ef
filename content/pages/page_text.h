// The words of the twelve text pages of the invitation: what each page of
// the info panel says about Chromatide 2027. Lines are short, since a page
// is a square of 512 pixels that must read at a 1024-pixel-wide desktop.
#pragma once

#include "texture_ids.h"

// How a line is set: the body in white, facts that matter in amber, small
// print in cyan, or an empty line of the body's height.
enum class LineStyle { BODY, ACCENT, SMALL, GAP };

struct PageLine {
    LineStyle style;
    const char* text;
};

// One page text for each page image the show binds.
constexpr int PAGE_COUNT = TEXT_PAGE_COUNT;
constexpr int MAX_PAGE_LINES = 8;

struct PageText {
    const char* title;
    PageLine lines[MAX_PAGE_LINES]; // unused lines have a null text
};

// Page k (1..12) is PAGE_TEXTS[k - 1].
extern const PageText PAGE_TEXTS[PAGE_COUNT];
