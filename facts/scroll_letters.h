// Where the greetings' letters stand: one letter every 20 steps of the
// scroll path behind the head, the first letter at the head. The show draws
// them there and the greetings measure projects the same places.
#pragma once

#include <cstdint>

constexpr int64_t LETTER_SPACING = 20; // path steps

// The path step of letter `letter` (0 at the head) for the head at `head`;
// a step below 1 or past the path's end is not drawn.
constexpr int64_t letterStep(int64_t head, int64_t letter) { return head - LETTER_SPACING * letter; }

// Calls visit(step, letter) for each letter of a text of `textLength` whose
// step lies on a path of `pathPoints` points (steps 1 … pathPoints - 1), from
// the head back, for the head at step `head`. Nothing for a head below 1.
template <class Visit>
void forEachPlacedLetter(int64_t head, int64_t pathPoints, int64_t textLength, Visit visit)
{
    if (head < 1)
        return;
    // Steps at or past the end of the path are skipped; start at the first
    // one on the path with the same spacing from the head (the loop would
    // otherwise run head / 20 times for a far-travelled head).
    int64_t n = head;
    if (n >= pathPoints)
        n -= (n - pathPoints) / LETTER_SPACING * LETTER_SPACING + LETTER_SPACING;
    for (; n >= 1; n -= LETTER_SPACING) {
        int64_t letter = (head - n) / LETTER_SPACING; // letterStep(head, letter) == n
        if (letter >= textLength)
            break;
        visit(n, letter);
    }
}
