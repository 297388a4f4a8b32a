// The room: the gymnasium's background (the wall where the booths stand and the parquet floor),
// the title picture (the same hall at dusk, with its booths and a few voters), the six
// decorations and the plot marker.
//
// The background is 1920 x 1440 in design units. The game shows its rows 359 to 1439 while a round
// is played and slides the camera up to rows 1 to 1081 when the vote opens; the booths then stand
// with their centres on row 220, at x 244, 606, 968, 1330 and 1692.
#include <algorithm>
#include <cmath>

#include "tools/art/GameArt.hpp"

namespace art::game {

namespace {

// The background picture's size; floor lays its boards and court lines down to row hallHeight.
constexpr int hallWidth = 1920, hallHeight = 1440;
// The wall covers rows 0 to 300; the blue skirting band fills rows 274 to 300, just above the
// floor.
constexpr double wallBottom = 300, skirting = 26;
// Booth centres in the title picture; the five x values are 362 apart, and the clock and notice
// boards sit midway between neighbours.
constexpr double boothRow = 220;
constexpr double boothXs[] = {244, 606, 968, 1330, 1692};

constexpr Colour leaf = Colour::hex(0x7C9A6A);
constexpr Colour leafDark = Colour::hex(0x5E7A52);
constexpr Colour terracotta = Colour::hex(0xB9563F);
constexpr Colour ballOrange = Colour::hex(0xD0703C);

// --- the hall ---------------------------------------------------------------------------------

void centredText(cairo_t* cr, double cx, double baseline, const std::string& text) {
    // The text's left edge is moved back by half its advance width, so cx is the centre of the
    // line.
    showText(cr, cx - textWidth(cr, text) / 2, baseline, text);
}

void flag(cairo_t* cr, double x, double y) {
    // A small tricolour on a pole, hanging still.
    set(cr, ink);
    // The pole runs from 10 above the flag's top down 190 rows, drawn before the stripes so they
    // cover its right half.
    roundedRect(cr, x - 3, y - 10, 6, 190, 3);
    cairo_fill(cr);
    const Colour stripes[] = {civicBlue, cream, civicRed};
    for (int i = 0; i < 3; ++i) {
        // Three 22-wide stripes from x + 3 make a 66 by 96 flag hanging right of the pole.
        cairo_rectangle(cr, x + 3 + i * 22, y, 22, 96);
        set(cr, stripes[i]);
        cairo_fill(cr);
    }
    // One outline around the whole flag, drawn after the fills, so the stripes meet without ink
    // between them.
    cairo_rectangle(cr, x + 3, y, 66, 96);
    set(cr, ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
    // The gold knob tops the pole, centred 12 above the flag's top edge.
    cairo_arc(cr, x, y - 12, 6, 0, 2 * pi);
    fillAndStroke(cr, sparkGold, ink, 2);
}

void clock(cairo_t* cr, double x, double y) {
    // The face is 30 in radius; its hour dots sit on a circle of radius 23.
    cairo_arc(cr, x, y, 30, 0, 2 * pi);
    fillAndStroke(cr, cream, ink, outline);
    set(cr, ink);
    for (int i = 0; i < 12; ++i) {
        double a = i * pi / 6;
        // Each dot starts its own sub-path so the twelve arcs are not joined by lines, and a
        // single fill paints them all.
        cairo_new_sub_path(cr);
        // Every third dot (i = 0, 3, 6, 9) is larger, marking the quarters.
        cairo_arc(cr, x + std::cos(a) * 23, y + std::sin(a) * 23, i % 3 ? 1.2 : 2.2, 0, 2 * pi);
    }
    cairo_fill(cr);
    // The hands share one stroke: one reaches 17 up, the other 11 left and 6 down, both from the
    // centre.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - 17);  // eight o'clock in the morning: the polls have just opened
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - 11, y + 6);
    cairo_stroke(cr);
}

// Seeded per board, so each board comes out the same on every run while the two boards differ from
// each other.
void notices(cairo_t* cr, double x, double y, std::uint32_t seed) {
    // A cork board with a few pinned sheets.
    roundedRect(cr, x - 40, y - 44, 80, 88, 5);
    fillAndStroke(cr, woodLight.mix(civicRed, 0.08), ink, outline);
    Random random(seed);
    for (int i = 0; i < 3; ++i) {
        double w = random.range(26, 34), h = random.range(30, 38);
        // Sheet i sits in column i % 2 and row i / 2: sheets 0 and 1 side by side at the top,
        // sheet 2 below the first, each jittered by a few pixels.
        double px = x - 30 + (i % 2) * 30 + random.range(-3, 3), py = y - 36 + (i / 2) * 38 + random.range(-2, 2);
        cairo_save(cr);
        // Rotating about the sheet's centre tilts it in place by at most 0.12 radians.
        cairo_translate(cr, px + w / 2, py + h / 2);
        cairo_rotate(cr, random.range(-0.12, 0.12));
        cairo_rectangle(cr, -w / 2, -h / 2, w, h);
        fillAndStroke(cr, cream, ink, 1.5);
        set(cr, ink.withAlpha(0.35));
        cairo_set_line_width(cr, 1.5);
        for (int line = 0; line < 4; ++line) {
            cairo_move_to(cr, -w / 2 + 4, -h / 2 + 8 + line * 6);
            cairo_line_to(cr, w / 2 - 4 - (line == 3) * 8, -h / 2 + 8 + line * 6);
        }
        cairo_stroke(cr);
        cairo_arc(cr, 0, -h / 2 + 3, 2.5, 0, 2 * pi);
        set(cr, i == 1 ? civicBlue : civicRed);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void wall(cairo_t* cr, const Font& serif) {
    cairo_rectangle(cr, 0, 0, hallWidth, wallBottom);
    set(cr, paper);
    cairo_fill(cr);
    // Painted panels, a dado line and the blue skirting.
    set(cr, boards.withAlpha(0.35));
    cairo_set_line_width(cr, 2);
    // Five panel lines at x 121, 483, 845, 1207 and 1569, stopping at the top of the skirting.
    for (double x = 121; x < hallWidth; x += 362) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, wallBottom - skirting);
    }
    // The dado rail is at row 196 and shares the panel lines' stroke.
    cairo_move_to(cr, 0, 196);
    cairo_line_to(cr, hallWidth, 196);
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, wallBottom - skirting, hallWidth, skirting);
    set(cr, civicBlue);
    cairo_fill(cr);
    set(cr, ink);
    cairo_set_line_width(cr, outline);
    // Ink lines mark the skirting's top and the wall's foot; the second one, drawn after floor,
    // covers the top of the floor's shadow.
    cairo_move_to(cr, 0, wallBottom - skirting);
    cairo_line_to(cr, hallWidth, wallBottom - skirting);
    cairo_move_to(cr, 0, wallBottom);
    cairo_line_to(cr, hallWidth, wallBottom);
    cairo_stroke(cr);

    // The banner above the middle booth.
    roundedRect(cr, 960 - 230, 12, 460, 52, 8);
    fillAndStroke(cr, cream, ink, outline);
    set(cr, civicBlue);
    useFont(cr, serif, 32);
    centredText(cr, 960, 50, "BUREAU DE VOTE");
    for (int side : {-1, 1}) {
        const Colour rings[] = {civicBlue, cream, civicRed};
        for (int i = 0; i < 3; ++i) {
            // Rosettes at x 698 and 1222, 32 beyond the banner's ends, with rings of radius 16, 11
            // and 6; only the outer ring is outlined.
            cairo_arc(cr, 960 + side * 262, 38, 16 - i * 5, 0, 2 * pi);
            if (i == 0)
                fillAndStroke(cr, rings[i], ink, 2.5);
            else {
                set(cr, rings[i]);
                cairo_fill(cr);
            }
        }
    }
    // Between the booths: a clock and two notice boards; at the ends, the flags.
    clock(cr, 425, 130);
    // The boards' x 787 and 1511 are midway between the booths at 606 and 968 and at 1330 and
    // 1692.
    notices(cr, 787, 140, 11);
    notices(cr, 1511, 140, 23);
    flag(cr, 24, 40);
    // The right flag starts at 1824, 24 plus the flag's 72 width in from the edge.
    flag(cr, hallWidth - 24 - 72, 40);
}

void floor(cairo_t* cr) {
    cairo_rectangle(cr, 0, wallBottom, hallWidth, hallHeight - wallBottom);
    set(cr, parquet);
    cairo_fill(cr);
    // Boards laid across the hall, their joints staggered; a few boards a shade darker.
    constexpr double boardHeight = 30;
    // A fixed seed gives the same parquet every run. Each board draws its length and shade in
    // turn, so changing the number of draws moves every later board.
    Random random(1789);
    // 30-row boards from the wall's foot to the bottom give 38 rows.
    for (double y = wallBottom; y < hallHeight; y += boardHeight) {
        // Each row starts up to 300 left of the picture, so joints fall at different places from
        // row to row.
        double x = -random.range(0, 300);
        while (x < hallWidth) {
            double length = random.range(220, 460);
            double shade = random.next();
            // A shade above 0.55 darkens about 45 percent of boards, with alpha rising from 0 to
            // 0.54 at shade 1.
            if (shade > 0.55) {
                cairo_rectangle(cr, x, y, length, boardHeight);
                set(cr, boards.withAlpha((shade - 0.55) * 1.2));
                cairo_fill(cr);
            }
            set(cr, boardLines.withAlpha(0.7));
            cairo_set_line_width(cr, 1.5);
            // The joint is drawn at the board's right end, inset 2 rows top and bottom so it does
            // not touch the row lines.
            cairo_move_to(cr, x + length, y + 2);
            cairo_line_to(cr, x + length, y + boardHeight - 2);
            cairo_stroke(cr);
            x += length;
        }
        set(cr, boardLines.withAlpha(0.8));
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 0, y + boardHeight);
        cairo_line_to(cr, hallWidth, y + boardHeight);
        cairo_stroke(cr);
    }

    // Faded court lines: the boundary, the centre line and circle, the two keys.
    const double left = 70, right = hallWidth - 70, top = 420, bottom = hallHeight - 50, midY = (top + bottom) / 2;
    set(cr, civicBlue.withAlpha(0.05));
    cairo_rectangle(cr, left, midY - 150, 300, 300);
    cairo_rectangle(cr, right - 300, midY - 150, 300, 300);
    cairo_fill(cr);
    set(cr, civicRed.withAlpha(0.08));
    cairo_arc(cr, 960, midY, 150, 0, 2 * pi);
    cairo_fill(cr);
    set(cr, cream.withAlpha(0.55));
    cairo_set_line_width(cr, 6);
    // The boundary, centre line, circle and keys go in one path and one 6 px stroke.
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_move_to(cr, 960, top);
    cairo_line_to(cr, 960, bottom);
    // Starting a new sub-path keeps the circle from being joined to the end of the centre line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 960, midY, 150, 0, 2 * pi);
    cairo_rectangle(cr, left, midY - 150, 300, 300);
    cairo_rectangle(cr, right - 300, midY - 150, 300, 300);
    cairo_new_sub_path(cr);
    // Half circles of radius 110 on each key's inner edge, opening towards the middle of the
    // court.
    cairo_arc(cr, left + 300, midY, 110, -pi / 2, pi / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - 300, midY, 110, pi / 2, 3 * pi / 2);
    cairo_stroke(cr);

    // The wall's shadow on the floor along the skirting.
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, wallBottom, 0, wallBottom + 28);
    cairo_pattern_add_color_stop_rgba(fade, 0, shadow.r, shadow.g, shadow.b, shadow.a);
    cairo_pattern_add_color_stop_rgba(fade, 1, shadow.r, shadow.g, shadow.b, 0);
    cairo_rectangle(cr, 0, wallBottom, hallWidth, 28);
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
}

void hall(cairo_t* cr, const Font& serif) {
    // The floor goes first so the wall's ink line at wallBottom lands over the floor's shadow.
    floor(cr);
    wall(cr, serif);
}

// --- the title -----------------------------------------------------------------------------------

// A booth as the game assembles it: frame, programme tiles, legs.
void booth(cairo_t* cr, double x, double y, unsigned programme) {
    cairo_save(cr);
    // The frame's picture is placed with its centre at (x, y).
    cairo_translate(cr, x - boothWidth / 2.0, y - boothHeight / 2.0);
    drawBoothFrame(cr);
    cairo_restore(cr);
    for (int i = 0; i < 9; ++i) {
        // Bit i of programme holds cell i of the 3 x 3 grid, row by row; only held cells get a
        // tile.
        if (!(programme >> i & 1)) continue;
        cairo_save(cr);
        // Tiles are laid from x - 84 and y - 84, so the three 56 px columns and rows are centred
        // on (x, y).
        cairo_translate(cr, x + (i % 3 - 1.5) * cell, y + (i / 3 - 1.5) * cell);
        drawWallTile(cr, borderCode(programme, i));
        cairo_restore(cr);
    }
    // Bit 7 is the bottom row's middle cell: when it is held the booth gets the short legs.
    bool shortLegs = programme >> 7 & 1;
    // Short legs are centred 98 below the booth's centre, long ones 72.8 below; for row 220 with
    // short legs the 76-high picture spans rows 280 to 356.
    double legsY = y + (shortLegs ? cell * 1.75 : cell * 1.3);
    double legsHeight = shortLegs ? boothShortLegsHeight : boothLegsHeight;
    cairo_save(cr);
    cairo_translate(cr, x - boothLegsWidth / 2.0, legsY - legsHeight / 2);
    drawBoothLegs(cr, shortLegs);
    cairo_restore(cr);
}

// A voter as the game assembles one: legs, the held ideas' squares, the face over the middle.
void voter(cairo_t* cr, double x, double y, unsigned ideas, int face, int legsFrame, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_save(cr);
    // The 128 x 128 legs are centred on x and start 20 below y, under the squares; they are drawn
    // before the rotation so they stay upright.
    cairo_translate(cr, -64, cell * 1.5 - 64);
    drawLegs(cr, legsFrame);
    cairo_restore(cr);
    // angle is in degrees; the rotation tilts the squares and the face but not the legs.
    cairo_rotate(cr, angle * pi / 180);
    for (int i = 0; i < 9; ++i) {
        if (!(ideas >> i & 1)) continue;
        cairo_save(cr);
        cairo_translate(cr, (i % 3 - 1.5) * cell, (i / 3 - 1.5) * cell);
        // Each square's animation frame is offset by its cell and the face, so neighbouring
        // squares do not move in step.
        drawIdeaSquare(cr, borderCode(ideas, i), (i * 3 + face) % 8);
        cairo_restore(cr);
    }
    // At 1 / 1.2 the 56 px face shows at about 46.7 px, and the shift by 28 in scaled units
    // centres it on the voter.
    cairo_scale(cr, 1 / 1.2, 1 / 1.2);
    cairo_translate(cr, -28, -28);
    drawFace(cr, face);
    cairo_restore(cr);
}

void title(cairo_t* cr, const Font& serif) {
    // The hall as the vote opens (its top 1080 rows), booths standing, a few voters about.
    cairo_save(cr);
    // The hall draws all 1440 rows; only the top 1080 fall on this 1080-high picture.
    hall(cr, serif);
    // Bit 7 is held in the second and fourth programmes only, so those two booths stand on short
    // legs.
    const unsigned programmes[] = {0b000111010, 0b010010010, 0b101010101, 0b011110000, 0b000010111};
    for (int i = 0; i < 5; ++i) booth(cr, boothXs[i], boothRow, programmes[i]);
    // Voters on their way to the booths and lingering.
    const struct {
        double x, y;
        unsigned ideas;
        int face, legs;
        double angle;
    } crowd[] = {
        {330, 620, 0b000011011, 0, 3, -3},   {1610, 640, 0b110010000, 3, 10, 2}, {150, 930, 0b010111010, 7, 6, 3},
        {1780, 940, 0b000110110, 1, 10, -2}, {520, 880, 0b001010100, 9, 1, -3},  {1420, 890, 0b100010001, 5, 8, 3},
    };
    for (const auto& v : crowd) voter(cr, v.x, v.y, v.ideas, v.face, v.legs, v.angle);
    // Face 10 is the player's; drawn last, at the centre, the player lies above the crowd.
    voter(cr, 960, 760, 0b000010000, 10, 10, 0);
    // Restored before the dusk so the overlay and the card are drawn with the untouched matrix.
    cairo_restore(cr);

    // Dusk: the hall darkens towards its edges around a warm pool of light in the middle.
    cairo_pattern_t* dusk = cairo_pattern_create_radial(960, 620, 120, 960, 620, 1150);
    cairo_pattern_add_color_stop_rgba(dusk, 0, 1.0, 0.93, 0.78, 0.10);
    cairo_pattern_add_color_stop_rgba(dusk, 0.35, ink.r, ink.g, ink.b, 0.18);
    cairo_pattern_add_color_stop_rgba(dusk, 1, ink.r, ink.g, ink.b, 0.7);
    cairo_rectangle(cr, 0, 0, 1920, 1080);
    cairo_set_source(cr, dusk);
    cairo_fill(cr);
    cairo_pattern_destroy(dusk);

    // The title card: a sheet of paper pinned slightly askew over the booths.
    cairo_save(cr);
    cairo_translate(cr, 960, 300);
    cairo_rotate(cr, -0.025);
    // The shadow is the card's shape moved 6 right and 12 down, filled before the card covers all
    // but its edge.
    roundedRect(cr, -430 + 6, -150 + 12, 860, 300, 14);
    set(cr, ink.withAlpha(0.35));
    cairo_fill(cr);
    roundedRect(cr, -430, -150, 860, 300, 14);
    fillAndStroke(cr, cream, ink, 4);
    useFont(cr, serif, 170);
    const std::string name = "Tessalines";
    double width = textWidth(cr, name);
    // The word's outline is filled and then stroked 5 px with round joins, which thickens the
    // letters.
    textPath(cr, -width / 2, 40, name);
    set(cr, ink);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // A red brush stroke under the word.
    cairo_move_to(cr, -width / 2, 78);
    cairo_curve_to(cr, -width / 6, 66, width / 6, 90, width / 2, 72);
    cairo_line_to(cr, width / 2 - 6, 86);
    cairo_curve_to(cr, width / 6, 102, -width / 6, 80, -width / 2 + 4, 92);
    cairo_close_path(cr);
    set(cr, civicRed);
    cairo_fill(cr);
    set(cr, civicBlue);
    useFont(cr, serif, 44);
    // x 0 is the card's centre, so the subtitle is centred on it.
    centredText(cr, 0, 132, "#Corvanta");
    // Pins.
    for (int side : {-1, 1}) {
        // The pins sit 35 in from the card's sides and 30 down from its top.
        cairo_arc(cr, side * 395, -120, 9, 0, 2 * pi);
        fillAndStroke(cr, civicRed, ink, 2.5);
    }
    cairo_restore(cr);

    // What to press, in a speech bubble like the crowd's.
    useFont(cr, serif, 34);
    const std::string prompt = "Espace pour commencer";
    // The 56 added to the text's width leaves 28 either side; a radius of 27 on a 54-high box
    // rounds the ends fully.
    const double promptWidth = textWidth(cr, prompt) + 56;
    // Drawn after the dusk and outside the card's rotation, so the bubble is level and not
    // darkened.
    roundedRect(cr, 960 - promptWidth / 2, 1000, promptWidth, 54, 27);
    set(cr, ink.withAlpha(0.88));
    cairo_fill(cr);
    set(cr, cream);
    centredText(cr, 960, 1038, prompt);
}

// --- decorations ---------------------------------------------------------------------------------
// Things of a school gymnasium on voting day, standing on the floor: each one's shadow lies along
// its picture's bottom edge, which the game puts at the depth line.

void bench(cairo_t* cr) {
    // The shadow's centre row 108 lies near the 120-high picture's bottom edge.
    floorShadow(cr, 140, 108, 128, 8, shadow, 6);
    set(cr, ink);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Each leg is a pair of strokes splayed 8 either way from the seat, both pairs in one stroke.
    for (double x : {40.0, 240.0}) {
        cairo_move_to(cr, x, 70);
        cairo_line_to(cr, x - 8, 106);
        cairo_move_to(cr, x, 70);
        cairo_line_to(cr, x + 8, 106);
    }
    cairo_stroke(cr);
    // The seat goes on after the legs so it covers their tops; a board line splits it at row 47.
    roundedRect(cr, 10, 30, 260, 34, 8);
    fillAndStroke(cr, woodLight, ink, outline);
    set(cr, boardLines);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 16, 47);
    cairo_line_to(cr, 264, 47);
    cairo_stroke(cr);
    // The rail under the seat overlaps it by 4 rows and is drawn last so its outline lies on top.
    roundedRect(cr, 10, 60, 260, 14, 5);
    fillAndStroke(cr, wood, ink, outline);
}

void basketball(cairo_t* cr) {
    floorShadow(cr, 48, 92, 30, 6, shadow, 5);
    const double cx = 48, cy = 52, r = 34;
    cairo_arc(cr, cx, cy, r, 0, 2 * pi);
    fillAndStroke(cr, ballOrange, ink, outline);
    // The clip confines the seams and highlight to the ball, and restoring also removes it.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * pi);
    cairo_clip(cr);
    set(cr, ink);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, cx - r, cy + 2);
    cairo_curve_to(cr, cx - 10, cy - 6, cx + 10, cy + 8, cx + r, cy - 2);
    cairo_move_to(cr, cx + 2, cy - r);
    cairo_curve_to(cr, cx - 6, cy - 10, cx + 8, cy + 10, cx - 2, cy + r);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // These arcs are centred 44 outside the ball's centre with radius 34, so only their inner
    // bulge crosses it.
    cairo_arc(cr, cx - 44, cy - 10, 34, -0.9, 0.9);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + 44, cy + 10, 34, pi - 0.9, pi + 0.9);
    cairo_stroke(cr);
    set(cr, cream.withAlpha(0.35));
    // A small highlight towards the top left, inside the clip.
    ellipse(cr, cx - 13, cy - 16, 8, 5);
    cairo_fill(cr);
    cairo_restore(cr);
}

void chairStack(cairo_t* cr) {
    floorShadow(cr, 70, 190, 56, 7, shadow, 5);
    const Colour shell = civicBlue.mix(paper, 0.3);
    // The legs of the bottom chair, then the shells stacked on it, the top one with its back.
    set(cr, ink);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The bottom chair's legs splay outwards from x 30 and 110, 4 each way.
    for (double x : {30.0, 110.0}) {
        cairo_move_to(cr, x, 146);
        cairo_line_to(cr, x + (x < 70 ? -4 : 4), 188);
    }
    cairo_stroke(cr);
    // Five shells 16 rows apart from row 146 up to 82, bottom first so each upper shell covers the
    // one below.
    for (int k = 0; k < 5; ++k) {
        double y = 146 - k * 16;
        roundedRect(cr, 18, y, 104, 14, 6);
        // The mix with ink runs from 0.12 at the bottom shell down to 0 at the top one.
        fillAndStroke(cr, shell.mix(ink, 0.12 * (4 - k) / 4), ink, 2.5);
    }
    // The top chair's back is drawn over the shells, with short struts below it reaching to row
    // 84.
    roundedRect(cr, 26, 14, 88, 62, 12);
    fillAndStroke(cr, shell, ink, outline);
    set(cr, ink);
    cairo_set_line_width(cr, 4);
    for (double x : {34.0, 106.0}) {
        cairo_move_to(cr, x, 74);
        cairo_line_to(cr, x, 84);
    }
    cairo_stroke(cr);
    // A dark slot across the back of the top chair.
    roundedRect(cr, 52, 30, 36, 8, 4);
    set(cr, ink.withAlpha(0.3));
    cairo_fill(cr);
}

void plant(cairo_t* cr) {
    floorShadow(cr, 65, 190, 40, 6, shadow, 5);
    // Leaves first, fanned from the pot's mouth.
    const struct {
        double angle, length;
    } leaves[] = {{-150, 62}, {-120, 76}, {-98, 84}, {-78, 80}, {-55, 70}, {-30, 56}, {-168, 46}, {-12, 44}};
    // Angles are in degrees; in y-down space negative angles point upwards, so -98 leans just left
    // of straight up.
    for (const auto& l : leaves) {
        cairo_save(cr);
        cairo_translate(cr, 65, 122);
        cairo_rotate(cr, l.angle * pi / 180);
        cairo_move_to(cr, 0, 0);
        // Each leaf is two mirrored curves from the pot's mouth to its tip, at most 16 wide at a
        // third of its length.
        cairo_curve_to(cr, l.length * 0.3, -16, l.length * 0.8, -12, l.length, 0);
        cairo_curve_to(cr, l.length * 0.8, 12, l.length * 0.3, 16, 0, 0);
        cairo_close_path(cr);
        fillAndStroke(cr, leaf, ink, 2.5);
        set(cr, leafDark);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 6, 0);
        cairo_line_to(cr, l.length * 0.85, 0);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // The pot is drawn after the leaves so it hides their bases; the rim then covers the pot's top
    // edge.
    cairo_move_to(cr, 32, 128);
    cairo_line_to(cr, 98, 128);
    cairo_line_to(cr, 90, 186);
    cairo_line_to(cr, 40, 186);
    cairo_close_path(cr);
    fillAndStroke(cr, terracotta, ink, outline);
    roundedRect(cr, 26, 118, 78, 18, 5);
    fillAndStroke(cr, terracotta.mix(paper, 0.2), ink, outline);
}

void posterBoard(cairo_t* cr, const Font& serif) {
    floorShadow(cr, 130, 200, 116, 7, shadow, 5);
    set(cr, ink);
    cairo_set_line_width(cr, 6);
    // The board's two posts, drawn first so the board covers their tops.
    for (double x : {40.0, 220.0}) {
        cairo_move_to(cr, x, 140);
        cairo_line_to(cr, x, 198);
    }
    cairo_stroke(cr);
    // The board: numbered places, the posters still blank this morning but for one.
    roundedRect(cr, 14, 14, 232, 136, 6);
    fillAndStroke(cr, paper.mix(civicBlue, 0.12), ink, outline);
    useFont(cr, serif, 15);
    for (int i = 0; i < 4; ++i) {
        // Four places 55 apart from x 26, each 46 wide with its number in a box centred at x + 23.
        double x = 26 + i * 55;
        roundedRect(cr, x + 14, 22, 18, 18, 3);
        fillAndStroke(cr, cream, ink, 2);
        set(cr, ink);
        std::string number = std::to_string(i + 1);
        // The number is centred using its advance width; showText clears the path so the next
        // rectangle starts fresh.
        showText(cr, x + 23 - textWidth(cr, number) / 2, 37, number);
        cairo_rectangle(cr, x, 46, 46, 92);
        // Only the third place has a tinted poster.
        fillAndStroke(cr, i == 2 ? civicBlue.mix(cream, 0.75) : cream, ink, 2);
    }
    set(cr, civicRed);
    // The two red bars at x 144 fall on the third poster, whose place starts at 136.
    cairo_rectangle(cr, 26 + 2 * 55 + 8, 60, 30, 6);
    cairo_rectangle(cr, 26 + 2 * 55 + 8, 72, 22, 6);
    cairo_fill(cr);
}

void ballotBox(cairo_t* cr) {
    floorShadow(cr, 75, 164, 66, 6, shadow, 5);
    set(cr, ink);
    cairo_set_line_width(cr, 5);
    for (double x : {22.0, 128.0}) {
        cairo_move_to(cr, x, 118);
        cairo_line_to(cr, x, 162);
    }
    cairo_stroke(cr);
    roundedRect(cr, 8, 100, 134, 22, 5);
    fillAndStroke(cr, woodLight, ink, outline);
    // The transparent box: envelopes show through it.
    const Colour glass = civicBlue.mix(cream, 0.82);
    // The glass is filled first, the envelopes go over it, and the outline is stroked last so it
    // lies over them.
    roundedRect(cr, 34, 38, 82, 64, 5);
    set(cr, glass.withAlpha(0.7));
    cairo_fill(cr);
    const Colour envelope = civicBlue.mix(cream, 0.55);
    for (int i = 0; i < 5; ++i) {
        cairo_save(cr);
        // Five envelopes 12 apart, alternately raised by 5, each turned 0.25 radians more than the
        // last, about the middle one.
        cairo_translate(cr, 50 + i * 12, 92 - (i % 2) * 5);
        cairo_rotate(cr, (i - 2) * 0.25);
        cairo_rectangle(cr, -9, -6, 18, 12);
        fillAndStroke(cr, envelope, ink, 1.5);
        cairo_restore(cr);
    }
    // The same rectangle is built again because the fill consumed the first path.
    roundedRect(cr, 34, 38, 82, 64, 5);
    set(cr, ink);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
    set(cr, cream.withAlpha(0.7));
    cairo_set_line_width(cr, 3);
    // A light streak down the glass's left side.
    cairo_move_to(cr, 42, 48);
    cairo_line_to(cr, 42, 80);
    cairo_stroke(cr);
    // The lid with its slot, and a tricolour band.
    roundedRect(cr, 28, 26, 94, 16, 4);
    fillAndStroke(cr, ink.mix(civicBlue, 0.35), ink, 2);
    // The slot is a paper-coloured strip on the lid.
    roundedRect(cr, 58, 31, 34, 5, 2.5);
    set(cr, paper);
    cairo_fill(cr);
    const Colour stripes[] = {civicBlue, cream, civicRed};
    for (int i = 0; i < 3; ++i) {
        // Three 9-wide stripes make a 27-wide band, outlined once as a whole.
        cairo_rectangle(cr, 62 + i * 9, 60, 9, 14);
        set(cr, stripes[i]);
        cairo_fill(cr);
    }
    cairo_rectangle(cr, 62, 60, 27, 14);
    set(cr, ink);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void plotMarker(cairo_t* cr) {
    // Two strips of masking tape crossed on the floor.
    for (double angle : {0.72, -0.72}) {
        cairo_save(cr);
        cairo_translate(cr, 36, 36);
        cairo_rotate(cr, angle);
        cairo_move_to(cr, -30, -7);
        cairo_line_to(cr, 30, -7);
        // The ends step in and out by 2.5 over four 3.5-row steps across the 14-wide strip, giving
        // torn edges.
        for (int i = 0; i < 4; ++i) cairo_line_to(cr, 30 + (i % 2 ? 0 : -2.5), -7 + (i + 1) * 3.5);
        cairo_line_to(cr, -30, 7);
        for (int i = 0; i < 4; ++i) cairo_line_to(cr, -30 + (i % 2 ? 0 : 2.5), 7 - (i + 1) * 3.5);
        cairo_close_path(cr);
        // A nearly opaque fill lets the floor show through the tape a little.
        fillAndStroke(cr, paper.mix(cream, 0.4).withAlpha(0.95), boardLines, 1.5);
        cairo_restore(cr);
    }
}

}  // namespace

std::vector<Sheet> scenerySheets(const Font& serif) {
    // The lambdas keep only a pointer to serif, so that Font must outlive any call to the returned
    // draw functions.
    const Font* font = &serif;
    return {
        {"graphics/titre.jpg", 1920, 1080, 1, [font](cairo_t* cr, int) { title(cr, *font); }},
        {"graphics/background.jpg", hallWidth, hallHeight, 1, [font](cairo_t* cr, int) { hall(cr, *font); }},
        {"graphics/deco/deco_0.png", 280, 120, 1, [](cairo_t* cr, int) { bench(cr); }},
        {"graphics/deco/deco_1.png", 96, 104, 1, [](cairo_t* cr, int) { basketball(cr); }},
        {"graphics/deco/deco_2.png", 140, 200, 1, [](cairo_t* cr, int) { chairStack(cr); }},
        {"graphics/deco/deco_3.png", 130, 200, 1, [](cairo_t* cr, int) { plant(cr); }},
        {"graphics/deco/deco_4.png", 260, 210, 1, [font](cairo_t* cr, int) { posterBoard(cr, *font); }},
        {"graphics/deco/deco_5.png", 150, 172, 1, [](cairo_t* cr, int) { ballotBox(cr); }},
        {"graphics/deco/deco_Plot.png", 72, 72, 1, [](cairo_t* cr, int) { plotMarker(cr); }},
    };
}

}  // namespace art::game
