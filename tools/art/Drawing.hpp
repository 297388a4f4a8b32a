#pragma once
// The drawing vocabulary shared by the picture generators of tools/art: colours, a few cairo
// shapes, a repeatable random sequence, a FreeType font for lettering, and pictures that are
// encoded in memory and then written under their final name in one rename, so that a failed or
// interrupted run never leaves a half-written picture behind.
//
// Failures (a font that cannot be read, a file that cannot be written) throw art::Failure with a
// message naming the file; each generator's main prints it and exits non-zero.
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

namespace art {

constexpr double pi = 3.14159265358979323846;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A straight (not premultiplied) sRGB colour with alpha, components 0 to 1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 1.0;

    static constexpr Colour hex(std::uint32_t rgb, double alpha = 1.0) {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
    }
    constexpr Colour withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // t = 0 gives this colour, t = 1 gives other; alpha is mixed too.
    constexpr Colour mix(Colour other, double t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
    }
};

void set(cairo_t* cr, Colour c);

// Path builders: they add a closed sub-path and leave filling or stroking to the caller.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);

// Fills the current path with `fill`, then strokes it with `line` at `width`, keeping the path
// for neither.
void fillAndStroke(cairo_t* cr, Colour fill, Colour line, double width);

// A soft shadow on the floor: an ellipse in `colour` whose edge fades out over `blur` pixels.
void floorShadow(cairo_t* cr, double cx, double cy, double rx, double ry, Colour colour, double blur);

// A small linear congruential sequence: the same seed gives the same pictures on every machine.
class Random {
public:
    explicit Random(std::uint32_t seed) : _state(seed) {}
    double next();  // in [0, 1)
    double range(double low, double high) { return low + (high - low) * next(); }
    int below(int n);  // 0 to n - 1

private:
    std::uint32_t _state;
};

// A TrueType font opened with FreeType and handed to cairo. Hinting is off so that lettering comes
// out the same whatever the machine's font configuration.
class Font {
public:
    explicit Font(const std::filesystem::path& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    cairo_font_face_t* face() const { return _cairo; }
    FT_Face freetype() const { return _face; }
    // True when the font has a glyph for every character of the UTF-8 text.
    bool covers(std::string_view utf8) const;

private:
    FT_Face _face = nullptr;
    cairo_font_face_t* _cairo = nullptr;
};

enum class Smoothing { Antialiased, Crisp };

// Selects the font at `size` pixels on cr (crisp = no antialiasing, for pixel fonts).
void useFont(cairo_t* cr, const Font& font, double size, Smoothing smoothing = Smoothing::Antialiased);
double textWidth(cairo_t* cr, std::string_view utf8);
// Adds the text's outline to the current path with its baseline starting at (x, baseline).
void textPath(cairo_t* cr, double x, double baseline, std::string_view utf8);
// Shows the text with the current source, its baseline starting at (x, baseline).
void showText(cairo_t* cr, double x, double baseline, std::string_view utf8);

// An ARGB picture being drawn; encode it, then write it atomically.
class Picture {
public:
    Picture(int width, int height);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_t* cr() const { return _cr; }
    cairo_surface_t* surface() const { return _surface; }
    int width() const { return _width; }
    int height() const { return _height; }

    // Encoders flush pending drawing first. JPEG drops alpha (the picture is flattened on black,
    // so draw opaque pictures for JPEG).
    std::vector<unsigned char> png() const;
    std::vector<unsigned char> jpeg(int quality) const;

    // Writes PNG or JPEG by the file's extension, making the parent directories.
    void write(const std::filesystem::path& file) const;

private:
    int _width, _height;
    cairo_surface_t* _surface;
    cairo_t* _cr;
};

// Writes bytes under a temporary name beside the file, then renames it into place; on any failure
// the temporary file is removed and Failure names the file and the reason.
void writeFileAtomically(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

// The quality the game's photographs-free JPEGs need to keep flat colours clean.
constexpr int jpegQuality = 92;

}  // namespace art
