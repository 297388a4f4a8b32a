#pragma once
// The game's pictures: every sheet the game reads, by asset path, with its frame size, frame count
// and the function that draws one frame. Sheets are one row of frames, left to right, so frame n
// starts at x = n * frameWidth.
//
// The look: a polling station on election day as a cut-paper picture book; flat fills, 3 px ink
// outlines at the 56 px cell scale, rounded corners and one soft shadow under what stands on the
// floor.
#include <functional>
#include <string>
#include <vector>

#include "tools/art/Drawing.hpp"

namespace art::game {

// The palette. Gold is kept for the player's face alone, so that the player can be found on
// screen by that colour.
constexpr Colour paper = Colour::hex(0xF3EAD7);
constexpr Colour parquet = Colour::hex(0xD9B98C);
constexpr Colour boards = Colour::hex(0xC9A677);
constexpr Colour boardLines = Colour::hex(0xB08E5F);
constexpr Colour ink = Colour::hex(0x2B2B3A);
constexpr Colour cream = Colour::hex(0xFFF8EC);
constexpr Colour civicBlue = Colour::hex(0x2E4A8B);
constexpr Colour civicRed = Colour::hex(0xC8323C);
constexpr Colour playerGold = Colour::hex(0xF2B632);
constexpr Colour shadow = ink.withAlpha(0.18);
// The booths' frames and the hall's woodwork.
constexpr Colour wood = Colour::hex(0xB08E5F);
constexpr Colour woodLight = Colour::hex(0xC9A677);
// A warmer, lighter gold for effects, never the player's own.
constexpr Colour sparkGold = Colour::hex(0xF7D27A);
constexpr double outline = 3.0;
constexpr int cell = 56;

struct Sheet {
    std::string path;  // asset path under assets/
    int frameWidth, frameHeight, frames;
    // Draws frame `frame` with its top-left corner at (0, 0); drawing is clipped to the frame.
    std::function<void(cairo_t*, int frame)> draw;
};

// The sixteen border codes 10000 to 11111: after the leading 1, one digit each for the top, right,
// bottom and left sides, 1 where the cell borders an empty cell or the grid's edge.
std::vector<int> borderCodes();
struct Borders {
    bool top, right, bottom, left;
};
Borders bordersOf(int code);
// The code of cell i (0-8, row by row) of a 3 x 3 grid whose held cells are the bits of `held`.
int borderCode(unsigned held, int i);

// Characters: faces, legs, idea squares, speech-bubble pieces.
std::vector<Sheet> characterSheets();
// Ballot booth: frame, wall tiles and both legs.
std::vector<Sheet> boothSheets();
// Effect sheets: pop-in, vote burst, dust and both spreading rings.
std::vector<Sheet> effectSheets();
// The room: background, title, decorations and the plot marker.
std::vector<Sheet> scenerySheets(const Font& serif);

// Pieces the title picture reuses.
void drawFace(cairo_t* cr, int variant);                // variant 0-9, or 10 for the player; 56 x 56 at (0, 0)
void drawIdeaSquare(cairo_t* cr, int code, int frame);  // 56 x 56 at (0, 0)
// A 56 x 56 cell filled with `fill` and bordered with `line` on the sides its code names, each
// bordered side moved inwards by its inset (top, right, bottom, left).
void borderedCell(cairo_t* cr, int code, Colour fill, Colour line, const double inset[4]);
void drawLegs(cairo_t* cr, int frame);            // 128 x 128 at (0, 0)
void drawBoothFrame(cairo_t* cr);                 // wallCadre at (0, 0)
void drawWallTile(cairo_t* cr, int code);         // 56 x 56 at (0, 0)
void drawBoothLegs(cairo_t* cr, bool shortLegs);  // at (0, 0)
// Picture sizes of the booth pieces.
constexpr int boothWidth = 300, boothHeight = 300;
constexpr int boothLegsWidth = 300, boothLegsHeight = 130, boothShortLegsHeight = 76;

// Draws a frame of a sheet into cr at the current origin, clipped to the frame.
void drawFrame(cairo_t* cr, const Sheet& sheet, int frame);

}  // namespace art::game
