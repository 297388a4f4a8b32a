/*
 * Implements the drawing helpers declared in the header: cairo path builders and fills, a seeded
 * random sequence, a FreeType font bound to a cairo font face, and an in-memory picture that is
 * encoded to PNG or JPEG and written through a temporary file. Callers build a path with
 * roundedRect or ellipse, then paint it with fillAndStroke or with cairo directly. Text goes
 * through useFont first, so that textWidth, textPath and showText measure and draw with that face
 * and size. A Picture owns its surface and context together. Its encoders flush the surface before
 * reading pixels, and write picks the encoder by extension and hands the bytes to
 * writeFileAtomically.
 */
#include "tools/art/Drawing.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace art {

void set(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // The radius is clamped to half the smaller side, so a 20 x 10 box asked for radius 8 gets 5,
    // which makes fully round ends.
    radius = std::min({radius, w / 2, h / 2});
    // Starting a new sub-path stops the first arc from being joined by a line to whatever current
    // point the path already had.
    cairo_new_sub_path(cr);
    // In cairo's y-down space the four quarter arcs go clockwise from the top-right corner, and
    // each arc's start is joined to the previous arc's end by a straight side.
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // The unit circle is added under a scaled matrix, so the path itself is elliptical; restoring
    // the matrix afterwards keeps a later stroke's line width uniform instead of scaled by rx and
    // ry.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void fillAndStroke(cairo_t* cr, Colour fill, Colour line, double width) {
    set(cr, fill);
    // Preserving the path lets the same outline be stroked; the stroke is drawn over the fill, so
    // half the line width covers the fill's edge, and cairo_stroke then clears the path.
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void floorShadow(cairo_t* cr, double cx, double cy, double rx, double ry, Colour colour, double blur) {
    // A radial gradient in a circle scaled to the ellipse: solid to the inner edge, clear at the rim.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The blur is scaled in y by ry / rx so the fade band keeps the ellipse's proportions; for rx
    // 128, ry 8 and blur 6 the circle becomes 134 by 8.375.
    cairo_scale(cr, rx + blur, ry + blur * ry / rx);
    // The fraction of the scaled radius that stays solid: the shadow is opaque out to rx - blur
    // and clear at rx + blur. With rx 128 and blur 6 this is 122 / 134, about 0.91; a blur wider
    // than rx gives 0, fading from the centre.
    double inner = std::max(0.0, rx - blur) / (rx + blur);
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(pattern, 0, colour.r, colour.g, colour.b, colour.a);
    cairo_pattern_add_color_stop_rgba(pattern, inner, colour.r, colour.g, colour.b, colour.a);
    cairo_pattern_add_color_stop_rgba(pattern, 1, colour.r, colour.g, colour.b, 0);
    cairo_set_source(cr, pattern);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// --- Random ------------------------------------------------------------------------------------

double Random::next() {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, so the sequence depends only on the seed and
    // is the same on every platform.
    _state = _state * 1664525u + 1013904223u;
    // The top 24 bits are kept and divided by 2^24, giving a value from 0 up to (2^24 - 1) / 2^24,
    // never 1.
    return (_state >> 8) / 16777216.0;
}

// A zero or negative n gives 0; otherwise the scaled value is truncated and capped at n - 1, so
// the result always lies in 0 to n - 1.
int Random::below(int n) { return n <= 0 ? 0 : std::min(n - 1, static_cast<int>(next() * n)); }

// --- Font --------------------------------------------------------------------------------------

namespace {
// cairo keeps font faces in caches of its own that may outlive the Font; the FreeType face and
// library go when cairo lets go of the face, never before.
const cairo_user_data_key_t freetypeKey{};

struct FreeType {
    FT_Library library;
    FT_Face face;
};

// Runs as cairo's destroy callback for the user data, freeing the face before the library that
// created it.
void releaseFreeType(void* data) {
    auto* freetype = static_cast<FreeType*>(data);
    FT_Done_Face(freetype->face);
    FT_Done_FreeType(freetype->library);
    delete freetype;
}
}  // namespace

Font::Font(const std::filesystem::path& file) {
    FT_Library library = nullptr;
    // Each Font gets its own FreeType library, which the cairo face's user data later releases
    // together with the face.
    if (FT_Init_FreeType(&library) != 0) throw Failure("cannot start FreeType");
    if (FT_New_Face(library, file.c_str(), 0, &_face) != 0) {
        // The face could not be opened, so nothing owns the library yet and it is released here
        // before throwing.
        FT_Done_FreeType(library);
        throw Failure("cannot read the font " + file.string());
    }
    // FT_LOAD_NO_HINTING is the load flag cairo uses for every glyph of this face.
    _cairo = cairo_ft_font_face_create_for_ft_face(_face, FT_LOAD_NO_HINTING);
    auto* owned = new FreeType{library, _face};
    // Attaching the FreeType objects to the cairo face hands their lifetime to cairo: they are
    // freed only when the face's last reference goes.
    if (cairo_font_face_set_user_data(_cairo, &freetypeKey, owned, releaseFreeType) != CAIRO_STATUS_SUCCESS) {
        // The user data was not attached, so cairo will never call the release; it is done by
        // hand, then the face reference is dropped.
        releaseFreeType(owned);
        cairo_font_face_destroy(_cairo);
        throw Failure("cannot use the font " + file.string());
    }
}

// Only the Font's reference is dropped; contexts or caches still holding the face keep the
// FreeType objects alive.
Font::~Font() { cairo_font_face_destroy(_cairo); }

bool Font::covers(std::string_view utf8) const {
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte alone: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The lead byte's payload mask narrows with length: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "é" (C3 A9) the lead gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        unsigned long code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // A sequence cut short at the end of the text is decoded from the bytes present, and the
        // index then passes the end, ending the loop.
        i += length;
        // Control characters below 0x20 are not checked, so a newline or tab never makes a font
        // fail. FreeType's glyph index 0 means the font has no glyph for that code.
        if (code >= 0x20 && FT_Get_Char_Index(_face, code) == 0) return false;
    }
    // An empty string is reported as covered.
    return true;
}

void useFont(cairo_t* cr, const Font& font, double size, Smoothing smoothing) {
    cairo_set_font_face(cr, font.face());
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Crisp text has antialiasing off and full hinting so glyph edges land on whole pixels;
    // antialiased text turns hinting off so shapes do not depend on the pixel grid.
    if (smoothing == Smoothing::Crisp) {
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    } else {
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }
    // The context keeps its own copy of the options, so the options object can be destroyed at
    // once.
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

double textWidth(cairo_t* cr, std::string_view utf8) {
    // cairo's text calls take a NUL-terminated string, which a string_view does not guarantee, so
    // the text is copied first.
    std::string text(utf8);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance is how far the pen moves, not the inked extent, so centring by it includes side
    // bearings.
    return extents.x_advance;
}

void textPath(cairo_t* cr, double x, double baseline, std::string_view utf8) {
    std::string text(utf8);
    cairo_move_to(cr, x, baseline);
    // The glyph outlines are appended to the current path; the caller fills or strokes them.
    cairo_text_path(cr, text.c_str());
}

void showText(cairo_t* cr, double x, double baseline, std::string_view utf8) {
    std::string text(utf8);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
    // Showing text leaves a current point; the next shape must not be joined to it.
    cairo_new_path(cr);
}

// --- Picture -----------------------------------------------------------------------------------

Picture::Picture(int width, int height)
    : _width(width),
      _height(height),
      _surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      _cr(cairo_create(_surface)) {
    // A context created on a failed surface is itself in error, so checking the context covers
    // both allocations.
    if (cairo_status(_cr) != CAIRO_STATUS_SUCCESS)
        throw Failure("cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " picture");
}

Picture::~Picture() {
    cairo_destroy(_cr);
    cairo_surface_destroy(_surface);
}

std::vector<unsigned char> Picture::png() const {
    // Pending drawing must reach the pixel buffer before it is read.
    cairo_surface_flush(_surface);
    std::vector<unsigned char> bytes;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), data, data + length);
        // Each chunk is appended as it comes; the callback itself never reports an error.
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(_surface, append, &bytes) != CAIRO_STATUS_SUCCESS)
        throw Failure("cannot encode a PNG picture");
    return bytes;
}

std::vector<unsigned char> Picture::jpeg(int quality) const {
    cairo_surface_flush(_surface);
    // ARGB32 pixels are native-endian 32-bit words, so reading whole words puts alpha in bits
    // 24-31 and red, green and blue below it on any byte order.
    const unsigned char* data = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(_width) * _height * 3);
    for (int y = 0; y < _height; ++y) {
        // Rows are addressed by cairo's stride, which may be wider than width * 4; the RGB buffer
        // is packed at exactly 3 bytes per pixel.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < _width; ++x) {
            // Premultiplied on black is exactly the flattened colour.
            std::uint32_t p = row[x];
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * _width + x) * 3];
            out[0] = (p >> 16) & 0xFF;
            out[1] = (p >> 8) & 0xFF;
            out[2] = p & 0xFF;
        }
    }
    std::vector<unsigned char> bytes;
    auto append = [](void* closure, void* chunk, int length) {
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        auto* begin = static_cast<unsigned char*>(chunk);
        out->insert(out->end(), begin, begin + length);
    };
    // stb writes in chunks through the callback and returns 0 on failure; three components means
    // RGB with no alpha.
    if (stbi_write_jpg_to_func(append, &bytes, _width, _height, 3, rgb.data(), quality) == 0)
        throw Failure("cannot encode a JPEG picture");
    return bytes;
}

void Picture::write(const std::filesystem::path& file) const {
    std::string ext = file.extension().string();
    // The extension is lower-cased so ".JPG" and ".Jpeg" pick JPEG too; every other extension is
    // written as PNG.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    writeFileAtomically(file, ext == ".jpg" || ext == ".jpeg" ? jpeg(jpegQuality) : png());
}

void writeFileAtomically(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    // A bare file name has no parent and skips this step, leaving error clear.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) throw Failure("cannot write " + file.string() + ": " + error.message());

    std::filesystem::path temporary = file;
    // The temporary name sits beside the target so the rename stays within one directory, and the
    // process id keeps two concurrent runs from writing the same temporary file.
    temporary += ".part-" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) throw Failure("cannot write " + file.string() + ": " + std::strerror(errno));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // errno is saved before fclose, which can overwrite it.
    int writeErrno = errno;
    // fclose flushes buffered data, so a failure there counts as a failed write too.
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::filesystem::remove(temporary, error);
        throw Failure("cannot write " + file.string() + ": " + std::strerror(writeErrno));
    }
    // The rename replaces an existing file of that name, so readers see either the old picture or
    // the complete new one.
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw Failure("cannot write " + file.string() + ": " + error.message());
    }
}

}  // namespace art
