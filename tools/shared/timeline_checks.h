// What the show cannot show: the values of a timeline text that the show
// maps to nothing or to a broken picture, each named with the line the
// author wrote (a repeat's key line, a [pages] line or a [camera] line for
// the keys those write). trackc and the preview refuse such a text, as they
// refuse one that does not parse (docs/tracks.md, "Values the show cannot
// show").
//
// - "scene": a whole number; below PAGE_SCENE no page, then the pages
//   1 … TEXT_PAGE_COUNT (facts/texture_ids.h), EXIT_CARD_SCENE and
//   END_SCENE; nothing between binds an image. A key that moves (any shape
//   but hold) towards another value may not pass through such values.
// - every track of whole numbers or bits ("rgbs", "cam.s"): whole numbers
//   within the track table's minimum … maximum (facts/track_table.h);
//   "rgbs" holds its value from key to key (the show reads it by its exact
//   value, so a value between two schemes is none of them).
// - a [camera] line: its eye away from its target, and, looking straight
//   up or down, a roll that says which way is up on the picture.
//
// Portable and pure.
#pragma once

#include "track_text.h"

#include <string>
#include <vector>

// A camera line's eye nearer its target than this (set units) looks
// nowhere; a line of sight whose part across the floor is below this
// fraction of its length looks straight up or down (its turn about the
// vertical is float noise).
constexpr double CAMERA_EYE_ON_TARGET = 1e-6;
constexpr double CAMERA_STRAIGHT_UP = 1e-6;

// One line "SOURCE:LINE: what" for each value of `tracks` and each line of
// `shots` the show cannot show, in line order; a line that writes several
// such keys (a repeat's) is named once, with its first row and how many
// more. Empty when the show can show everything. Tracks the show does not
// read are not looked at.
std::vector<std::string> showProblems(const std::vector<TrackText>& tracks, const std::vector<CameraLine>& shots,
                                      const std::string& source);

// parseTrackText with `options` (the show's names only, by default), then
// showProblems. False when the text does not parse (`problems` holds the
// parse error) or holds values the show cannot show (`problems` holds each
// of them); `tracks` is set only on success.
bool parseShowTimeline(const std::string& text, const std::string& source, std::vector<TrackText>& tracks,
                       std::vector<std::string>& problems, std::vector<std::string>* warnings = nullptr,
                       const TrackTextOptions& options = TrackTextOptions{true});

// The first problem and how many follow it, for a one-line message: "A"
// or "A (and 2 more)".
std::string firstProblem(const std::vector<std::string>& problems);
