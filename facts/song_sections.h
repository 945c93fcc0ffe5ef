// The music's sections: the one table the music's generator, the preview's
// transport and heads-up display, the review pictures and the tests read.
#pragma once

#include "row_grid.h"

#include <string_view>

struct SongSection {
    const char* name;
    int firstBar;
    int bars;
    bool full; // drums, bass and lead all playing
};

// In order, covering bars 0 … SONG_BARS - 1 without gaps.
inline constexpr SongSection SONG_SECTIONS[] = {
    {"Intro", 0, 8, false},
    {"Build", 8, 8, false},
    {"Drive A", 16, 16, true},
    {"Breakdown", 32, 8, false},
    {"Drive B", 40, 16, true},
    {"Finale", 56, 8, true},
    {"Outro", 64, 4, false},
    {"Final hit and tail", 68, 4, false},
};
constexpr int SONG_SECTION_COUNT = int(sizeof SONG_SECTIONS / sizeof SONG_SECTIONS[0]);

constexpr Row firstRowOf(const SongSection& section) { return rowOfBar(section.firstBar); }

// The section called `name`, at compile time; a name that is none stops the
// compilation.
consteval const SongSection& songSectionNamed(std::string_view name)
{
    int found = -1;
    for (int i = 0; i < SONG_SECTION_COUNT; ++i)
        if (name == SONG_SECTIONS[i].name)
            found = i;
    // No such section: an index past the table is not a constant expression.
    return SONG_SECTIONS[found < 0 ? SONG_SECTION_COUNT + 1 : found];
}

// The index of the section `row` lies in; rows before 0 count as the first,
// rows past the end as the last.
constexpr int sectionIndexAt(Row row)
{
    int found = 0;
    for (int i = 1; i < SONG_SECTION_COUNT; ++i)
        if (row >= firstRowOf(SONG_SECTIONS[i]))
            found = i;
    return found;
}

constexpr const char* sectionName(Row row) { return SONG_SECTIONS[sectionIndexAt(row)].name; }
