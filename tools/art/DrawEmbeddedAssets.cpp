// Draws the engine's embedded pictures: the eight debug-console icons (20 x 20), the console logo
// (256 x 256), the preloader picture (274 x 362) and the glyph sheet of the pixel font (every
// printable ASCII character in one row). Everything is drawn here with cairo; the only input is
// the pixel font itself.
//
//   draw_embedded_assets <embedded-dir>
//
// reads <embedded-dir>/font/pixel.ttf and writes the PNG files under <embedded-dir>; the build
// embeds the files that <embedded-dir>/list.txt names. Run this only to change the pictures.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/art/Drawing.hpp"

namespace {

using art::Colour;
using art::pi;
using art::roundedRect;
using art::set;

// The console's palette: light strokes that read on the dark console bar.
constexpr Colour ink{0.94, 0.95, 0.97};
constexpr Colour accent{0.98, 0.73, 0.23};
constexpr Colour deep{0.13, 0.16, 0.24};
constexpr Colour teal{0.16, 0.62, 0.64};

void writePicture(const std::filesystem::path& file, int width, int height, const std::function<void(cairo_t*)>& draw) {
    art::Picture picture(width, height);
    draw(picture.cr());
    picture.write(file);
}

// --- console icons (20 x 20) ----------------------------------------------------------------

void play(cairo_t* cr) {
    set(cr, ink);
    cairo_move_to(cr, 6, 4);
    cairo_line_to(cr, 16, 10);
    cairo_line_to(cr, 6, 16);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void pause(cairo_t* cr) {
    set(cr, ink);
    cairo_rectangle(cr, 5, 4, 3.5, 12);
    cairo_rectangle(cr, 11.5, 4, 3.5, 12);
    cairo_fill(cr);
}

void step(cairo_t* cr) {
    set(cr, ink);
    cairo_move_to(cr, 4, 4);
    cairo_line_to(cr, 12, 10);
    cairo_line_to(cr, 4, 16);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, 13, 4, 3, 12);
    cairo_fill(cr);
}

void output(cairo_t* cr) {
    set(cr, ink);
    cairo_set_line_width(cr, 1.5);
    cairo_rectangle(cr, 3.25, 3.25, 13.5, 13.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.5);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 6, 7.25 + i * 3);
        cairo_line_to(cr, i == 2 ? 11 : 14, 7.25 + i * 3);
    }
    cairo_stroke(cr);
}

void debug(cairo_t* cr) {
    // A beetle: round body split down the back, a head, three legs a side and two feelers.
    set(cr, ink);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int side : {-1, 1}) {
        for (int i = 0; i < 3; ++i) {
            double y = 9 + i * 3;
            cairo_move_to(cr, 10 + side * 3, y);
            cairo_line_to(cr, 10 + side * 7, y + (i - 1) * 1.5);
        }
        cairo_move_to(cr, 10 + side * 1.5, 5);
        cairo_line_to(cr, 10 + side * 4, 2);
    }
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 10, 12);
    cairo_scale(cr, 4.5, 6);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_arc(cr, 10, 6, 2.5, 0, 2 * pi);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 10, 8);
    cairo_line_to(cr, 10, 17.5);
    cairo_stroke(cr);
}

void eyeOutline(cairo_t* cr) {
    cairo_move_to(cr, 2, 10);
    cairo_curve_to(cr, 6, 3.5, 14, 3.5, 18, 10);
    cairo_curve_to(cr, 14, 16.5, 6, 16.5, 2, 10);
    cairo_close_path(cr);
}

void visible(cairo_t* cr) {
    set(cr, ink);
    cairo_set_line_width(cr, 1.5);
    eyeOutline(cr);
    cairo_stroke(cr);
    cairo_arc(cr, 10, 10, 3, 0, 2 * pi);
    cairo_fill(cr);
}

void hidden(cairo_t* cr) {
    Colour dim = ink;
    dim.a = 0.55;
    set(cr, dim);
    cairo_set_line_width(cr, 1.5);
    eyeOutline(cr);
    cairo_stroke(cr);
    cairo_arc(cr, 10, 10, 3, 0, 2 * pi);
    cairo_fill(cr);
    set(cr, ink);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 3.5, 16.5);
    cairo_line_to(cr, 16.5, 3.5);
    cairo_stroke(cr);
}

// --- logo and preloader ------------------------------------------------------------------------

// The engine's mark: a ring broken by a tail, over three staggered tiles.
void mark(cairo_t* cr, double cx, double cy, double radius) {
    double tile = radius * 0.42;
    for (int i = 0; i < 3; ++i) {
        Colour c = i == 1 ? accent : teal;
        c.a = 0.9;
        set(cr, c);
        roundedRect(cr, cx - tile * 1.6 + i * tile * 1.1, cy - tile * 0.5 + (i - 1) * tile * 0.35, tile, tile,
                    tile * 0.2);
        cairo_fill(cr);
    }
    set(cr, ink);
    cairo_set_line_width(cr, radius * 0.22);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, cx, cy, radius, pi * 0.35, pi * 2.15);
    cairo_stroke(cr);
    cairo_move_to(cr, cx + radius * 0.35, cy + radius * 0.35);
    cairo_line_to(cr, cx + radius * 1.05, cy + radius * 1.05);
    cairo_stroke(cr);
}

void logo(cairo_t* cr) {
    cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 256, 256);
    cairo_pattern_add_color_stop_rgb(background, 0, 0.20, 0.24, 0.36);
    cairo_pattern_add_color_stop_rgb(background, 1, deep.r, deep.g, deep.b);
    roundedRect(cr, 8, 8, 240, 240, 40);
    cairo_set_source(cr, background);
    cairo_fill(cr);
    cairo_pattern_destroy(background);
    mark(cr, 124, 122, 70);
}

void glyphRow(cairo_t* cr, const art::Font& font, double size, double x, double baseline, const std::string& text) {
    art::useFont(cr, font, size, art::Smoothing::Crisp);
    art::showText(cr, x, baseline, text);
}

void preloader(cairo_t* cr, const art::Font& font) {
    const double w = 274, h = 362;
    cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(background, 0, 0.22, 0.27, 0.40);
    cairo_pattern_add_color_stop_rgb(background, 1, 0.08, 0.10, 0.16);
    roundedRect(cr, 4, 4, w - 8, h - 8, 28);
    cairo_set_source(cr, background);
    cairo_fill(cr);
    cairo_pattern_destroy(background);
    // A field of faint stars above the mark.
    unsigned seed = 7;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        double x = 20 + (seed >> 8) % 234;
        seed = seed * 1103515245u + 12345u;
        double y = 20 + (seed >> 8) % 150;
        cairo_set_source_rgba(cr, 1, 1, 1, 0.15 + (i % 4) * 0.1);
        cairo_rectangle(cr, x, y, i % 3 == 0 ? 2 : 1, i % 3 == 0 ? 2 : 1);
        cairo_fill(cr);
    }
    mark(cr, 134, 150, 72);
    set(cr, ink);
    const std::string word = "quorvel";
    // 32 px is twice the font's design size, so its pixels stay square.
    art::useFont(cr, font, 32, art::Smoothing::Crisp);
    glyphRow(cr, font, 32, std::round((w - art::textWidth(cr, word)) / 2), 296, word);
    Colour bar = accent;
    set(cr, bar);
    roundedRect(cr, 57, 318, 160, 8, 4);
    cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_embedded_assets <embedded-dir>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    try {
        art::Font font(dir / "font" / "pixel.ttf");
        const struct {
            const char* name;
            void (*draw)(cairo_t*);
        } icons[] = {{"console_debug", debug},    {"console_hidden", hidden}, {"console_output", output},
                     {"console_pause", pause},    {"console_play", play},     {"console_step", step},
                     {"console_visible", visible}};
        for (const auto& icon : icons)
            writePicture(dir / "graphics" / "debug" / (std::string(icon.name) + ".png"), 20, 20, icon.draw);
        writePicture(dir / "graphics" / "debug" / "console_logo.png", 256, 256, logo);
        writePicture(dir / "graphics" / "preloader" / "quorvel.png", 274, 362,
                     [&](cairo_t* cr) { preloader(cr, font); });

        // The glyph sheet: the printable ASCII range at the font's design size (16 px), in one row.
        std::string glyphs;
        for (char c = 32; c < 127; ++c) glyphs += c;
        const FT_Face face = font.freetype();
        const int size = 16, advance = static_cast<int>(face->max_advance_width * size / face->units_per_EM);
        const int ascent = static_cast<int>(std::ceil(face->ascender * double(size) / face->units_per_EM));
        const int descent = static_cast<int>(std::ceil(-face->descender * double(size) / face->units_per_EM));
        writePicture(dir / "font" / "pixel.ttf.png", advance * static_cast<int>(glyphs.size()), ascent + descent,
                     [&](cairo_t* cr) {
                         set(cr, {1, 1, 1});
                         glyphRow(cr, font, size, 0, ascent, glyphs);
                     });
    } catch (const art::Failure& failure) {
        std::fprintf(stderr, "draw_embedded_assets: %s\n", failure.what());
        return 1;
    }
    return 0;
}
