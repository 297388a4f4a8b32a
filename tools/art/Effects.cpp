// The effect sheets: the pop-in burst over a newly held idea, the ballots thrown up where a
// character leaves to vote, the dust under walking feet and the two rings around a character who
// spreads an idea. Each sheet is a sequence played once (or looped, for the rings) at the game's
// frame rates, so every frame is a moment of one motion.
#include <algorithm>
#include <cmath>

#include "tools/art/GameArt.hpp"

namespace art::game {

namespace {

double easeOut(double t) { return 1 - (1 - t) * (1 - t); }

// --- pop-in: 128 x 128, nine frames at 20 per second, the last one blank ------------------------

void popin(cairo_t* cr, int frame) {
    if (frame >= 8) return;  // the game rests the sprite on its last frame between pop-ins
    const double t = frame / 7.0, cx = 64, cy = 64;
    const double grow = easeOut(t);
    // An ink ring that widens and thins.
    set(cr, ink.withAlpha(1 - 0.7 * t));
    cairo_set_line_width(cr, 7 * (1 - t) + 1);
    cairo_arc(cr, cx, cy, 16 + 40 * grow, 0, 2 * pi);
    cairo_stroke(cr);
    // Eight rays, alternately gold and ink, that shoot out and shrink to nothing.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        double a = i * pi / 4 + pi / 8;
        double inner = 20 + 34 * grow, outer = inner + 18 * (1 - t) + 2;
        set(cr, i % 2 ? ink : sparkGold);
        cairo_set_line_width(cr, i % 2 ? 3.5 : 5.5);
        cairo_move_to(cr, cx + std::cos(a) * inner, cy + std::sin(a) * inner);
        cairo_line_to(cr, cx + std::cos(a) * outer, cy + std::sin(a) * outer);
        cairo_stroke(cr);
    }
    // A cream flash in the first frames, the colour of a held idea.
    if (frame < 3) {
        cairo_arc(cr, cx, cy, 24 - frame * 4, 0, 2 * pi);
        fillAndStroke(cr, cream, ink, 2.5);
    }
}

// --- vote burst: 150 x 190, nineteen frames at 23 per second -----------------------------------

struct Flyer {
    double x, spread, rise, spin, size, phase;
    int kind;  // 0 ballot paper, 1 blue, 2 paper, 3 red confetti
};

std::vector<Flyer> flyers() {
    Random random(1958);
    std::vector<Flyer> out;
    for (int i = 0; i < 24; ++i) {
        Flyer f;
        f.kind = i % 4 == 1 ? 0 : 1 + (i % 3);
        f.x = random.range(-10, 10);
        // Spread evenly across the fan, with a little randomness.
        f.spread = (-1 + 2 * (i + random.range(0.1, 0.9)) / 24.0) * 62;
        f.rise = random.range(40, 70) * (f.kind == 0 ? 0.9 : 1);
        f.spin = random.range(-7, 7);
        f.size = f.kind == 0 ? random.range(15, 19) : random.range(6, 9);
        f.phase = random.range(0, 2 * pi);
        out.push_back(f);
    }
    return out;
}

void voteBurst(cairo_t* cr, int frame) {
    static const std::vector<Flyer> all = flyers();
    // The character stood 20 px above the sheet's centre; everything leaves from there.
    const double t = frame / 18.0, cx = 75, cy = 75;
    // A puff of ink where the character was, gone by the sixth frame.
    if (frame < 6) {
        double g = easeOut(frame / 5.0);
        set(cr, ink.withAlpha(0.8 * (1 - g)));
        cairo_set_line_width(cr, 6 * (1 - g) + 1);
        cairo_arc(cr, cx, cy, 14 + 34 * g, 0, 2 * pi);
        cairo_stroke(cr);
        set(cr, cream.withAlpha(1 - g));
        cairo_arc(cr, cx, cy, 22 * (1 - g) + 4, 0, 2 * pi);
        cairo_fill(cr);
    }
    // Thrown up and out in a fan, topping out at a third of the way, then drifting down,
    // swaying like paper and fading over the last third.
    const double peak = 0.35;
    const double fade = std::clamp((1 - t) / 0.4, 0.0, 1.0);
    const double grow = std::min(1.0, 0.35 + t * 5);
    for (const Flyer& f : all) {
        double x = cx + f.x + f.spread * easeOut(std::min(1.0, t / 0.6));
        double y;
        if (t < peak) {
            y = cy - f.rise * easeOut(t / peak);
        } else {
            double fall = (t - peak) / (1 - peak);
            y = cy - f.rise + 70 * fall * fall + 10 * fall;
            x += 5 * std::sin(f.phase + fall * 7) * fall;
        }
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, f.spin * t + f.phase);
        cairo_scale(cr, grow, grow);
        if (f.kind == 0) {
            // A ballot paper with two lines of print.
            double w = f.size, h = f.size * 1.25;
            roundedRect(cr, -w / 2, -h / 2, w, h, 1.5);
            fillAndStroke(cr, cream.withAlpha(fade), ink.withAlpha(fade), 2);
            set(cr, ink.withAlpha(0.6 * fade));
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, -w / 2 + 3, -h / 6);
            cairo_line_to(cr, w / 2 - 3, -h / 6);
            cairo_move_to(cr, -w / 2 + 3, h / 6);
            cairo_line_to(cr, w / 4, h / 6);
            cairo_stroke(cr);
        } else {
            // Confetti turn in the air: their width swings with the spin.
            Colour c = f.kind == 1 ? civicBlue : f.kind == 2 ? cream : civicRed;
            double w = f.size * std::max(0.25, std::fabs(std::cos(f.phase + t * f.spin * 2)));
            cairo_rectangle(cr, -w / 2, -f.size * 0.35, w, f.size * 0.7);
            set(cr, c.withAlpha(fade));
            cairo_fill_preserve(cr);
            set(cr, ink.withAlpha(0.5 * fade));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
}

// --- dust: 56 x 56, eleven frames at 18 per second ----------------------------------------------

void dust(cairo_t* cr, int frame) {
    // Three puffs kicked back from the feet (to the left: the game mirrors the sheet when the
    // character walks left), swelling, rising a little and fading. The feet are in the lower
    // part of the frame.
    const double t = frame / 10.0;
    const Colour puff = paper.mix(boards, 0.35);
    const struct { double x, y, r, delay; } puffs[] = {{30, 46, 5.5, 0}, {22, 44, 4.5, 0.12}, {36, 43, 3.5, 0.22}};
    for (const auto& p : puffs) {
        double local = std::clamp((t - p.delay) / (1 - p.delay), 0.0, 1.0);
        if (t < p.delay) continue;
        double g = easeOut(local);
        double r = p.r * (0.6 + 1.2 * g);
        double x = p.x - 10 * g, y = p.y - 5 * g;
        double alpha = 1 - local * local;
        cairo_arc(cr, x, y, r, 0, 2 * pi);
        fillAndStroke(cr, puff.withAlpha(alpha), boardLines.withAlpha(alpha * 0.8), 1.5);
    }
}

// --- spreading rings: 400 x 240, three frames looped at 12 per second ---------------------------

void rings(cairo_t* cr, int frame, bool front) {
    // Ripples travel outwards and fade; three frames are a third of a ripple apart, so the loop
    // runs on without a seam. The back ring lies behind the character (a soft disc and the rings'
    // far halves); the front ring is the near halves only, lighter, drawn over the character.
    const double cx = 200, cy = 120, rx = 190, ry = 108;
    if (!front) {
        ellipse(cr, cx, cy, rx * 0.92, ry * 0.92);
        set(cr, civicBlue.withAlpha(0.10));
        cairo_fill(cr);
    }
    const Colour line = front ? civicBlue.mix(cream, 0.45) : civicBlue;
    for (int ring = 0; ring < 3; ++ring) {
        double f = std::fmod(ring / 3.0 + frame / 9.0, 1.0);
        double scale = 0.45 + 0.5 * f;
        double alpha = (front ? 0.7 : 0.8) * (1 - f * 0.8);
        set(cr, line.withAlpha(alpha));
        cairo_set_line_width(cr, 7 - 3 * f);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx * scale, ry * scale);
        if (front)
            cairo_arc(cr, 0, 0, 1, 0.05 * pi, 0.95 * pi);
        else
            cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
        cairo_restore(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

}  // namespace

std::vector<Sheet> effectSheets() {
    return {
        {"graphics/fx/fxPopin.png", 128, 128, 9, popin},
        {"graphics/fx/fxVote.png", 150, 190, 19, voteBurst},
        {"graphics/fx/fxDust.png", 56, 56, 11, dust},
        {"graphics/fx/FX_spread_back.png", 400, 240, 3, [](cairo_t* cr, int frame) { rings(cr, frame, false); }},
        {"graphics/fx/FX_spread_front.png", 400, 240, 3, [](cairo_t* cr, int frame) { rings(cr, frame, true); }},
    };
}

}  // namespace art::game
