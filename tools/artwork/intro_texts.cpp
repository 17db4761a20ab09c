#include "tools/artwork/intro_texts.h"

#include "tools/artwork/text_file.h"

namespace retrace::artwork {

namespace {

// The reveal fills screen rows 0 to 199 - k in its step k, one step every second frame,
// so it last writes the scroller's band (rows 152 to 180) in frame 94. The scroller
// fetches a glyph every 16 frames from frame 1. Blanks first, as many as are fetched by
// then, so the message's first glyph is fetched in frame 97 and none of it is drawn over.
constexpr size_t kLastRevealFrameInBand = 2 * (199 - 152);
constexpr size_t kFramesPerGlyph = 16;
constexpr size_t kLeadingBlanks = (kLastRevealFrameInBand - 1) / kFramesPerGlyph + 1;
// Ten blank glyphs fill the band's 320 columns, so the message has left the screen
// when its first letter comes round again: the blanks at the end and those at the start.
constexpr size_t kBandGlyphs = 10;
constexpr size_t kTrailingBlanks = kBandGlyphs - kLeadingBlanks;

constexpr std::string_view kMessage =
    "WELCOME TO RETRACE... ONE PICTURE, 256 COLOURS AND A BIG FONT RIDING THE BEAM. "
    "THE CITY RISES ROW BY ROW AS THE PALETTE WAKES FROM RED. THE SUN IS DOWN, THE GRID "
    "STILL GLOWS - PRESS SPACE WHEN DONE. SEE YOU!";

// The first cell has an attribute of its own, white where the rest is yellow: it holds
// the setting sun.
constexpr std::string_view kCredits =
    "☼ RETRACE  -  a city at dusk in 256 colours, drawn and packed by its own tools";
// The first divides 75 cells and the second 77, so each row ends on a whole copy.
constexpr std::string_view kThanks = "thanks for watching ...  ";
constexpr std::string_view kGoodNight = " good night";
constexpr size_t kThanksCells = 75;
constexpr size_t kGoodNightCells = 77;

}  // namespace

std::string scroll_text() {
    return std::string(kLeadingBlanks, ' ') +
           pad_to(kMessage, kScrollTextLength - kLeadingBlanks - kTrailingBlanks) +
           std::string(kTrailingBlanks, ' ');
}

// The cursor stays in the top-left cell and blinks there all through the hold. Row 0's
// lower half blocks are white (0Fh), the colour the cursor is drawn in, and cover its
// scan lines 13 and 14, so it never shows.
std::vector<std::string> exit_screen_lines() {
    std::vector<std::string> lines(kTextRows, std::string(kTextColumns, ' '));
    lines[0] = repeat_to("▄", kTextColumns);
    lines[1] = pad_to(kCredits, kTextColumns);
    lines[2] = repeat_to("▀", kTextColumns);
    for (size_t row = 4; row <= 20; row += 4)
        lines[row] = pad_to(repeat_to(kThanks, kThanksCells), kTextColumns);
    for (size_t row = 6; row <= 22; row += 4)
        lines[row] = pad_to(repeat_to(kGoodNight, kGoodNightCells), kTextColumns);
    return lines;
}

std::vector<std::string> sound_menu_lines() {
    return {
        "┌─────────────────────┐", "│ SoundBlaster Option │", "├─────────────────────┤",
        "│ 1. SB 220h IRQ 7 ** │", "│ 2. SB 220h IRQ 5    │", "│ 3. SB 220h IRQ 2    │",
        "│ 4. I Dont Have SB   │", "└─────────────────────┘",
    };
}

}  // namespace retrace::artwork
