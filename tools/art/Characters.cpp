// Characters: ten crowd faces and the player's, the legs sheet (a walk cycle and an idle sway), the
// idea squares a body is built from, and the speech bubble's pieces.
#include <cmath>

#include "tools/art/GameArt.hpp"

namespace art::game {

namespace {

constexpr int squareFrames = 8;

// --- faces ------------------------------------------------------------------------------------

struct FaceLook {
    Colour skin;
    Colour hair;
    // The style picks a branch in both hairBack and hairFront, and a style may draw in just one of
    // them: Scarf draws only behind the head; Short, Parted, Cap, Spiky and Bald draw only in
    // front; Long, Curly, Bun and Buns draw in both.
    enum Hair { Short, Long, Bald, Curly, Cap, Bun, Parted, Buns, Scarf, Spiky } style;
    // The three flags default to false, so a table entry can stop early; they fill by position in
    // the order glasses, beard, moustache. For example, `Bald, false, true` sets only the beard.
    bool glasses = false;
    bool beard = false;
    bool moustache = false;
};

constexpr Colour hairDark = Colour::hex(0x3A2E2A);
constexpr Colour hairBrown = Colour::hex(0x6B4A35);
constexpr Colour hairAuburn = Colour::hex(0x9A4F2C);
constexpr Colour hairGrey = Colour::hex(0xA9A39A);
constexpr Colour hairBlond = Colour::hex(0xD8B36A);

FaceLook faceLook(int variant) {
    static const FaceLook looks[] = {
        {Colour::hex(0xF1C9A5), hairBrown, FaceLook::Short},
        {Colour::hex(0x8D5A3B), hairDark, FaceLook::Long},
        {Colour::hex(0xE3B48C), hairGrey, FaceLook::Bald, false, true},
        {Colour::hex(0xA86D45), hairDark, FaceLook::Curly, true},
        {Colour::hex(0xDDA67A), hairAuburn, FaceLook::Cap},
        {Colour::hex(0xF1C9A5), hairGrey, FaceLook::Bun, true},
        {Colour::hex(0xC68B5E), hairDark, FaceLook::Parted, false, false, true},
        {Colour::hex(0x9A6240), hairDark, FaceLook::Buns},
        {Colour::hex(0xE8B98F), hairBlond, FaceLook::Scarf},
        {Colour::hex(0xB77B4F), hairBlond, FaceLook::Spiky, true},
    };
    // The index wraps by ten. drawFace sends every variant of 10 or more to playerFace, so from
    // there this only sees 0 to 9.
    return looks[variant % 10];
}

// The head sits in the 56 x 56 face frame, centred across at x 28. It spans y 12.5 to 49.5, which
// leaves room above for a bun at 31 - 18.5 - 4 = 8.5 with radius 7.
constexpr double headX = 28, headY = 31, headR = 18.5;

// This only adds the circle to the path; the caller chooses its fill and outline.
void head(cairo_t* cr) { cairo_arc(cr, headX, headY, headR, 0, 2 * pi); }

// drawFace runs this before the head is filled, so these shapes show only where they stick out
// past the face.
void hairBack(cairo_t* cr, const FaceLook& look) {
    set(cr, look.hair);
    switch (look.style) {
        case FaceLook::Long:
            // The block runs from x 6.5 to 49.5 and y 17 to 47, so it shows as hair hanging beside
            // the cheeks.
            roundedRect(cr, headX - headR - 3, headY - 14, 2 * headR + 6, 30, 8);
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Curly:
            for (int i = 0; i < 7; ++i) {
                // Seven angles from pi to 2pi in steps of pi/6 cover the upper half of the head.
                // The curls are centred one unit outside the head's edge and lifted by 2.
                double a = pi + i * pi / 6;
                // A new sub-path keeps each curl from being joined to the last one by a straight
                // line.
                cairo_new_sub_path(cr);
                cairo_arc(cr, headX + std::cos(a) * (headR + 1), headY - 2 + std::sin(a) * (headR + 1), 6.5, 0, 2 * pi);
            }
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Bun:
            cairo_arc(cr, headX, headY - headR - 4, 7, 0, 2 * pi);
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Buns:
            for (int side : {-1, 1}) {
                cairo_new_sub_path(cr);
                // The two buns sit at x 14 and 42, y 13.5, straddling the crown.
                cairo_arc(cr, headX + side * 14, headY - headR + 1, 6.5, 0, 2 * pi);
            }
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Scarf:
            // A headscarf: a rounded hood around the face.
            roundedRect(cr, headX - headR - 4, headY - headR - 4, 2 * headR + 8, 2 * headR + 12, 16);
            // The scarf uses a fixed colour, so look.hair has no effect on this style. Its
            // rectangle reaches y 57.5, past the 56 px frame, which drawFrame's clip cuts off.
            fillAndStroke(cr, civicRed.mix(paper, 0.35), ink, 2.5);
            break;
        default:
            break;
    }
}

void hairFront(cairo_t* cr, const FaceLook& look) {
    // The save and restore keep Spiky's round line join from leaking into any drawing that
    // follows.
    cairo_save(cr);
    switch (look.style) {
        case FaceLook::Short:
        case FaceLook::Long:
        case FaceLook::Bun:
        case FaceLook::Buns:
            // A fringe: the top of the head, cut by a soft wave.
            cairo_move_to(cr, headX - headR - 0.5, headY - 1);
            // The arc is drawn half a unit outside the head, so the fringe covers the head's
            // outline. It runs from angle pi to 2pi, which is over the top because y points down.
            cairo_arc(cr, headX, headY, headR + 0.5, pi, 2 * pi);
            // The two curves come back to the left edge through a wave that dips to headY - 8 and
            // headY - 13, so the fringe ends above the eyes (their tops are near headY - 1).
            cairo_curve_to(cr, headX + 12, headY - 12, headX + 2, headY - 8, headX - 3, headY - 13);
            cairo_curve_to(cr, headX - 8, headY - 8, headX - 14, headY - 8, headX - headR - 0.5, headY - 1);
            cairo_close_path(cr);
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Parted:
            cairo_move_to(cr, headX - headR - 0.5, headY - 2);
            cairo_arc(cr, headX, headY, headR + 0.5, pi, 2 * pi);
            cairo_line_to(cr, headX + headR, headY - 6);
            cairo_curve_to(cr, headX + 8, headY - 14, headX, headY - 10, headX - 6, headY - 16);
            cairo_curve_to(cr, headX - 10, headY - 8, headX - 16, headY - 6, headX - headR - 0.5, headY - 2);
            cairo_close_path(cr);
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Cap: {
            // A flat cap in a pale civic blue with a short peak.
            Colour cap = civicBlue.mix(paper, 0.45);
            cairo_move_to(cr, headX - headR - 1.5, headY - 4);
            cairo_arc(cr, headX, headY - 3, headR + 1.5, pi, 2 * pi);
            cairo_close_path(cr);
            fillAndStroke(cr, cap, ink, 2.5);
            // The peak spans x 24 to 50, sticking out past the head's right side at 46.5.
            roundedRect(cr, headX - 4, headY - 7, 26, 6, 3);
            fillAndStroke(cr, cap.mix(ink, 0.25), ink, 2.5);
            break;
        }
        case FaceLook::Spiky:
            cairo_move_to(cr, headX - headR, headY - 4);
            for (int i = 0; i <= 6; ++i) {
                // Seven spikes are spread evenly across the head, about 6.17 apart. Odd i lifts
                // the tip 3 higher, for example to 4.5 instead of 7.5. Each spike drops back to a
                // valley at y 15.5.
                double x = headX - headR + i * (2 * headR) / 6;
                double tip = headY - headR - 5 - (i % 2) * 3;
                cairo_line_to(cr, x - 1.5, tip);
                cairo_line_to(cr, x + 2.5, headY - headR + 3);
            }
            cairo_line_to(cr, headX + headR, headY - 4);
            cairo_curve_to(cr, headX + 6, headY - 10, headX - 6, headY - 10, headX - headR, headY - 4);
            cairo_close_path(cr);
            // A round join blunts the spike tips, which a mitre join would draw as long points.
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            fillAndStroke(cr, look.hair, ink, 2.5);
            break;
        case FaceLook::Curly:
            for (int i = 0; i < 4; ++i) {
                cairo_new_sub_path(cr);
                // Four smaller curls at x 17 to about 38.9 overlap the back curls along the
                // hairline.
                cairo_arc(cr, headX - 11 + i * 7.3, headY - headR + 3, 5.5, 0, 2 * pi);
            }
            fillAndStroke(cr, look.hair, ink, 2);
            break;
        case FaceLook::Bald:
            // A shine on the crown.
            set(cr, cream.withAlpha(0.55));
            ellipse(cr, headX - 6, headY - 11, 5, 2.5);
            cairo_fill(cr);
            break;
        default:
            break;
    }
    cairo_restore(cr);
}

// The layers go cheeks, eyes, mouth, glasses, moustache, beard, so a beard covers the mouth drawn
// earlier.
void features(cairo_t* cr, const FaceLook& look, bool player) {
    // Cheeks, eyes, mouth.
    set(cr, civicRed.withAlpha(0.22));
    cairo_arc(cr, headX - 10, headY + 6, 3.5, 0, 2 * pi);
    cairo_new_sub_path(cr);
    cairo_arc(cr, headX + 10, headY + 6, 3.5, 0, 2 * pi);
    cairo_fill(cr);
    set(cr, ink);
    for (int side : {-1, 1}) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, headX + side * 6.5, headY + 1, 2.2, 0, 2 * pi);
    }
    cairo_fill(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The player gets the lower part of a circle, a smile; crowd faces get a flat line at headY +
    // 9.5.
    if (player) {
        cairo_arc(cr, headX, headY + 6, 5, 0.2 * pi, 0.8 * pi);
    } else {
        cairo_move_to(cr, headX - 3.5, headY + 9.5);
        cairo_line_to(cr, headX + 3.5, headY + 9.5);
    }
    cairo_stroke(cr);
    if (look.glasses) {
        cairo_set_line_width(cr, 1.8);
        for (int side : {-1, 1}) {
            cairo_new_sub_path(cr);
            // Each lens has radius 5 around an eye 6.5 from the middle, so the inner edges fall at
            // plus and minus 1.5, where the bridge ends.
            cairo_arc(cr, headX + side * 6.5, headY + 1, 5, 0, 2 * pi);
        }
        cairo_move_to(cr, headX - 1.5, headY + 1);
        cairo_line_to(cr, headX + 1.5, headY + 1);
        cairo_stroke(cr);
    }
    if (look.moustache) {
        set(cr, look.hair);
        cairo_move_to(cr, headX - 7, headY + 8);
        cairo_curve_to(cr, headX - 4, headY + 4, headX - 1, headY + 5, headX, headY + 6);
        cairo_curve_to(cr, headX + 1, headY + 5, headX + 4, headY + 4, headX + 7, headY + 8);
        cairo_curve_to(cr, headX + 3, headY + 8.5, headX + 1, headY + 8, headX, headY + 7.5);
        cairo_curve_to(cr, headX - 1, headY + 8, headX - 3, headY + 8.5, headX - 7, headY + 8);
        cairo_close_path(cr);
        fillAndStroke(cr, look.hair, ink, 1.2);
    }
    if (look.beard) {
        cairo_move_to(cr, headX - headR + 1, headY + 2);
        // The beard runs ear to ear down to about headY + 20, then back up along a shallower inner
        // curve, leaving the face above it bare.
        cairo_curve_to(cr, headX - headR + 2, headY + 20, headX + headR - 2, headY + 20, headX + headR - 1, headY + 2);
        cairo_curve_to(cr, headX + 10, headY + 9, headX - 10, headY + 9, headX - headR + 1, headY + 2);
        cairo_close_path(cr);
        fillAndStroke(cr, look.hair, ink, 2.2);
        set(cr, ink);
        cairo_set_line_width(cr, 2);
        // The mouth is drawn again at headY + 11.5, on top of the beard that hides the first one.
        cairo_move_to(cr, headX - 3, headY + 11.5);
        cairo_line_to(cr, headX + 3, headY + 11.5);
        cairo_stroke(cr);
    }
}

void playerFace(cairo_t* cr) {
    // Neither hair pass runs for the player and all three flags are false, so only the skin colour
    // of this look shows.
    const FaceLook look{Colour::hex(0xE6B48E), hairDark, FaceLook::Short};
    // The scarf under the chin, then the head, then a beret pulled to one side. Both are solid
    // player gold, a colour no other picture uses.
    cairo_move_to(cr, headX - 15, headY + 13);
    cairo_curve_to(cr, headX - 6, headY + 20, headX + 6, headY + 20, headX + 15, headY + 13);
    cairo_line_to(cr, headX + 17, headY + 21);
    cairo_curve_to(cr, headX + 6, headY + 26, headX - 6, headY + 26, headX - 17, headY + 21);
    cairo_close_path(cr);
    fillAndStroke(cr, playerGold, ink, 2.5);
    // The head is drawn after the scarf's body, so the chin overlaps it.
    head(cr);
    fillAndStroke(cr, look.skin, ink, 2.5);
    features(cr, look, true);
    // Scarf tail, over the head's outline.
    cairo_move_to(cr, headX + 8, headY + 19);
    cairo_line_to(cr, headX + 15, headY + 24.5);
    cairo_line_to(cr, headX + 11, headY + 26.5);
    cairo_line_to(cr, headX + 4, headY + 21);
    cairo_close_path(cr);
    fillAndStroke(cr, playerGold, ink, 2);
    // Beret: a wide flat ellipse tipped to the right with a stalk on top.
    cairo_save(cr);
    // The translate and rotate let the beret be drawn axis-aligned around its own centre, tipped
    // 0.18 radians clockwise. The restore undoes both.
    cairo_translate(cr, headX + 2, headY - 13);
    cairo_rotate(cr, 0.18);
    ellipse(cr, 0, 0, 21, 8.5);
    fillAndStroke(cr, playerGold, ink, 2.5);
    set(cr, ink);
    // The stalk runs from y -13 to -7, so it overlaps the top of the ellipse at -8.5.
    roundedRect(cr, -1.5, -13, 3, 6, 1.5);
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- legs ---------------------------------------------------------------------------------------

// The body's bottom edge is the frame's middle row; legs hang from under it.
constexpr double hipY = 60, groundY = 97;

void leg(cairo_t* cr, double hipX, double footX, double lift) {
    // Lift raises the foot off the ground. With lift 7 the foot sits at y 90, the leg ends at 85
    // and the shoe spans y 82 to 91.
    double footY = groundY - lift;
    set(cr, ink);
    cairo_set_line_width(cr, 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, hipX, hipY);
    cairo_curve_to(cr, hipX, hipY + 14, footX, footY - 14, footX, footY - 5);
    cairo_stroke(cr);
    // A rounded shoe pointing the way the character walks (the right; the game mirrors it).
    roundedRect(cr, footX - 6, footY - 8, 17, 9, 4.5);
    cairo_fill(cr);
}

}  // namespace

// Variants 10 and up all draw the player's face.
void drawFace(cairo_t* cr, int variant) {
    if (variant >= 10) {
        playerFace(cr);
        return;
    }
    FaceLook look = faceLook(variant);
    // The order matters: back hair, then head, then features, then front hair, so fringes and caps
    // lie over the face.
    hairBack(cr, look);
    head(cr);
    fillAndStroke(cr, look.skin, ink, 2.5);
    features(cr, look, false);
    hairFront(cr, look);
}

// The 13 frames are 0 to 9 for the walk and 10 to 12 for the idle sway. The 128 px frame puts the
// hips at x 44 and 84.
void drawLegs(cairo_t* cr, int frame) {
    constexpr double left = 64 - 20, right = 64 + 20;
    double liftA = 0, liftB = 0, stepA = 0, stepB = 0, sway = 0;
    if (frame < 10) {
        // Walk: each foot swings forward lifted and comes back planted; the two are half a cycle apart.
        double phase = 2 * pi * frame / 10.0;
        // At frame 0 the step is 0, foot A is lifted 7 and foot B is flat. At frame 3 the phase is
        // about 1.885, so foot A is 10.5 forward and flat, while foot B is lifted about 2.2.
        stepA = 11 * std::sin(phase);
        stepB = -stepA;
        liftA = 7 * std::max(0.0, std::cos(phase));
        liftB = 7 * std::max(0.0, -std::cos(phase));
    } else {
        // Idle: the weight rocks from foot to foot.
        const double sways[] = {0, 2.5, -2.5};
        // Frames 10, 11 and 12 give sway 0, +2.5 and -2.5. Only the hips move, so the legs lean
        // while the feet stay put.
        sway = sways[(frame - 10) % 3];
        liftA = frame == 11 ? 2 : 0;
        liftB = frame == 12 ? 2 : 0;
    }
    // The shadow narrows as a foot rises: from 50 with both feet flat to 43 at the highest lift.
    floorShadow(cr, 64, groundY + 1, 50 - std::max(liftA, liftB), 8, shadow, 6);
    leg(cr, left + sway, left + stepA, liftA);
    leg(cr, right + sway, right + stepB, liftB);
}

void borderedCell(cairo_t* cr, int code, Colour fill, Colour line, const double inset[4]) {
    const Borders b = bordersOf(code);
    // A bordered side moves in by half the outline plus its inset, so its stroke stays inside the
    // cell. A side without a border stays on the cell's edge, so the fill meets the neighbour's
    // fill. The inset order is top, right, bottom, left.
    const double half = outline / 2;
    const double top = b.top ? half + inset[0] : 0;
    const double right = cell - (b.right ? half + inset[1] : 0);
    const double bottom = cell - (b.bottom ? half + inset[2] : 0);
    const double left = b.left ? half + inset[3] : 0;
    const double radius = 8;
    // Corner radii only where both meeting sides have a border.
    const double rTL = b.top && b.left ? radius : 0, rTR = b.top && b.right ? radius : 0;
    const double rBR = b.bottom && b.right ? radius : 0, rBL = b.bottom && b.left ? radius : 0;

    // A fresh path makes sure nothing left on the context is filled along with the cell.
    cairo_new_path(cr);
    cairo_move_to(cr, left + rTL, top);
    cairo_line_to(cr, right - rTR, top);
    if (rTR > 0) cairo_arc(cr, right - rTR, top + rTR, rTR, -pi / 2, 0);
    cairo_line_to(cr, right, bottom - rBR);
    if (rBR > 0) cairo_arc(cr, right - rBR, bottom - rBR, rBR, 0, pi / 2);
    cairo_line_to(cr, left + rBL, bottom);
    if (rBL > 0) cairo_arc(cr, left + rBL, bottom - rBL, rBL, pi / 2, pi);
    cairo_line_to(cr, left, top + rTL);
    if (rTL > 0) cairo_arc(cr, left + rTL, top + rTL, rTL, pi, 3 * pi / 2);
    cairo_close_path(cr);
    set(cr, fill);
    cairo_fill(cr);

    // The border, side by side; a side without a border runs past the cell's edge (the frame
    // clips it) so that the neighbour's matching side continues it without a gap.
    set(cr, line);
    cairo_set_line_width(cr, outline);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto side = [&](bool on, double x0, double y0, double x1, double y1) {
        if (!on) return;
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    };
    // The top line stops where a corner arc begins. At an edge with no side border it starts at -2
    // or ends at cell + 2 instead, so its round cap lies outside the clip.
    side(b.top, b.left ? left + rTL : -2, top, b.right ? right - rTR : cell + 2, top);
    side(b.right, right, b.top ? top + rTR : -2, right, b.bottom ? bottom - rBR : cell + 2);
    side(b.bottom, b.left ? left + rBL : -2, bottom, b.right ? right - rBR : cell + 2, bottom);
    side(b.left, left, b.top ? top + rTL : -2, left, b.bottom ? bottom - rBL : cell + 2);
    auto corner = [&](double r, double cx, double cy, double from) {
        if (r <= 0) return;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, from, from + pi / 2);
        cairo_stroke(cr);
    };
    // The four corner arcs are stroked on their own, each a quarter turn starting at the angle
    // where its side line ended.
    corner(rTR, right - rTR, top + rTR, -pi / 2);
    corner(rBR, right - rBR, bottom - rBR, 0);
    corner(rBL, left + rBL, bottom - rBL, pi / 2);
    corner(rTL, left + rTL, top + rTL, pi);
}

void drawIdeaSquare(cairo_t* cr, int code, int frame) {
    // Each bordered side breathes in and out a little from frame to frame, each on its own beat,
    // so a body whose cells play random frames shimmers at its edges.
    double inset[4];
    for (int side = 0; side < 4; ++side)
        inset[side] = 0.75 + 0.75 * std::sin(2 * pi * frame / squareFrames + side * 1.9);
    borderedCell(cr, code, cream, ink, inset);
    // A few paper fibres that drift from frame to frame.
    Random fibres(static_cast<std::uint32_t>(code * 31 + frame * 7 + 3));
    set(cr, boards.withAlpha(0.3));
    for (int i = 0; i < 3; ++i) {
        // The fibres stay 10 px from the cell's edges, clear of the borders.
        double x = fibres.range(10, cell - 10), y = fibres.range(10, cell - 10);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, fibres.range(0.8, 1.4), 0, 2 * pi);
    }
    cairo_fill(cr);
}

std::vector<Sheet> characterSheets() {
    std::vector<Sheet> sheets;
    for (int n = 0; n < 10; ++n)
        sheets.push_back({"graphics/characters/faces/" + std::to_string(n) + ".png", 56, 56, 1,
                          [n](cairo_t* cr, int) { drawFace(cr, n); }});
    // Variant 10 is the one drawFace turns into the player's face.
    sheets.push_back({"graphics/characters/faces/player.png", 56, 56, 1, [](cairo_t* cr, int) { drawFace(cr, 10); }});
    // The frame count of 13 matches drawLegs: ten walk frames and three idle ones.
    sheets.push_back({"graphics/characters/charaLegs.png", 128, 128, 13, drawLegs});
    // One sheet is made per code from borderCodes, each drawn over squareFrames frames.
    for (int code : borderCodes())
        sheets.push_back({"graphics/characters/Corvanta_charaSquares_" + std::to_string(code) + ".png", cell, cell,
                          squareFrames, [code](cairo_t* cr, int frame) { drawIdeaSquare(cr, code, frame); }});

    // The speech bubble: a dark pill whose middle piece is one pixel wide (the game stretches it
    // to the slogan), round caps that overlap the middle's ends, and a small arrow whose triangle
    // starts above its centre so that it meets the pill at every screen scale.
    constexpr int bubbleHeight = 48;
    sheets.push_back({"graphics/ui/buble_middle.png", 1, bubbleHeight, 1, [](cairo_t* cr, int) {
                          set(cr, ink);
                          cairo_paint(cr);
                      }});
    for (int side : {-1, 1}) {
        sheets.push_back({side < 0 ? "graphics/ui/buble_left.png" : "graphics/ui/buble_right.png", bubbleHeight,
                          bubbleHeight, 1, [side](cairo_t* cr, int) {
                              // With a height of 48 the radius is 24. The left cap is the left
                              // half of a circle, and the rectangle fills the other half, so the
                              // cap's flat side runs the full height to the edge where it meets
                              // the middle. The right cap is its mirror.
                              const double r = bubbleHeight / 2.0;
                              set(cr, ink);
                              cairo_arc(cr, r, r, r, side < 0 ? pi / 2 : -pi / 2, side < 0 ? 3 * pi / 2 : pi / 2);
                              cairo_close_path(cr);
                              cairo_fill(cr);
                              cairo_rectangle(cr, side < 0 ? r : 0, 0, r, bubbleHeight);
                              cairo_fill(cr);
                          }});
    }
    sheets.push_back({"graphics/ui/buble_arrow.png", 40, bubbleHeight, 1, [](cairo_t* cr, int) {
                          set(cr, ink);
                          // The triangle's top edge lies at y 14, above the frame's mid-height of
                          // 24, so it sits inside the pill. The tip near y 46 is rounded by a
                          // short curve.
                          cairo_move_to(cr, 2, 14);
                          cairo_line_to(cr, 38, 14);
                          cairo_line_to(cr, 21, 45);
                          cairo_curve_to(cr, 20.5, 46.5, 19.5, 46.5, 19, 45);
                          cairo_close_path(cr);
                          cairo_fill(cr);
                      }});
    return sheets;
}

}  // namespace art::game
