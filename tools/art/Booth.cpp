// The ballot booth ("isoloir") the vote opens: a wooden frame with its curtains drawn back around
// the 3 x 3 programme tiles, the tiles themselves, and the booth's feet in two heights.
//
// The game centres every piece on the door's position: the frame and the tiles on it, the long
// legs 1.3 cells and the short legs 1.75 cells below it. All drawing below is in door coordinates
// (origin at the door's position, 56 px cells) and shifted into each picture.
#include <cmath>

#include "tools/art/GameArt.hpp"

namespace art::game {

namespace {

constexpr Colour recess = Colour::hex(0x5A5566);
// Door coordinates of the frame's parts; the tiles fill -84..84 both ways.
constexpr double openingX = 90, openingTop = -96, openingBottom = 94;
constexpr double frameX = 114, frameTop = -128, sillBottom = 108, floorY = 126;

void curtain(cairo_t* cr, int side) {
    // Gathered to the side and tied halfway down; the fabric falls in three folds.
    const double outer = side * (frameX - 6), inner = side * 86;
    const double tieY = 12;
    cairo_move_to(cr, outer, openingTop - 6);
    cairo_line_to(cr, inner + side * 2, openingTop - 6);
    cairo_curve_to(cr, inner, -40, side * 92, tieY - 10, side * 95, tieY);
    cairo_curve_to(cr, side * 92, tieY + 20, inner, 60, inner + side * 2, openingBottom);
    cairo_line_to(cr, outer, openingBottom);
    cairo_close_path(cr);
    fillAndStroke(cr, civicBlue, ink, outline);
    set(cr, ink.withAlpha(0.35));
    cairo_set_line_width(cr, 2);
    for (int fold = 0; fold < 2; ++fold) {
        double x = side * (98 + fold * 6);
        cairo_move_to(cr, x, openingTop + 4);
        cairo_curve_to(cr, x, -40, side * 97, tieY - 8, side * 98, tieY - 2);
        cairo_move_to(cr, side * 98, tieY + 6);
        cairo_curve_to(cr, x, 40, x, 70, x, openingBottom - 4);
    }
    cairo_stroke(cr);
    // The tie: a red cord.
    roundedRect(cr, side > 0 ? side * 90 : side * 108, tieY - 4, 18, 8, 4);
    fillAndStroke(cr, civicRed, ink, 2);
}

void boothFrame(cairo_t* cr) {
    // The booth's shadow, then the back wall seen through the cells of ideas the programme lacks.
    roundedRect(cr, -frameX, frameTop + 4, 2 * frameX, sillBottom - frameTop, 8);
    set(cr, shadow);
    cairo_fill(cr);
    roundedRect(cr, -frameX, frameTop, 2 * frameX, sillBottom - frameTop, 8);
    fillAndStroke(cr, wood, ink, outline);
    roundedRect(cr, -openingX, openingTop, 2 * openingX, openingBottom - openingTop, 6);
    fillAndStroke(cr, recess, ink, outline);
    // A faint ballot-paper pattern on the back wall.
    set(cr, paper.withAlpha(0.12));
    for (int i = 0; i < 6; ++i) {
        cairo_rectangle(cr, -70 + i * 25, -78 + (i % 2) * 8, 14, 4);
    }
    cairo_fill(cr);
    // The crown board with a rosette in the middle.
    roundedRect(cr, -frameX - 10, frameTop - 20, 2 * frameX + 20, 34, 8);
    fillAndStroke(cr, woodLight, ink, outline);
    set(cr, ink.withAlpha(0.25));
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, -frameX, frameTop + 4);
    cairo_line_to(cr, frameX, frameTop + 4);
    cairo_stroke(cr);
    const Colour rings[] = {civicBlue, cream, civicRed};
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, 0, frameTop - 3, 14 - i * 4.5, 0, 2 * pi);
        if (i == 0)
            fillAndStroke(cr, rings[i], ink, 2.5);
        else {
            set(cr, rings[i]);
            cairo_fill(cr);
        }
    }
    // Curtains drawn back to both sides, and the valance above the opening.
    curtain(cr, -1);
    curtain(cr, 1);
    cairo_move_to(cr, -openingX - 4, openingTop - 10);
    cairo_line_to(cr, openingX + 4, openingTop - 10);
    cairo_line_to(cr, openingX + 4, openingTop + 2);
    for (int i = 0; i < 8; ++i) {
        double x1 = openingX + 4 - (i + 1) * (2 * openingX + 8) / 8.0;
        double x0 = x1 + (2 * openingX + 8) / 8.0;
        cairo_curve_to(cr, x0 - 4, openingTop + 11, x1 + 4, openingTop + 11, x1, openingTop + 2);
    }
    cairo_close_path(cr);
    fillAndStroke(cr, civicBlue, ink, 2.5);
    // The sill.
    roundedRect(cr, -frameX - 4, openingBottom, 2 * frameX + 8, sillBottom - openingBottom + 2, 5);
    fillAndStroke(cr, woodLight, ink, outline);
}

void boothLegs(cairo_t* cr, bool shortLegs) {
    floorShadow(cr, 0, floorY, frameX + 14, 6, shadow, 5);
    // Long legs show the back posts too, set in and higher, so the booth stands taller.
    if (!shortLegs) {
        for (int side : {-1, 1}) {
            roundedRect(cr, side * (frameX - 30) - 7, sillBottom - 4, 14, floorY - sillBottom - 4, 4);
            fillAndStroke(cr, wood.mix(ink, 0.25), ink, 2.5);
        }
    }
    for (int side : {-1, 1}) {
        double x = side * (frameX - 10);
        roundedRect(cr, x - 8, sillBottom - 2, 16, floorY - sillBottom + 1, 4);
        fillAndStroke(cr, wood, ink, outline);
        roundedRect(cr, x - 12, floorY - 6, 24, 9, 4.5);
        fillAndStroke(cr, ink, ink, 1);
    }
}

}  // namespace

void drawBoothFrame(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, boothWidth / 2.0, boothHeight / 2.0);
    boothFrame(cr);
    cairo_restore(cr);
}

void drawWallTile(cairo_t* cr, int code) {
    const double inset[4] = {1, 1, 1, 1};
    borderedCell(cr, code, paper.mix(cream, 0.5), civicBlue, inset);
}

void drawBoothLegs(cairo_t* cr, bool shortLegs) {
    // The picture's centre lands 1.3 (long) or 1.75 (short) cells below the door's position.
    const double centreY = shortLegs ? cell * 1.75 : cell * 1.3;
    const double height = shortLegs ? boothShortLegsHeight : boothLegsHeight;
    cairo_save(cr);
    cairo_translate(cr, boothLegsWidth / 2.0, height / 2.0 - centreY);
    boothLegs(cr, shortLegs);
    cairo_restore(cr);
}

std::vector<Sheet> boothSheets() {
    std::vector<Sheet> sheets;
    sheets.push_back(
        {"graphics/wall/wallCadre.png", boothWidth, boothHeight, 1, [](cairo_t* cr, int) { drawBoothFrame(cr); }});
    sheets.push_back({"graphics/wall/Wall_legs.png", boothLegsWidth, boothLegsHeight, 1,
                      [](cairo_t* cr, int) { drawBoothLegs(cr, false); }});
    sheets.push_back({"graphics/wall/Wall_legs_short.png", boothLegsWidth, boothShortLegsHeight, 1,
                      [](cairo_t* cr, int) { drawBoothLegs(cr, true); }});
    for (int code : borderCodes())
        sheets.push_back({"graphics/wall/" + std::to_string(code) + ".png", cell, cell, 1,
                          [code](cairo_t* cr, int) { drawWallTile(cr, code); }});
    return sheets;
}

}  // namespace art::game
