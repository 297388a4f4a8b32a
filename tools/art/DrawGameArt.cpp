// Draws every picture the game reads, under its asset path, and a contact sheet of them all.
//
//   draw_game_art <assets-dir> <contact-sheet.png>
//
// reads the text font <assets-dir>/font/Serif-Regular.ttf (for the lettering) and writes the
// pictures under <assets-dir>/graphics/ and the contact sheet. Every run draws the same pixels,
// so a test can compare a fresh run with the committed files. Each file is written whole under a
// temporary name and renamed into place; a file that cannot be written stops the run with a
// message naming it and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "tools/art/GameArt.hpp"

namespace art::game {

std::vector<int> borderCodes() {
    std::vector<int> codes;
    for (int bits = 0; bits < 16; ++bits)
        codes.push_back(10000 + 1000 * (bits >> 3 & 1) + 100 * (bits >> 2 & 1) + 10 * (bits >> 1 & 1) + (bits & 1));
    return codes;
}

Borders bordersOf(int code) {
    return {code / 1000 % 10 == 1, code / 100 % 10 == 1, code / 10 % 10 == 1, code % 10 == 1};
}

int borderCode(unsigned held, int i) {
    auto isHeld = [&](int k) { return k >= 0 && k < 9 && (held >> k & 1); };
    return 10000 + 1000 * !isHeld(i - 3) + 100 * (!isHeld(i + 1) || i % 3 == 2) + 10 * !isHeld(i + 3) +
           (!isHeld(i - 1) || i % 3 == 0);
}

void drawFrame(cairo_t* cr, const Sheet& sheet, int frame) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, sheet.frameWidth, sheet.frameHeight);
    cairo_clip(cr);
    sheet.draw(cr, frame);
    cairo_restore(cr);
}

}  // namespace art::game

namespace {

using namespace art;
using namespace art::game;

struct Drawn {
    const Sheet* sheet;
    std::unique_ptr<Picture> picture;
};

std::unique_ptr<Picture> drawSheet(const Sheet& sheet) {
    auto picture = std::make_unique<Picture>(sheet.frameWidth * sheet.frames, sheet.frameHeight);
    for (int frame = 0; frame < sheet.frames; ++frame) {
        cairo_save(picture->cr());
        cairo_translate(picture->cr(), frame * sheet.frameWidth, 0);
        drawFrame(picture->cr(), sheet, frame);
        cairo_restore(picture->cr());
    }
    return picture;
}

// The contact sheet: each picture at a scale that fits, on a light ground with a frame grid for
// the sheets, its path and sizes beneath, laid out in rows.
void contactSheet(const std::vector<Drawn>& drawn, const Font& serif, const std::filesystem::path& file) {
    constexpr double width = 1800, margin = 24, gap = 22, labelHeight = 40, maxWidth = width - 2 * margin;
    struct Item {
        const Drawn* drawn;
        double scale, w, h;
        double x = 0, y = 0;
    };
    std::vector<Item> items;
    for (const Drawn& d : drawn) {
        const Picture& p = *d.picture;
        // Big pictures shrink to fit; single small pictures (faces, tiles) show twice as large.
        double scale = p.height() > 1000 ? 0.25 : p.width() > maxWidth ? 0.5 : p.width() <= 72 ? 2.0 : 1.0;
        double w = std::max(p.width() * scale, 200.0);  // room for the label
        items.push_back({&d, scale, w, p.height() * scale + labelHeight});
    }
    double x = margin, y = margin + 70, rowHeight = 0;
    for (Item& item : items) {
        if (x + item.w > width - margin) {
            x = margin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        item.x = x;
        item.y = y;
        x += item.w + gap;
        rowHeight = std::max(rowHeight, item.h);
    }
    const int height = static_cast<int>(std::ceil(y + rowHeight + margin));

    Picture sheet(static_cast<int>(width), height);
    cairo_t* cr = sheet.cr();
    set(cr, paper);
    cairo_paint(cr);
    set(cr, ink);
    useFont(cr, serif, 30);
    showText(cr, margin, margin + 30, "Tessalines: every picture the game reads (assets/graphics/)");
    useFont(cr, serif, 16);
    set(cr, ink.withAlpha(0.7));
    showText(cr, margin, margin + 54,
             "Drawn by tools/art/DrawGameArt.cpp; sheets are one row of frames, shown here with their frame grid.");
    for (const Item& item : items) {
        const Picture& p = *item.drawn->picture;
        const Sheet& s = *item.drawn->sheet;
        double pw = p.width() * item.scale, ph = p.height() * item.scale;
        // A darker ground shows the pale pictures' edges.
        cairo_rectangle(cr, item.x, item.y, pw, ph);
        set(cr, parquet.mix(paper, 0.35));
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, item.x, item.y);
        cairo_scale(cr, item.scale, item.scale);
        cairo_set_source_surface(cr, p.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        set(cr, ink.withAlpha(0.35));
        cairo_set_line_width(cr, 1);
        for (int frame = 0; frame < s.frames; ++frame)
            cairo_rectangle(cr, item.x + frame * s.frameWidth * item.scale + 0.5, item.y + 0.5,
                            s.frameWidth * item.scale - 1, ph - 1);
        cairo_stroke(cr);
        set(cr, ink);
        useFont(cr, serif, 13);
        std::string path = s.path.substr(s.path.find('/') + 1);
        showText(cr, item.x, item.y + ph + 16, path);
        std::string size = std::to_string(s.frameWidth) + " x " + std::to_string(s.frameHeight);
        if (s.frames > 1) size += ", " + std::to_string(s.frames) + " frames";
        if (item.scale != 1.0) size += " (shown at " + std::to_string(static_cast<int>(item.scale * 100)) + " %)";
        set(cr, ink.withAlpha(0.65));
        showText(cr, item.x, item.y + ph + 32, size);
    }
    sheet.write(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_game_art <assets-dir> <contact-sheet.png>\n");
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    try {
        Font serif(assets / "font" / "Serif-Regular.ttf");
        std::vector<Sheet> sheets = scenerySheets(serif);
        for (auto part : {characterSheets(), boothSheets(), effectSheets()})
            sheets.insert(sheets.end(), part.begin(), part.end());
        std::vector<Drawn> drawn;
        for (const Sheet& sheet : sheets) {
            drawn.push_back({&sheet, drawSheet(sheet)});
            drawn.back().picture->write(assets / sheet.path);
        }
        contactSheet(drawn, serif, argv[2]);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "draw_game_art: %s\n", failure.what());
        return 1;
    }
    return 0;
}
