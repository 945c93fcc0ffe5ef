#include "score.h"

#include "dsp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A minor, 116 beats a minute. Drive A runs i–VI–III–VII with a
// harmonic-minor turn (iv7–V) closing every eight bars; the breakdown takes
// the same colours from VI; drive B opens on iv with the flat second's
// major seventh (Dm, Bbmaj7) and a suspended dominant before it returns to
// the home progression; the finale lifts the hook a whole tone, into B
// minor, and turns back to A minor's dominant in its last bar.

namespace {

// ---- harmony ---------------------------------------------------------------

struct Chord {
    const char* name;
    int bass;     // root in the bass register (A1 = 33)
    int tones[4]; // pad voicing, led smoothly from chord to chord
};

const Chord CHORDS[] = {
    {"Am", 33, {57, 60, 64, 69}},
    {"Am7", 33, {55, 60, 64, 69}},
    {"F", 29, {57, 60, 65, 69}},
    {"Fmaj7", 29, {53, 57, 60, 64}},
    {"C", 36, {55, 60, 64, 67}},
    {"G", 31, {55, 59, 62, 67}},
    {"Dm7", 38, {53, 57, 60, 62}},
    {"E", 40, {56, 59, 64, 68}},
    {"Em7", 40, {55, 59, 62, 64}},
    {"Dm", 38, {57, 62, 65, 69}},
    {"Bbmaj7", 34, {58, 62, 65, 69}},
    {"Esus4", 40, {57, 59, 64, 69}},
    {"Bm", 35, {59, 62, 66, 71}},
    {"D", 38, {57, 62, 66, 69}},
    {"A", 33, {57, 61, 64, 69}},
};

// One chord a bar.
const char* const CHART =
    "Am7 Am7 Fmaj7 Fmaj7 C C G G "                 // 0 intro
    "Am F C G Am F Dm7 E "                         // 8 build
    "Am F C G Am F Dm7 E  Am F C G Am F Dm7 E "    // 16 drive A
    "Fmaj7 G Em7 Am7 Fmaj7 G Dm7 E "               // 32 breakdown
    "Dm Bbmaj7 F C Dm Bbmaj7 Esus4 E "             // 40 drive B, its own colours
    "Am F C G Am F Dm7 E "                         // 48 drive B, home again
    "Bm G D A Bm G Em7 E "                         // 56 finale, a tone up
    "Am7 Fmaj7 Dm7 E "                             // 64 outro
    "Am Am Am Am";                                 // 68 final hit

// ---- melodies --------------------------------------------------------------
// Sixteen steps a bar, bars split by "|". A note name starts a note ("~"
// before it slurs from the previous one), "." holds, "-" rests.

// The hook: a falling figure that leans on passing tones (E D C B C), then
// a suspension resolved a step down; the second phrase sequences it a
// third up and ends on a 4–3 suspension over the dominant.
const char* const THEME_A =
    "E5 . . D5 . . C5 . B4 . C5 . . . - - |"
    "A4 . . . ~G4 . . . A4 . C5 . F5 . E5 . |"
    "D5 . . C5 . . B4 . A4 . B4 . . . - - |"
    "G4 . . . A4 . B4 . D5 . . . C5 . B4 . |"
    "E5 . . D5 . . C5 . B4 . C5 . . . E5 . |"
    "A5 . . . ~G5 . . . F5 . E5 . F5 . A5 . |"
    "G5 . . F5 . . E5 . D5 . E5 . . . F5 . |"
    "A5 . . . . . ~G#5 . . . . . - - - -";

// The answer: the same first phrase, then the figure climbs an octave and
// comes down through a double suspension (B A G#).
const char* const THEME_A2 =
    "E5 . . D5 . . C5 . B4 . C5 . . . - - |"
    "A4 . . . ~G4 . . . A4 . C5 . F5 . E5 . |"
    "D5 . . C5 . . B4 . A4 . B4 . . . - - |"
    "G4 . . . A4 . B4 . D5 . . . C5 . B4 . |"
    "E5 . . D5 . . C5 . B4 . C5 . . . A5 . |"
    "D6 . . . ~C6 . . . A5 . G5 . A5 . C6 . |"
    "B5 . . A5 . . G5 . F5 . G5 . . . A5 . |"
    "B5 . . . ~A5 . . . G#5 . . . - - - -";

// The hook come home in drive B, its first phrase ornamented: turns in
// sixteenths and the second bar an octave up.
const char* const THEME_A_VARIED =
    "E5 . D5 C5 D5 . C5 . B4 . C5 . E5 . A5 . |"
    "A5 . . . ~G5 . . . F5 . E5 . F5 . C5 . |"
    "D5 . C5 B4 C5 . B4 . A4 . B4 . D5 . G5 . |"
    "G5 . . . ~F5 . . . D5 . . . B4 . D5 . |"
    "E5 . . D5 . . C5 . B4 . C5 . . . E5 . |"
    "A5 . . . ~G5 . . . F5 . E5 . F5 . A5 . |"
    "G5 . . F5 . . E5 . D5 . E5 . . . F5 . |"
    "A5 . . . . . ~G#5 . . . . . - - - -";

// Drive B's own theme: repeated notes off the beat falling a sixth, a
// rising answer, the figure sequenced a fifth higher, and a suspended
// dominant.
const char* const THEME_B =
    "A5 . . A5 . . G5 . F5 . . E5 . . D5 . |"
    "D5 . . . ~C5 . . . D5 . F5 . . . A5 . |"
    "C6 . . C6 . . Bb5 . A5 . . G5 . . F5 . |"
    "E5 . . . . . . . G5 . . . ~F5 . E5 . |"
    "A5 . . A5 . . G5 . F5 . . E5 . . F5 . |"
    "D6 . . . ~C6 . . . A5 . F5 . . . D5 . |"
    "E5 . . . A5 . . . B5 . . . A5 . . . |"
    "G#5 . . . . . . . B5 . . . - - - -";

// The finale: the answer a whole tone up, in B minor, and back on A minor's
// dominant for the last bar.
const char* const FINALE_LEAD =
    "F#5 . . E5 . . D5 . C#5 . D5 . . . - - |"
    "B4 . . . ~A4 . . . B4 . D5 . G5 . F#5 . |"
    "E5 . . D5 . . C#5 . B4 . C#5 . . . - - |"
    "A4 . . . B4 . C#5 . E5 . . . D5 . C#5 . |"
    "F#5 . . E5 . . D5 . C#5 . D5 . . . B5 . |"
    "E6 . . . ~D6 . . . B5 . A5 . B5 . D6 . |"
    "C#6 . . B5 . . A5 . G5 . A5 . . . B5 . |"
    "B5 . . . ~A5 . . . G#5 . . . - - - -";

// Against it, the bell in long notes moving the other way.
const char* const FINALE_COUNTER =
    "D6 . . . . . . . C#6 . . . . . . . |"
    "B5 . . . . . . . D6 . . . . . . . |"
    "A5 . . . . . . . F#5 . . . . . . . |"
    "E5 . . . . . . . A5 . . . . . . . |"
    "B5 . . . . . . . D6 . . . . . . . |"
    "B5 . . . . . . . G5 . . . . . . . |"
    "G5 . . . . . . . E5 . . . . . . . |"
    "G#5 . . . . . . . B5 . . . . . . .";

const char* const BREAKDOWN_BELL =
    "E6 . . . . . . . C6 . . . A5 . . . |"
    "B5 . . . . . . . D6 . . . G5 . . . |"
    "G5 . . . . . . . B5 . . . E6 . . . |"
    "C6 . . . . . . . . . . . - - - - |"
    "A5 . . . C6 . . . E6 . . . F6 . . . |"
    "D6 . . . . . . . B5 . . . G5 . . . |"
    "F5 . . . A5 . . . C6 . . . D6 . . . |"
    "B5 . . . . . . . G#5 . . . - - - -";

const char* const OUTRO_LEAD =
    "E5 . . . . . ~D5 . C5 . . . . . . . |"
    "A4 . . . . . . . . . . . - - - -";

// ---- rhythms ---------------------------------------------------------------

// Where the kick settles: the key's root, A1 (55 Hz), and B1 in the finale.
constexpr double A1 = 33.0;
constexpr double B1 = 35.0;
// Drums: sixteen steps, "X" full, "x" three quarters, "o" half, "-" none.
// Bass: "R" root, "O" octave above, "." holds, "-" rests.
// Arpeggios: indices into the chord's four tones and the same an octave up;
// -1 rests.

const char* const KICK_FOUR = "X---X---X---X---";
const char* const KICK_HALF = "X-------X-------";
const char* const BACKBEAT = "----X-------X---";
const char* const HATS_OFFBEAT = "--x---x---x---x-";
const char* const HATS_SIXTEENTHS = "ooXoooXoooXoooXo";
const char* const HATS_AROUND_OPEN = "oo-ooo-ooo-ooo-o";
const char* const FILL_BEAT = "-------------oxX";
const char* const FILL_TWO_BEATS = "---------o-oxxXX";

// A drive's bar of drums, one pattern per drum; null plays nothing.
struct DrumBar {
    const char* kick;
    const char* snare;
    const char* clap;
    const char* closedHat;
    const char* openHat;
};

// Eight bars of a drive: the kick on every beat and the backbeat on 2 and 4
// throughout, with pickups, ghost notes and hat figures that change from bar
// to bar; the eighth bar's snare is the fill (written by driveDrums).
const DrumBar DRIVE_A_BARS[8] = {
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, nullptr},
    {KICK_FOUR, "----X--o----X---", BACKBEAT, HATS_SIXTEENTHS, nullptr},
    {KICK_FOUR, BACKBEAT, BACKBEAT, "ooXoooXoooXooXXo", nullptr},
    {"X---X---X---X-x-", "----X-------X--o", BACKBEAT, HATS_SIXTEENTHS, "--------------x-"},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, nullptr},
    {KICK_FOUR, "----X------oX---", BACKBEAT, HATS_SIXTEENTHS, nullptr},
    {"X---X---X-x-X---", BACKBEAT, BACKBEAT, "ooXoooXoooXoXoXo", nullptr},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, nullptr},
};
// Drive B: open hats on the off-beats, a syncopated clap and ghosted
// snares.
const DrumBar DRIVE_B_BARS[8] = {
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_AROUND_OPEN, HATS_OFFBEAT},
    {KICK_FOUR, "----X-o-----X---", BACKBEAT, HATS_AROUND_OPEN, HATS_OFFBEAT},
    {KICK_FOUR, BACKBEAT, "----X-------X--o", HATS_AROUND_OPEN, HATS_OFFBEAT},
    {"X---X---X---X--x", "----X-o-----X-o-", BACKBEAT, "oo-ooo-ooo-oXXXo", HATS_OFFBEAT},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_AROUND_OPEN, HATS_OFFBEAT},
    {KICK_FOUR, "----X-o-----X---", "----X-------X--o", HATS_AROUND_OPEN, HATS_OFFBEAT},
    {"X---X---X-x-X---", BACKBEAT, BACKBEAT, HATS_AROUND_OPEN, "--x---x---x-x-x-"},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_AROUND_OPEN, HATS_OFFBEAT},
};
// The finale: sixteenth hats and open hats together, the clap doubled on
// the last sixteenth of every other bar.
const DrumBar FINALE_BARS[8] = {
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, HATS_OFFBEAT},
    {KICK_FOUR, "----X--o----X--o", "----X-------X--x", HATS_SIXTEENTHS, HATS_OFFBEAT},
    {KICK_FOUR, BACKBEAT, BACKBEAT, "ooXoooXoooXooXXo", HATS_OFFBEAT},
    {"X---X---X---X-xx", "----X--o----X-o-", "----X-------X--x", HATS_SIXTEENTHS, HATS_OFFBEAT},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, HATS_OFFBEAT},
    {KICK_FOUR, "----X-o-----X---", "----X-------X--x", HATS_SIXTEENTHS, HATS_OFFBEAT},
    {"X---X---X-x-X---", BACKBEAT, BACKBEAT, "ooXoooXoooXoXoXo", "--x---x---x-x-x-"},
    {KICK_FOUR, BACKBEAT, BACKBEAT, HATS_SIXTEENTHS, HATS_OFFBEAT},
};

const char* const BASS_DRIVE = "RRORRRORRRORRROR";
const char* const BASS_EIGHTHS = "R-R-R-R-R-R-R-R-";
const char* const BASS_WHOLE = "R...............";

const int ARP_CLIMB[16] = {0, 2, 4, 2, 1, 3, 5, 3, 2, 4, 6, 4, 3, 5, 7, 5};
const int ARP_WAVE[16] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2, 3};
// Drive B: a gallop round the upper root, with a breath every beat.
const int ARP_GALLOP[16] = {4, 0, 2, -1, 4, 1, 3, -1, 4, 2, 5, -1, 6, 3, 5, 2};
// The finale: cascading down from the top in fours.
const int ARP_CASCADE[16] = {7, 6, 5, 4, 6, 5, 4, 3, 5, 4, 3, 2, 6, 5, 4, 3};

// ---- automation ------------------------------------------------------------

struct ControlKey {
    double bar;
    double hz;
};

// Two keys at one bar make a jump there.
const ControlKey PAD_KEYS[] = {
    {0, 280}, {6, 2000}, {8, 3000}, {14, 3000}, {15, 1100}, {16, 1100}, {16, 4800},
    {32, 2200}, {38, 2200}, {39, 1000}, {40, 1000}, {40, 5000},
    {56, 5800}, {64, 3200}, {68, 1200}, {68, 5000}, {72, 1800},
};
const ControlKey ARP_KEYS[] = {
    {4, 450}, {8, 1400}, {14, 2600}, {15.75, 1200}, {16, 3600}, {32, 4000}, {32, 900},
    {36, 1000}, {38, 2600}, {39.75, 1200}, {40, 3800}, {56, 4500}, {64, 3000}, {68, 500},
};
const ControlKey BASS_KEYS[] = {
    {8, 160}, {12, 260}, {16, 330}, {32, 200}, {40, 330}, {64, 210}, {68, 300},
};
const ControlKey LEAD_KEYS[] = {
    {16, 2800}, {32, 1800}, {40, 3000}, {56, 3600}, {64, 2000}, {68, 3200},
};

struct ControlTable {
    const ControlKey* keys;
    int count;
};

const ControlTable CONTROLS[CONTROL_COUNT] = {
    {PAD_KEYS, int(sizeof PAD_KEYS / sizeof PAD_KEYS[0])},
    {ARP_KEYS, int(sizeof ARP_KEYS / sizeof ARP_KEYS[0])},
    {BASS_KEYS, int(sizeof BASS_KEYS / sizeof BASS_KEYS[0])},
    {LEAD_KEYS, int(sizeof LEAD_KEYS / sizeof LEAD_KEYS[0])},
};

// ---- building the events ---------------------------------------------------

[[noreturn]] void scoreError(const std::string& what)
{
    std::fprintf(stderr, "score: %s\n", what.c_str());
    std::exit(1);
}

double barRow(double bar)
{
    return bar * ROWS_PER_BAR;
}

struct Note {
    double row, rows;
    Instrument instrument;
    double note = 0.0;
    double velocity = 1.0;
    double attack = -1.0;
    double release = -1.0;
    int layer = 0;
    bool slur = false;
};

void add(std::vector<NoteEvent>& out, const Note& n)
{
    out.push_back({n.row, n.rows, n.instrument, n.note, n.velocity, n.attack, n.release,
                   n.layer, n.slur});
}

// Words split at spaces; a bar line "|" is a word of its own.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::string word;
    for (const char* p = text;; p++) {
        if (*p == '\0' || *p == ' ' || *p == '|') {
            if (!word.empty()) {
                out.push_back(word);
                word.clear();
            }
            if (*p == '|') {
                out.push_back("|");
            }
            if (*p == '\0') {
                return out;
            }
        } else {
            word += *p;
        }
    }
}

const Chord& chordAt(int bar)
{
    static std::vector<const Chord*> chart;
    if (chart.empty()) {
        for (const std::string& name : words(CHART)) {
            const Chord* found = nullptr;
            for (const Chord& c : CHORDS) {
                if (name == c.name) {
                    found = &c;
                }
            }
            if (!found) {
                scoreError("unknown chord \"" + name + "\" in the chart");
            }
            chart.push_back(found);
        }
        if (int(chart.size()) != SONG_BARS) {
            scoreError("the chart has " + std::to_string(chart.size()) + " bars, not "
                       + std::to_string(SONG_BARS));
        }
    }
    return *chart[size_t(bar)];
}

// "C#5" → 73; -1 for anything else.
int parseNoteName(const std::string& s)
{
    static const int BASE[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') {
        return -1;
    }
    int pitch = BASE[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') {
        pitch++;
        i++;
    } else if (s[i] == 'b') {
        pitch--;
        i++;
    }
    if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') {
        return -1;
    }
    return pitch + 12 * (s[i] - '0' + 1);
}

struct MelodyStyle {
    Instrument instrument;
    int transpose;
    double velocity;
    int layer;
    double release;
};

void melody(std::vector<NoteEvent>& out, int firstBar, const char* text, const MelodyStyle& style)
{
    int step = 0;
    int stepsInBar = 0;
    int bar = 0;
    int pitch = -1; // sounding note, -1 for none
    int start = 0;
    bool slur = false;
    auto flush = [&]() {
        if (pitch >= 0) {
            add(out, {.row = barRow(firstBar) + start * ROWS_PER_STEP,
                      .rows = double((step - start) * ROWS_PER_STEP),
                      .instrument = style.instrument,
                      .note = double(pitch + style.transpose),
                      .velocity = style.velocity,
                      .release = style.release,
                      .layer = style.layer,
                      .slur = slur});
        }
    };
    auto endBar = [&]() {
        if (stepsInBar != 16) {
            scoreError("bar " + std::to_string(bar + 1) + " of the melody at bar "
                       + std::to_string(firstBar) + " has " + std::to_string(stepsInBar)
                       + " steps");
        }
        bar++;
        stepsInBar = 0;
    };
    for (const std::string& w : words(text)) {
        if (w == "|") {
            endBar();
            continue;
        }
        if (w == ".") {
            if (pitch < 0) {
                scoreError("a hold with no note in the melody at bar " + std::to_string(firstBar));
            }
        } else if (w == "-") {
            flush();
            pitch = -1;
        } else {
            bool slurred = w[0] == '~';
            int p = parseNoteName(slurred ? w.substr(1) : w);
            if (p < 0) {
                scoreError("bad note \"" + w + "\" in the melody at bar " + std::to_string(firstBar));
            }
            flush();
            slur = slurred && pitch >= 0;
            pitch = p;
            start = step;
        }
        step++;
        stepsInBar++;
    }
    flush();
    endBar();
}

double stepVelocity(char c)
{
    switch (c) {
    case 'X': return 1.0;
    case 'x': return 0.75;
    case 'o': return 0.5;
    case '-': return 0.0;
    default: scoreError(std::string("bad drum step '") + c + "'");
    }
}

// `note`: the pitch a kick settles on; 0 for the drum's own.
void drums(std::vector<NoteEvent>& out, Instrument instrument, int fromBar, int toBar,
           const char* pattern, double velocity, double note = 0.0)
{
    if (std::strlen(pattern) != 16) {
        scoreError(std::string("drum pattern \"") + pattern + "\" is not sixteen steps");
    }
    for (int bar = fromBar; bar < toBar; bar++) {
        for (int s = 0; s < 16; s++) {
            double v = stepVelocity(pattern[s]);
            if (v > 0.0) {
                add(out, {.row = barRow(bar) + s * ROWS_PER_STEP, .rows = ROWS_PER_STEP,
                          .instrument = instrument, .note = note, .velocity = v * velocity});
            }
        }
    }
}

// Evenly spaced hits whose velocity rises from v0 to v1: snare rolls.
void roll(std::vector<NoteEvent>& out, Instrument instrument, double fromRow, double toRow,
          double everyRows, double v0, double v1)
{
    int count = int((toRow - fromRow) / everyRows + 0.5);
    for (int i = 0; i < count; i++) {
        double t = count > 1 ? double(i) / (count - 1) : 1.0;
        add(out, {.row = fromRow + i * everyRows, .rows = everyRows, .instrument = instrument,
                  .velocity = v0 + (v1 - v0) * t});
    }
}

// One chord a bar; a chord repeated in the next bar is held instead.
void pads(std::vector<NoteEvent>& out, int fromBar, int toBar, double v0, double v1, double attack)
{
    int bar = fromBar;
    while (bar < toBar) {
        const Chord& c = chordAt(bar);
        int end = bar + 1;
        while (end < toBar && &chordAt(end) == &c) {
            end++;
        }
        double t = toBar - fromBar > 1 ? double(bar - fromBar) / (toBar - fromBar - 1) : 0.0;
        for (int i = 0; i < 4; i++) {
            add(out, {.row = barRow(bar), .rows = barRow(end - bar), .instrument = PAD,
                      .note = double(c.tones[i]), .velocity = v0 + (v1 - v0) * t,
                      .attack = attack, .layer = i});
        }
        bar = end;
    }
}

void arpeggio(std::vector<NoteEvent>& out, int fromBar, int toBar, const int pattern[16],
              double v0, double v1)
{
    double span = double(toBar - fromBar) * 16.0;
    for (int bar = fromBar; bar < toBar; bar++) {
        const Chord& c = chordAt(bar);
        for (int s = 0; s < 16; s++) {
            int index = pattern[s];
            if (index < 0) {
                continue;
            }
            double t = ((bar - fromBar) * 16 + s) / span;
            add(out, {.row = barRow(bar) + s * ROWS_PER_STEP, .rows = 3.0, .instrument = ARP,
                      .note = double(c.tones[index % 4] + 12 * (index / 4)),
                      .velocity = v0 + (v1 - v0) * t});
        }
    }
}

void bassline(std::vector<NoteEvent>& out, int fromBar, int toBar, const char* pattern,
              double velocity)
{
    if (std::strlen(pattern) != 16) {
        scoreError(std::string("bass pattern \"") + pattern + "\" is not sixteen steps");
    }
    for (int bar = fromBar; bar < toBar; bar++) {
        int root = chordAt(bar).bass;
        for (int s = 0; s < 16; s++) {
            char c = pattern[s];
            if (c != 'R' && c != 'O') {
                continue;
            }
            int length = 1;
            while (s + length < 16 && pattern[s + length] == '.') {
                length++;
            }
            // Detached by a row, so repeated notes restart audibly.
            add(out, {.row = barRow(bar) + s * ROWS_PER_STEP,
                      .rows = double(length * ROWS_PER_STEP - 1), .instrument = BASS,
                      .note = double(root + (c == 'O' ? 12 : 0)),
                      .velocity = velocity * (s % 4 == 0 ? 1.0 : 0.82)});
        }
    }
}

// Silence before a drop: nothing new starts in [fromRow, toRow) and notes
// sounding into it end at its start, quickly.
void gap(std::vector<NoteEvent>& out, double fromRow, double toRow)
{
    std::vector<NoteEvent> kept;
    for (NoteEvent e : out) {
        if (e.row >= fromRow && e.row < toRow) {
            continue;
        }
        if (e.row < fromRow && e.row + e.rows > fromRow && e.instrument != CRASH) {
            e.rows = fromRow - e.row;
            e.release = 0.12;
        }
        kept.push_back(e);
    }
    out.swap(kept);
}

void crash(std::vector<NoteEvent>& out, int bar, double velocity)
{
    add(out, {.row = barRow(bar), .rows = ROWS_PER_STEP, .instrument = CRASH,
              .velocity = velocity});
}

// The drums of a drive section from its eight bar patterns, a fill closing
// every eight bars and a crash opening them. The kick settles on
// `kickNote`, the root of the section's key.
void driveDrums(std::vector<NoteEvent>& out, int fromBar, int toBar, const DrumBar bars[8],
                double kickNote)
{
    for (int bar = fromBar; bar < toBar; bar++) {
        const DrumBar& d = bars[(bar - fromBar) % 8];
        drums(out, KICK, bar, bar + 1, d.kick, 1.0, kickNote);
        if ((bar - fromBar) % 8 == 7) {
            drums(out, SNARE, bar, bar + 1, BACKBEAT, 0.8);
            drums(out, SNARE, bar, bar + 1, bar + 1 == toBar ? FILL_TWO_BEATS : FILL_BEAT, 0.85);
        } else {
            drums(out, SNARE, bar, bar + 1, d.snare, 0.8);
        }
        drums(out, CLAP, bar, bar + 1, d.clap, 0.75);
        drums(out, HAT_CLOSED, bar, bar + 1, d.closedHat, 0.6);
        if (d.openHat) {
            drums(out, HAT_OPEN, bar, bar + 1, d.openHat, 0.55);
        }
    }
    for (int bar = fromBar; bar < toBar; bar += 8) {
        crash(out, bar, 0.8);
    }
}

// Two bars of tension, a snare roll and a riser, ending in a gap before the
// drop. Called once everything before the drop is in the score.
void buildUp(std::vector<NoteEvent>& out, int dropBar, double gapRows)
{
    double gapStart = barRow(dropBar) - gapRows;
    roll(out, SNARE, barRow(dropBar - 2), barRow(dropBar - 1), 8, 0.15, 0.3);
    roll(out, SNARE, barRow(dropBar - 1), gapStart, 4, 0.25, 0.5);
    add(out, {.row = barRow(dropBar - 2), .rows = gapStart - barRow(dropBar - 2),
              .instrument = RISER, .velocity = 0.6});
    gap(out, gapStart, barRow(dropBar));
}

void sortByRow(std::vector<NoteEvent>& out)
{
    std::stable_sort(out.begin(), out.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.row < b.row; });
}

} // namespace

double controlAt(Control control, double row)
{
    const ControlTable& table = CONTROLS[control];
    double bar = row / ROWS_PER_BAR;
    if (bar < table.keys[0].bar) {
        return table.keys[0].hz;
    }
    for (int i = 0; i + 1 < table.count; i++) {
        const ControlKey& a = table.keys[i];
        const ControlKey& b = table.keys[i + 1];
        if (bar >= a.bar && bar < b.bar) {
            double t = (bar - a.bar) / (b.bar - a.bar);
            return exp2d(log2d(a.hz) + t * (log2d(b.hz) - log2d(a.hz)));
        }
    }
    return table.keys[table.count - 1].hz;
}

std::vector<NoteEvent> composeSong()
{
    std::vector<NoteEvent> out;
    const MelodyStyle lead = {LEAD, 0, 0.8, 0, -1.0};

    // Intro, bars 0–7: wind and a slow pad; the arpeggio creeps in at bar 4.
    add(out, {.row = 0, .rows = barRow(12), .instrument = WIND, .velocity = 0.7});
    pads(out, 0, 8, 0.5, 0.65, 2.5);
    arpeggio(out, 4, 8, ARP_WAVE, 0.2, 0.5);

    // Build, bars 8–15: bass and hats, then kick, roll and riser into a gap.
    pads(out, 8, 16, 0.6, 0.6, 0.15);
    arpeggio(out, 8, 16, ARP_CLIMB, 0.5, 0.75);
    bassline(out, 8, 12, BASS_WHOLE, 0.55);
    // The bass stops for the riser's bar and the pads and arpeggio darken
    // there (their keys above), so the drop lands well above it.
    bassline(out, 12, 15, BASS_EIGHTHS, 0.7);
    drums(out, HAT_CLOSED, 8, 12, HATS_OFFBEAT, 0.45);
    drums(out, HAT_CLOSED, 12, 16, HATS_SIXTEENTHS, 0.5);
    drums(out, KICK, 12, 16, KICK_FOUR, 0.8);
    buildUp(out, 16, ROWS_PER_BEAT);

    // Drive A, bars 16–31: the first drop.
    driveDrums(out, 16, 32, DRIVE_A_BARS, A1);
    add(out, {.row = barRow(16), .rows = barRow(16), .instrument = AIR, .velocity = 0.35});
    pads(out, 16, 32, 0.6, 0.6, 0.03);
    arpeggio(out, 16, 32, ARP_CLIMB, 0.45, 0.45);
    bassline(out, 16, 32, BASS_DRIVE, 0.9);
    melody(out, 16, THEME_A, lead);
    melody(out, 24, THEME_A2, lead);

    // Breakdown, bars 32–39: drums out, the bell sings; rebuild from bar 36.
    crash(out, 32, 0.6);
    add(out, {.row = barRow(32), .rows = barRow(4), .instrument = WIND, .velocity = 0.45});
    pads(out, 32, 40, 0.7, 0.7, 0.6);
    arpeggio(out, 32, 36, ARP_WAVE, 0.4, 0.4);
    arpeggio(out, 36, 40, ARP_CLIMB, 0.4, 0.65);
    bassline(out, 32, 36, BASS_WHOLE, 0.45);
    bassline(out, 36, 39, BASS_EIGHTHS, 0.65); // bar 39 as bar 15
    melody(out, 32, BREAKDOWN_BELL, {BELL, 0, 0.7, 0, -1.0});
    drums(out, KICK, 36, 38, KICK_HALF, 0.8);
    drums(out, KICK, 38, 40, KICK_FOUR, 0.85);
    drums(out, HAT_CLOSED, 36, 40, HATS_SIXTEENTHS, 0.4);
    buildUp(out, 40, ROWS_PER_BEAT);

    // Drive B, bars 40–55: the second drop, open hats, its own theme over
    // its own chords, then the hook at home.
    driveDrums(out, 40, 56, DRIVE_B_BARS, A1);
    add(out, {.row = barRow(40), .rows = barRow(24), .instrument = AIR, .velocity = 0.35});
    pads(out, 40, 56, 0.6, 0.6, 0.03);
    arpeggio(out, 40, 56, ARP_GALLOP, 0.55, 0.55);
    bassline(out, 40, 56, BASS_DRIVE, 0.9);
    melody(out, 40, THEME_B, {LEAD, 0, 0.85, 0, -1.0});
    melody(out, 48, THEME_A_VARIED, {LEAD, 0, 0.85, 0, -1.0});

    // Finale, bars 56–63: everything a tone up, the lead doubled an octave
    // down and answered by the bell's counter-melody.
    driveDrums(out, 56, 64, FINALE_BARS, B1);
    // Its last bar turns back to A minor's dominant: the kick on A again.
    for (NoteEvent& e : out) {
        if (e.instrument == KICK && e.row >= barRow(63) && e.row < barRow(64)) {
            e.note = A1;
        }
    }
    crash(out, 60, 0.7);
    pads(out, 56, 64, 0.65, 0.65, 0.03);
    arpeggio(out, 56, 64, ARP_CASCADE, 0.55, 0.55);
    bassline(out, 56, 64, BASS_DRIVE, 0.95);
    melody(out, 56, FINALE_LEAD, {LEAD, 0, 0.9, 0, -1.0});
    melody(out, 56, FINALE_LEAD, {LEAD, -12, 0.5, 1, -1.0});
    melody(out, 56, FINALE_COUNTER, {BELL, 0, 0.45, 0, -1.0});

    // Outro, bars 64–67: the drums leave on a last crash, the colours darken,
    // a riser leads into the final hit after a half-beat gap.
    crash(out, 64, 0.8);
    add(out, {.row = barRow(64), .rows = ROWS_PER_STEP, .instrument = KICK, .velocity = 0.9});
    add(out, {.row = barRow(64), .rows = barRow(3), .instrument = WIND, .velocity = 0.4});
    pads(out, 64, 68, 0.6, 0.45, 0.4);
    arpeggio(out, 64, 68, ARP_WAVE, 0.45, 0.15);
    bassline(out, 64, 68, BASS_WHOLE, 0.5);
    melody(out, 64, OUTRO_LEAD, {LEAD, 0, 0.6, 0, 1.2});
    add(out, {.row = barRow(67), .rows = barRow(1) - 8, .instrument = RISER, .velocity = 0.7});
    gap(out, barRow(FINAL_HIT_BAR) - 8, barRow(FINAL_HIT_BAR));

    // The final hit: one A minor from every instrument, then the tail.
    double hit = barRow(FINAL_HIT_BAR);
    add(out, {.row = hit, .rows = ROWS_PER_STEP, .instrument = KICK, .velocity = 1.0,
              .release = 2.5});
    add(out, {.row = hit, .rows = ROWS_PER_STEP, .instrument = CRASH, .velocity = 1.0,
              .release = 5.0});
    const Chord& a = chordAt(FINAL_HIT_BAR);
    for (int i = 0; i < 4; i++) {
        add(out, {.row = hit, .rows = ROWS_PER_BEAT, .instrument = PAD, .note = double(a.tones[i]),
                  .velocity = 0.8, .attack = 0.003, .release = 4.5, .layer = i});
    }
    add(out, {.row = hit, .rows = ROWS_PER_BEAT, .instrument = BASS, .note = double(a.bass),
              .velocity = 1.0, .release = 2.5});
    const int stab[3] = {57, 64, 69};
    for (int i = 0; i < 3; i++) {
        add(out, {.row = hit, .rows = ROWS_PER_BEAT, .instrument = LEAD, .note = double(stab[i]),
                  .velocity = 0.6, .release = 2.5, .layer = i});
    }
    add(out, {.row = hit, .rows = ROWS_PER_BEAT, .instrument = BELL, .note = 81, .velocity = 0.6});
    add(out, {.row = hit, .rows = ROWS_PER_BEAT, .instrument = BELL, .note = 88, .velocity = 0.4});

    sortByRow(out);
    return out;
}
