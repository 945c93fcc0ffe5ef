#include "page_text.h"

// Everything here is invented: the event, the hall, the town, the people.
// The mail address uses the reserved top-level name .invalid, so it can
// never reach anyone.
namespace {
constexpr LineStyle B = LineStyle::BODY;
constexpr LineStyle A = LineStyle::ACCENT;
constexpr LineStyle S = LineStyle::SMALL;
constexpr LineStyle G = LineStyle::GAP;
} // namespace

// Unsized here, so a page too few or too many differs from the declaration.
const PageText PAGE_TEXTS[] = {
    // 1: the welcome; the painter sets the event's name large under a sun.
    {"CHROMATIDE",
     {{A, "6 - 8 AUGUST 2027"},
      {B, "A DEMOPARTY"},
      {B, "BY THE NIGHT SEA"},
      {S, "CODE, PIXELS + SOUND"},
      {S, "ON THE SHORE"}}},
    // 2: when and where.
    {"WHEN + WHERE",
     {{A, "FRI 6 - SUN 8 AUG"},
      {B, "DOORS FRI 16:00"},
      {B, "CLOSING SUN 14:00"},
      {G, ""},
      {A, "THE LANTERN HALL"},
      {B, "AT THE END OF THE"},
      {B, "OLD PIER, KELPWICK"},
      {S, "FOLLOW THE LIGHTS"}}},
    // 3: the compos at a glance.
    {"THE COMPOS",
     {{B, "DEMO"},
      {B, "4K + 64K INTRO"},
      {B, "TRACKED MUSIC"},
      {B, "STREAMED MUSIC"},
      {B, "PIXEL GRAPHICS"},
      {B, "FREESTYLE GFX"},
      {B, "WILD + SHADER"},
      {A, "256 BYTE INTRO"}}},
    // 4: the demo compo.
    {"DEMO COMPO",
     {{B, "ANY PLATFORM"},
      {A, "MAX 8 MINUTES"},
      {G, ""},
      {B, "COMPO PC: LINUX"},
      {B, "OR WINDOWS, ONE"},
      {B, "MODERN GPU"},
      {S, "OLD GEAR: ASK US"},
      {A, "DUE SAT 14:00"}}},
    // 5: the music compos.
    {"MUSIC",
     {{A, "TRACKED"},
      {B, "ANY TRACKER"},
      {B, "MAX 4 MINUTES"},
      {A, "STREAMED"},
      {B, "ONE FILE, 4 MIN"},
      {B, "NO SAMPLE PACKS"},
      {S, "PLAYED LOUD IN HALL"},
      {A, "DUE SAT 12:00"}}},
    // 6: graphics.
    {"GRAPHICS",
     {{A, "PIXEL"},
      {B, "HAND PIXELLED"},
      {B, "SEND 4 STAGES"},
      {A, "FREESTYLE"},
      {B, "ANY TOOL, 4K"},
      {G, ""},
      {S, "THEME: THE NIGHT SEA"},
      {A, "DUE SAT 16:00"}}},
    // 7: the other compos.
    {"AND MORE",
     {{A, "WILD"},
      {B, "ANYTHING GOES"},
      {A, "SHADER SHOWDOWN"},
      {B, "LIVE ON STAGE"},
      {B, "25 MIN A ROUND"},
      {A, "256 BYTE INTRO"},
      {B, "ANY PLATFORM"},
      {S, "SIGN UP AT THE DESK"}}},
    // 8: entrance and tickets.
    {"ENTRANCE",
     {{A, "WEEKEND 40 EUR"},
      {B, "AT THE DOOR 45"},
      {B, "ONE DAY 20"},
      {G, ""},
      {A, "SUPPORTER 80"},
      {B, "WITH A T-SHIRT"},
      {G, ""},
      {S, "UNDER 16 GO FREE"}}},
    // 9: sleeping and food.
    {"SLEEP + FOOD",
     {{A, "SLEEPING HALL"},
      {B, "IN THE BOATHOUSE"},
      {B, "BRING MAT + BAG"},
      {B, "SHOWERS ON SITE"},
      {G, ""},
      {A, "HOT FOOD ALL DAY"},
      {B, "VEGAN TOO"},
      {S, "FREE TEA AT 4 AM"}}},
    // 10: remote entries and deadlines.
    {"REMOTE ENTRIES",
     {{B, "WELCOME IN ALL"},
      {B, "COMPOS BUT THE"},
      {B, "SHADER SHOWDOWN"},
      {G, ""},
      {A, "HAND IN BY"},
      {A, "FRI 23:59"},
      {S, "NET OR INFO DESK"},
      {S, "UNRELEASED WORK ONLY"}}},
    // 11: contact.
    {"CONTACT",
     {{B, "ORGAS AT THE"},
      {B, "INFO DESK"},
      {B, "DAY AND NIGHT"},
      {G, ""},
      {A, "MAIL THE CREW:"},
      {B, "ORGAS@"},
      {B, "CHROMATIDE.INVALID"},
      {S, "OR SHOUT ON THE PIER"}}},
    // 12: see you there, and who made this invitation.
    {"SEE YOU THERE!",
     {{A, "6-8 AUG 2027"},
      {B, "KELPWICK BAY"},
      {G, ""},
      {S, "THIS INVITATION BY"},
      {B, "CODE  BRINEWRIGHT"},
      {B, "GFX  TIDEWITCH"},
      {B, "MUSIC  VANTREL"}}},
};
