/*
 * Lays out and draws the text of a TextField with FreeType. A process-wide Faces cache opens each
 * font once per requested name and renders glyph coverage once per size, bold, italic and code
 * point. layout() decodes the UTF-8 text into code points that keep their byte offsets, splits it
 * into paragraphs at breaks and into lines at spaces, then measures and aligns each line; the
 * result is cached until changed() drops it. Setters call changed(), which, while the field has a
 * parent, redraws the box into its bitmap through drawInto, which blends glyph coverage onto
 * premultiplied pixels.
 */
#include "platform/media/TextField.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "platform/core/ByteArray.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/Font.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {

// ---- fonts ------------------------------------------------------------------------------------

struct Glyph {
    // left and top place the bitmap from the pen position and the baseline (top counts upward),
    // width × rows is its size, and advance is in pixels. coverage stays empty when nothing was
    // rendered.
    Int left = 0, top = 0, width = 0, rows = 0;
    Float advance = 0;
    std::vector<std::uint8_t> coverage;  // rows × width, 0..255
};

// One opened face per requested name. A null handle marks a name that could not be opened, so the
// failure is cached too. glyphs is keyed by (pixel size, bold, italic, code point).
struct Face {
    std::string name;
    FT_Face handle = nullptr;
    std::set<int> refusedModes;                  // bitmap kinds already reported
    // FT_New_Memory_Face reads from this memory without copying it, so the bytes must outlive the
    // handle.
    std::shared_ptr<const ByteArray> data;       // the memory the face reads, kept while it lives
    // find compares this with the data registered now to notice the name being registered again.
    // Both are null for a face opened from a file or for a failed name.
    std::shared_ptr<const ByteArray> openedFor;  // what was registered under the name asked for
    std::map<std::tuple<Int, bool, bool, char32_t>, Glyph> glyphs;
    // Faces' destructor clears _faces before FT_Done_FreeType, so every face is done before its
    // library.
    ~Face() {
        if (handle) FT_Done_Face(handle);
    }
};

// The faces text fields use, by the name they asked for. Main thread only, like text fields.
class Faces {
public:
    // Created on first use and shared by every text field.
    static Faces& get() {
        static Faces instance;
        return instance;
    }
    ~Faces() {
        _faces.clear();
        if (_library) FT_Done_FreeType(_library);
    }

    // A cached entry is reused while its registered data is the same object as when it was opened.
    // Otherwise the face is reopened and the old entry, with its glyph cache, is replaced. Returns
    // null when neither the name nor any fallback could be opened.
    Face* find(const std::string& name) {
        auto it = _faces.find(name);
        // Kept until other data is registered under the name (a fallback face too, so a missing font
        // is not looked for again at every character).
        if (it != _faces.end() && it->second->openedFor == currentData(name))
            return it->second->handle ? it->second.get() : nullptr;
        std::string problem;
        auto face = open(name, problem);
        if (!face) {
            // Fall back to the first font the program registered, so the text still shows.
            std::string unused;
            // Skips the name that just failed and any registered font that fails to open too.
            for (const auto& font : Font::enumerateFonts()) {
                if (font->fontName == name || !(face = open(font->fontName, unused))) continue;
                // _reported lives as long as the process, so each name is traced at most once,
                // however often it is reopened.
                if (_reported.insert(name).second)
                    TRACE("Could not load the font \"" + name + "\": " + problem + "; text in it is shown in \"" +
                          font->fontName + "\"");
                break;
            }
        }
        if (!face) {
            if (_reported.insert(name).second)
                TRACE("Could not load the font \"" + name + "\": " + problem + "; its text is not shown");
            face = std::make_unique<Face>();  // without a handle: remembers that there is none
        }
        // Recorded for fallback and handle-less faces as well, so the same unchanged name is not
        // retried.
        face->openedFor = currentData(name);
        auto* raw = face.get();
        // Replacing an older entry destroys its face and every glyph cached on it.
        _faces[name] = std::move(face);
        return raw->handle ? raw : nullptr;
    }

    // Cached per face and key. A face serves many sizes, so its pixel size is set again on each
    // miss. A character that fails to load is cached as an empty glyph with zero advance, so it is
    // not retried. Advances are 26.6 fixed point: 448 / 64 gives 7 pixels.
    const Glyph& glyph(Face& face, Int size, bool bold, bool italic, char32_t code) {
        auto key = std::make_tuple(size, bold, italic, code);
        auto it = face.glyphs.find(key);
        if (it != face.glyphs.end()) return it->second;
        Glyph g;
        FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(size));
        if (FT_Load_Char(face.handle, code, FT_LOAD_DEFAULT) == 0) {
            FT_GlyphSlot slot = face.handle->glyph;
            // Emboldening and slanting change the outline, so both happen before it is rendered.
            if (bold) FT_GlyphSlot_Embolden(slot);
            if (italic) FT_GlyphSlot_Oblique(slot);
            g.advance = slot->advance.x / 64.0;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                copyCoverage(face, slot->bitmap, g);
            }
        }
        return face.glyphs.emplace(key, std::move(g)).first->second;
    }

private:
    // A failed start leaves _library null; open then reports it for every name.
    Faces() {
        if (FT_Init_FreeType(&_library) != 0) _library = nullptr;
    }
    static std::shared_ptr<const ByteArray> currentData(const std::string& name) { return Font::registeredData(name); }

    // The face of a registered font or of a font file, or null with the reason in problem.
    std::unique_ptr<Face> open(const std::string& name, std::string& problem) {
        if (!_library) {
            problem = "FreeType could not start";
            return nullptr;
        }
        auto face = std::make_unique<Face>();
        face->name = name;
        if (auto data = Font::registeredData(name)) {
            face->data = data;
            if (FT_New_Memory_Face(_library, data->data(), static_cast<FT_Long>(data->get_length()), 0,
                                   &face->handle) != 0) {
                problem = "FreeType cannot read its data";
                return nullptr;
            }
            return face;
        }
        std::error_code error;
        if (name.empty() || !std::filesystem::exists(name, error)) {
            problem = "no font is registered under that name and there is no file at that path";
            return nullptr;
        }
        if (auto why = Font::problemWithFile(name)) {
            problem = *why;
            return nullptr;
        }
        if (FT_New_Face(_library, name.c_str(), 0, &face->handle) != 0) {
            problem = "the file is missing or cannot be read";
            return nullptr;
        }
        return face;
    }

    // Copies a rendered glyph's coverage, one byte a pixel from 0 to 255. FreeType hands back grey
    // levels in 1, 2, 4 or 8 bits a pixel (the fewer bits from bitmaps a font embeds), rows a
    // pitch apart; FT_Bitmap_Convert unpacks them to a byte a pixel in levels 0 .. num_grays - 1.
    // Colour and sub-pixel bitmaps have no single coverage: refused, with one trace line a font.
    void copyCoverage(Face& face, const FT_Bitmap& bitmap, Glyph& g) {
        switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
            case FT_PIXEL_MODE_GRAY:
            case FT_PIXEL_MODE_GRAY2:
            case FT_PIXEL_MODE_GRAY4:
                break;
            default:
                if (face.refusedModes.insert(bitmap.pixel_mode).second)
                    TRACE("The font \"" + face.name +
                          "\" gives glyphs of a bitmap kind text cannot draw (FreeType pixel mode " +
                          std::to_string(bitmap.pixel_mode) + "); they are left out");
                return;
        }
        // Glyphs with no ink, such as a space, keep their advance and an empty coverage.
        if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer) return;
        FT_Bitmap grey;
        FT_Bitmap_Init(&grey);
        // Alignment 1 makes the converted rows exactly width bytes apart, which the copy below
        // relies on through pitch.
        if (FT_Bitmap_Convert(_library, &bitmap, &grey, 1) == 0 && grey.num_grays >= 2) {
            // Rescales levels 0 .. top to 0 .. 255: for a mono bitmap num_grays is 2 and 1 becomes
            // 255; with 16 levels, 8 becomes 8 × 255 / 15 = 136. min keeps a level above top from
            // passing 255.
            const unsigned top = static_cast<unsigned>(grey.num_grays) - 1;
            g.width = static_cast<Int>(grey.width);
            g.rows = static_cast<Int>(grey.rows);
            g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
            for (unsigned r = 0; r < grey.rows; ++r) {
                const unsigned char* row =
                    grey.buffer + static_cast<std::size_t>(r) * static_cast<unsigned>(grey.pitch);
                for (unsigned c = 0; c < grey.width; ++c)
                    g.coverage[static_cast<std::size_t>(r) * grey.width + c] =
                        static_cast<std::uint8_t>(std::min<unsigned>(row[c], top) * 255 / top);
            }
        }
        FT_Bitmap_Done(_library, &grey);
    }

    FT_Library _library = nullptr;
    std::map<std::string, std::unique_ptr<Face>> _faces;
    std::set<std::string> _reported;
};

// ---- text -------------------------------------------------------------------------------------

// Decodes one UTF-8 character at i; malformed bytes read as U+FFFD, one byte each.
char32_t decode(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // Lead byte kind: 0xxxxxxx needs no continuation byte, 110xxxxx one, 1110xxxx two, 11110xxx
    // three; anything else, a stray continuation byte included, is -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    // A sequence cut short by the end of the string consumes only its lead byte.
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two, 0x07 for
    // three. For C3 A9 that is 3, then (3 << 6) | 0x29 = U+00E9.
    char32_t code = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return code;
}

// A format with every field set, so that merging a partial format over it leaves nothing unset.
TextFormat resolvedDefaults() {
    TextFormat f("", 12, 0, false, false, false, "left", 0);
    f.leftMargin = 0;
    f.rightMargin = 0;
    f.indent = 0;
    f.letterSpacing = 0;
    f.kerning = false;
    return f;
}

// The fields set in format override the defaults; the others keep them.
TextFormat resolve(const TextFormat& format) {
    TextFormat f = resolvedDefaults();
    f.merge(format);
    return f;
}

// Rounded to whole pixels and clamped to 1 .. 1000: a size of 12.4 gives 12, 0 gives 1.
Int pixelSize(const TextFormat& f) { return std::clamp(toInt(std::round(*f.size)), 1, 1000); }

}  // namespace

// ---- layout -----------------------------------------------------------------------------------

struct TextField::Layout {
    // x includes kerning. advance spans kerning, the glyph's advance and letter spacing. glyph is
    // null when the character's font has no face, so the character only takes its underline, if
    // any. Line x is measured from the box's left edge; y is the top of the line.
    struct Placed {
        Float x;  // from the line's start
        const Glyph* glyph;
        Int color;
        bool underline;
        Float advance;
    };
    struct Line {
        std::vector<Placed> glyphs;
        Float x = 0, y = 0, width = 0, ascent = 0, descent = 0;
    };
    std::vector<Line> lines;
    Float textWidth = 0, textHeight = 0;
};

namespace {
// A decoded code point and the byte offset it starts at, the index into _formats.
struct Item {
    char32_t code;
    std::size_t byte;
};
}  // namespace

// Rebuilt only after changed() has reset _layout.
const TextField::Layout& TextField::layout() const {
    if (_layout) return *_layout;
    auto out = std::make_unique<Layout>();
    auto& faces = Faces::get();

    std::vector<Item> items;
    for (std::size_t i = 0; i < _text.size();) {
        std::size_t at = i;
        items.push_back({decode(_text, i), at});
    }
    // Offsets past _formats fall back to the built-in defaults.
    auto formatAt = [&](std::size_t byte) -> const TextFormat& {
        static const TextFormat fallback = resolvedDefaults();
        return byte < _formats.size() ? _formats[byte] : fallback;
    };
    const TextFormat defaults = resolve(_defaultFormat);

    // Lines start below the top gutter; textHeight takes it off again.
    Float y = GUTTER;
    std::size_t k = 0;
    // An empty text has no line at all; a text ending in a break has an empty last line.
    while (!items.empty() && k <= items.size()) {
        // One paragraph: items [k, end).
        std::size_t end = k;
        while (end < items.size() && items[end].code != '\n' && items[end].code != '\r') ++end;
        // A paragraph's alignment, margins, indent and leading come from its first character, or
        // from the default format for an empty paragraph.
        const TextFormat& para = k < items.size() && end > k ? formatAt(items[k].byte) : defaults;
        Float margins = *para.leftMargin + *para.rightMargin;
        bool firstLine = true;
        std::size_t i = k;
        do {
            Layout::Line line;
            Float indent = firstLine ? *para.indent : 0;
            // Without word wrap, a line ends only at a paragraph break.
            Float available = _wordWrap ? _width - 2 * GUTTER - margins - indent : INFINITY;
            Float pen = 0, widthAtBreak = 0;
            std::size_t breakAt = 0;  // index after the last space run, 0 when none
            std::size_t lineStart = i;
            FT_UInt previous = 0;
            Face* previousFace = nullptr;
            std::size_t stop = i;
            for (; stop < end; ++stop) {
                const TextFormat& f = formatAt(items[stop].byte);
                // Looked up per character, since formats, and so fonts, can differ from one
                // character to the next.
                Face* face = faces.find(*f.font);
                Layout::Placed placed{pen, nullptr, *f.color, *f.underline, 0};
                if (face) {
                    Int size = pixelSize(f);
                    const Glyph& g = faces.glyph(*face, size, *f.bold, *f.italic, items[stop].code);
                    Float kern = 0;
                    FT_UInt index = FT_Get_Char_Index(face->handle, items[stop].code);
                    // Kerning applies only between neighbouring glyphs of the same face. The size
                    // is set again because glyph() sets it only on a cache miss, so the face may
                    // still be at another size.
                    if (*f.kerning && face == previousFace && previous && FT_HAS_KERNING(face->handle)) {
                        FT_Vector delta;
                        FT_Set_Pixel_Sizes(face->handle, 0, static_cast<FT_UInt>(size));
                        if (FT_Get_Kerning(face->handle, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                            kern = delta.x / 64.0;
                    }
                    previous = index;
                    previousFace = face;
                    placed.x = pen + kern;
                    placed.glyph = &g;
                    placed.advance = kern + g.advance + *f.letterSpacing;
                }
                bool space = items[stop].code == ' ';
                // Only a non-space that is not the line's first character ends a line, so each
                // line takes at least one character. After a space run the line is cut back to it.
                // Example: "ab cd" where "d" overflows: breakAt is 3, the line keeps "ab " and the
                // next starts at "c". With no space the line ends before the overflowing
                // character.
                if (!space && stop > lineStart && pen + placed.advance > available) {
                    if (breakAt > lineStart) {
                        line.glyphs.resize(breakAt - lineStart);
                        pen = widthAtBreak;
                        stop = breakAt;
                    }
                    break;
                }
                line.glyphs.push_back(placed);
                pen += placed.advance;
                if (space) {
                    breakAt = stop + 1;
                } else {
                    widthAtBreak = pen;
                }
            }
            // Trailing spaces of a line take no room.
            Float width = 0;
            // The width ends at the right edge of the last non-space glyph.
            for (std::size_t g = 0; g < line.glyphs.size(); ++g)
                if (items[lineStart + g].code != ' ') width = line.glyphs[g].x + line.glyphs[g].advance;
            line.width = width;
            // Line height from the tallest format on it (the paragraph's for an empty line).
            auto measure = [&](const TextFormat& f) {
                if (Face* face = faces.find(*f.font)) {
                    FT_Set_Pixel_Sizes(face->handle, 0, static_cast<FT_UInt>(pixelSize(f)));
                    line.ascent = std::max<Float>(line.ascent, std::ceil(face->handle->size->metrics.ascender / 64.0));
                    line.descent =
                        std::max<Float>(line.descent, std::ceil(-face->handle->size->metrics.descender / 64.0));
                }
            };
            // An empty line is measured with the paragraph's format, so blank lines keep their
            // height.
            if (stop == lineStart)
                measure(para);
            else
                for (std::size_t g = lineStart; g < stop; ++g) measure(formatAt(items[g].byte));
            // Skip the spaces the line broke at.
            std::size_t next = stop;
            while (next < end && next > lineStart && items[next].code == ' ' && stop < end) ++next;
            // Justification leaves the last line of a paragraph as it is.
            bool lastOfParagraph = next >= end;

            const std::string& align = *para.align;
            // box is the room between the margins. Right and centre alignment ignore the indent;
            // left and justify start after it.
            Float box = _width - 2 * GUTTER - margins;
            if (align == "right")
                line.x = _width - GUTTER - *para.rightMargin - line.width;
            else if (align == "center")
                line.x = GUTTER + *para.leftMargin + (box - line.width) / 2;
            else
                line.x = GUTTER + *para.leftMargin + indent;
            // Only spaces inside the text count (x + 0.5 < width leaves trailing spaces out). The
            // room that is left is shared among them. Example: box 200, indent 0, width 170, three
            // spaces: each adds 10, and glyphs after the second space move 20.
            if (align == "justify" && _wordWrap && !lastOfParagraph) {
                int spaces = 0;
                for (std::size_t g = lineStart; g < lineStart + line.glyphs.size(); ++g)
                    if (items[g].code == ' ' && line.glyphs[g - lineStart].x + 0.5 < line.width) ++spaces;
                Float extra = spaces ? (box - indent - line.width) / spaces : 0;
                Float shift = 0;
                for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
                    line.glyphs[g].x += shift;
                    if (items[lineStart + g].code == ' ' && extra > 0) shift += extra;
                }
                if (extra > 0) line.width += extra * spaces;
            }
            // A paragraph's leading is added before each of its lines except the field's first
            // line.
            if (!out->lines.empty()) y += *para.leading;
            line.y = y;
            y += line.ascent + line.descent;
            out->textWidth = std::max(out->textWidth, line.width);
            out->lines.push_back(std::move(line));
            firstLine = false;
            i = next;
        } while (i < end);
        // A text ending in a break leaves k at items.size(), so the outer loop runs once more for
        // the empty last line.
        if (end >= items.size()) break;
        // "\r\n" is one break.
        k = end + 1;
        if (items[end].code == '\r' && k < items.size() && items[k].code == '\n') ++k;
    }
    // The leading after a line only counts between lines.
    out->textHeight = out->lines.empty() ? 0 : y - GUTTER;
    _layout = std::move(out);
    return *_layout;
}

// ---- field ------------------------------------------------------------------------------------

TextField::TextField() : Bitmap(nullptr, PixelSnapping::AUTO, false) {}

TextField::~TextField() = default;

// Runs after every visible change. The layout is dropped at once, but the bitmap is rebuilt only
// with a parent: it is recreated when the rounded-up size differs and otherwise cleared to
// transparent, then drawn.
void TextField::changed() {
    _layout.reset();
    if (!get_parent()) return;
    Int w = std::max(0, toInt(std::ceil(_width)));
    Int h = std::max(0, toInt(std::ceil(_height)));
    if (!bitmapData || bitmapData->get_width() != w || bitmapData->get_height() != h)
        bitmapData = std::make_shared<BitmapData>(w, h, true, 0);
    else
        bitmapData->fillRect(bitmapData->get_rect(), 0);
    drawInto(*bitmapData);
}

// Changes made while detached were not drawn, so attaching redraws.
void TextField::setParent(DisplayObjectContainer* parent) {
    Bitmap::setParent(parent);
    if (parent) changed();
}

std::string TextField::set_text(const std::string& value) {
    _text = value;
    // Every byte gets the resolved default, which keeps each entry of _formats fully set.
    _formats.assign(_text.size(), resolve(_defaultFormat));
    changed();
    return _text;
}

Float TextField::set_width(Float value) {
    // !(value >= 0) also catches NaN; negatives and NaN become 0. An unchanged value returns
    // without a redraw.
    if (!(value >= 0)) value = 0;
    if (value == _width) return value;
    _width = value;
    changed();
    return _width;
}

Float TextField::set_height(Float value) {
    if (!(value >= 0)) value = 0;
    if (value == _height) return value;
    _height = value;
    changed();
    return _height;
}

bool TextField::set_wordWrap(bool value) {
    if (value == _wordWrap) return value;
    _wordWrap = value;
    changed();
    return value;
}

// layout() does not read _multiline, so changing it needs no redraw.
bool TextField::set_multiline(bool value) {
    _multiline = value;
    return value;
}

// The first character's colour, else the default format's, else 0.
Int TextField::get_textColor() const {
    if (!_formats.empty()) return *_formats.front().color;
    return _defaultFormat.color.value_or(0);
}

Int TextField::set_textColor(Int value) {
    _defaultFormat.color = value;
    for (auto& f : _formats) f.color = value;
    changed();
    return value;
}

// Only text set afterwards takes it; the current text and bitmap are left as they are.
TextFormat TextField::set_defaultTextFormat(const TextFormat& value) {
    _defaultFormat = value;
    return value;
}

// Example: begin 3, end -1 formats byte 3 alone. A begin past the text clamps both ends to the
// size, so nothing changes but the redraw still runs.
void TextField::setTextFormat(const TextFormat& format, Int begin, Int end) {
    auto size = static_cast<Int>(_formats.size());
    if (begin < 0) {
        begin = 0;
        end = size;
    } else if (end < 0) {
        end = begin + 1;
    }
    begin = std::clamp(begin, 0, size);
    end = std::clamp(end, begin, size);
    for (Int i = begin; i < end; ++i) _formats[static_cast<std::size_t>(i)].merge(format);
    changed();
}

// begin is clamped to the last character and end to at least begin + 1, so at least one character
// is read. An empty text answers with the resolved default format.
TextFormat TextField::getTextFormat(Int begin, Int end) const {
    auto size = static_cast<Int>(_formats.size());
    if (size == 0) return resolve(_defaultFormat);
    if (begin < 0) {
        begin = 0;
        end = size;
    } else if (end < 0) {
        end = begin + 1;
    }
    begin = std::clamp(begin, 0, size - 1);
    end = std::clamp(end, begin + 1, size);
    TextFormat out = _formats[static_cast<std::size_t>(begin)];
    for (Int i = begin + 1; i < end; ++i)
        for (const auto& name : TextFormat::propertyNames())
            if (out.getProperty(name) != _formats[static_cast<std::size_t>(i)].getProperty(name))
                out.setProperty(name, std::monostate{});
    return out;
}

Float TextField::get_textWidth() const { return layout().textWidth; }
Float TextField::get_textHeight() const { return layout().textHeight; }
Int TextField::get_numLines() const { return static_cast<Int>(layout().lines.size()); }

// The box is the width and height rounded up, placed at (x, y) and clipped to target; blend checks
// every pixel against that clip, so the glyph, underline and border loops need no bounds of their
// own.
void TextField::drawInto(BitmapData& target, Int x, Int y) const {
    if (target.disposed()) return;
    Int boxW = std::max(0, toInt(std::ceil(_width)));
    Int boxH = std::max(0, toInt(std::ceil(_height)));
    Int x0 = std::max(0, x), y0 = std::max(0, y);
    Int x1 = std::min(target.get_width(), x + boxW), y1 = std::min(target.get_height(), y + boxH);
    if (x0 >= x1 || y0 >= y1) return;
    std::uint32_t* pixels = target.pixels();
    const Int stride = target.get_width();
    const bool opaque = !target.get_transparent();

    // Source-over of a straight colour with coverage onto premultiplied pixels.
    auto blend = [&](Int px, Int py, Int rgb, unsigned coverage) {
        if (px < x0 || px >= x1 || py < y0 || py >= y1 || coverage == 0) return;
        std::uint32_t& d = pixels[static_cast<std::size_t>(py) * stride + px];
        unsigned sa = coverage;
        unsigned sr = ((rgb >> 16) & 0xFF) * sa / 255, sg = ((rgb >> 8) & 0xFF) * sa / 255,
                 sb = (rgb & 0xFF) * sa / 255;
        unsigned inv = 255 - sa;
        unsigned da = d >> 24, dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        unsigned a = opaque ? 255 : sa + da * inv / 255;
        d = (a << 24) | ((sr + dr * inv / 255) << 16) | ((sg + dg * inv / 255) << 8) | (sb + db * inv / 255);
    };
    if (background)
        for (Int py = y0; py < y1; ++py)
            for (Int px = x0; px < x1; ++px) blend(px, py, backgroundColor, 255);

    for (const auto& line : layout().lines) {
        // The baseline sits ascent below the top of the line. A glyph's bitmap starts top rows
        // above it and left columns after the pen.
        Int baseline = y + toInt(line.y + line.ascent);
        for (const auto& placed : line.glyphs) {
            Int penX = x + toInt(std::round(line.x + placed.x));
            // A one-pixel line just under the baseline, as wide as the character's advance rounded
            // up.
            if (placed.underline)
                for (Int u = 0; u < toInt(std::ceil(placed.advance)); ++u)
                    blend(penX + u, baseline + 1, placed.color, 255);
            const Glyph* g = placed.glyph;
            if (!g) continue;
            for (Int r = 0; r < g->rows; ++r)
                for (Int c = 0; c < g->width; ++c)
                    blend(penX + g->left + c, baseline - g->top + r, placed.color,
                          g->coverage[static_cast<std::size_t>(r) * g->width + c]);
        }
    }
    // A one-pixel frame on the box's edges, drawn last so it lies over the text.
    if (border) {
        for (Int px = x; px < x + boxW; ++px) {
            blend(px, y, borderColor, 255);
            blend(px, y + boxH - 1, borderColor, 255);
        }
        for (Int py = y + 1; py < y + boxH - 1; ++py) {
            blend(x, py, borderColor, 255);
            blend(x + boxW - 1, py, borderColor, 255);
        }
    }
    // Called even when nothing was inside the clip of an undisposed target.
    target.markChanged();
}

// ---- by name ----------------------------------------------------------------------------------

namespace {
// Shared failure for setProperty, so every wrong kind throws the same Error.
[[noreturn]] void wrongKind(const std::string& name) {
    throw Error("The value given for the TextField property \"" + name + "\" has the wrong type");
}
template <class T>
T expect(const TextValue& value, const std::string& name) {
    // Returns the alternative of type T held by value; any other alternative throws.
    if (auto* v = std::get_if<T>(&value)) return *v;
    wrongKind(name);
}
}  // namespace

// Colours go out as Float, the kind setProperty expects for them.
std::optional<TextValue> TextField::getProperty(const std::string& name) const {
    if (name == "text") return _text;
    if (name == "textColor") return static_cast<Float>(get_textColor());
    if (name == "wordWrap") return _wordWrap;
    if (name == "multiline") return _multiline;
    if (name == "selectable") return selectable;
    if (name == "embedFonts") return embedFonts;
    if (name == "width") return _width;
    if (name == "height") return _height;
    if (name == "x") return get_x();
    if (name == "y") return get_y();
    if (name == "alpha") return alpha;
    if (name == "visible") return visible;
    if (name == "background") return background;
    if (name == "backgroundColor") return static_cast<Float>(backgroundColor);
    if (name == "border") return border;
    if (name == "borderColor") return static_cast<Float>(borderColor);
    return std::nullopt;
}

// Fields that only drawing reads (background, border and their colours) call changed() so the
// bitmap picks them up; selectable, embedFonts, alpha and visible are stored without a redraw.
void TextField::setProperty(const std::string& name, const TextValue& value) {
    if (name == "text")
        set_text(expect<std::string>(value, name));
    else if (name == "textColor")
        set_textColor(toInt(expect<Float>(value, name)));
    else if (name == "wordWrap")
        set_wordWrap(expect<bool>(value, name));
    else if (name == "multiline")
        set_multiline(expect<bool>(value, name));
    else if (name == "selectable")
        selectable = expect<bool>(value, name);
    else if (name == "embedFonts")
        embedFonts = expect<bool>(value, name);
    else if (name == "width")
        set_width(expect<Float>(value, name));
    else if (name == "height")
        set_height(expect<Float>(value, name));
    else if (name == "x")
        set_x(expect<Float>(value, name));
    else if (name == "y")
        set_y(expect<Float>(value, name));
    else if (name == "alpha")
        alpha = expect<Float>(value, name);
    else if (name == "visible")
        visible = expect<bool>(value, name);
    else if (name == "background") {
        background = expect<bool>(value, name);
        changed();
    } else if (name == "backgroundColor") {
        backgroundColor = toInt(expect<Float>(value, name));
        changed();
    } else if (name == "border") {
        border = expect<bool>(value, name);
        changed();
    } else if (name == "borderColor") {
        borderColor = toInt(expect<Float>(value, name));
        changed();
    } else
        throw Error("\"" + name + "\" is not a TextField property");
}

}  // namespace platform
