#pragma once
// A box of laid-out text: UTF-8 text with a format per character, laid out with FreeType in lines
// (broken at "\n", and at spaces when word wrap is on), aligned per paragraph. The box keeps a
// 2-pixel gutter on each side; textWidth and textHeight measure the text alone, without it.
// Character positions are byte offsets into the UTF-8 text. Fonts are found by name: the data of
// a font registered under that name (Font), else a font file at that path; an unknown name falls
// back to the first registered font, with one trace line. On the display list it shows through
// its bitmap, redrawn whenever it changes while it has a parent. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/media/TextFormat.hpp"

namespace platform {

class BitmapData;

class TextField : public Bitmap {
public:
    // The gutter between the box's edges and the text, on each side, in pixels.
    static constexpr Int GUTTER = 2;

    TextField();
    ~TextField() override;

    std::string get_text() const { return _text; }
    // Replaces the text; every character takes the default format.
    std::string set_text(const std::string& value);
    // The box size in pixels (not a scale, unlike other display objects). Default 100 × 100.
    Float get_width() const { return _width; }
    Float set_width(Float value);
    Float get_height() const { return _height; }
    Float set_height(Float value);
    bool get_wordWrap() const { return _wordWrap; }
    bool set_wordWrap(bool value);
    bool get_multiline() const { return _multiline; }
    bool set_multiline(bool value);
    Int get_textColor() const;
    // Colours every character and the default format.
    Int set_textColor(Int value);

    bool selectable = true;
    bool embedFonts = false;
    bool background = false;
    Int backgroundColor = 0xFFFFFF;
    bool border = false;
    Int borderColor = 0x000000;

    // The format new text takes; unset fields take 12-pixel black left-aligned text.
    const TextFormat& get_defaultTextFormat() const { return _defaultFormat; }
    TextFormat set_defaultTextFormat(const TextFormat& value);
    // Applies format's set fields to the characters from begin to end (byte offsets, end
    // excluded). begin -1 means the whole text; end -1 means begin + 1. Out-of-range positions are
    // clamped. Paragraph fields (align, leading, margins, indent) take effect from a paragraph's
    // first character.
    void setTextFormat(const TextFormat& format, Int begin = -1, Int end = -1);
    // The format of the character at begin (fields that differ between begin and end unset).
    TextFormat getTextFormat(Int begin = -1, Int end = -1) const;

    // Width of the widest line and height of all lines, gutters excluded.
    Float get_textWidth() const;
    Float get_textHeight() const;
    Int get_numLines() const;

    // Draws the box (background, border, text) into target with its top-left corner at (x, y),
    // clipped to the box and to target.
    void drawInto(BitmapData& target, Int x = 0, Int y = 0) const;

    // By name: text, textColor, wordWrap, multiline, selectable, embedFonts, width, height, x, y,
    // alpha, visible, background, backgroundColor, border, borderColor. getProperty answers none
    // for another name; setProperty throws Error for another name or a value of the wrong kind.
    std::optional<TextValue> getProperty(const std::string& name) const;
    void setProperty(const std::string& name, const TextValue& value);

    Rectangle localBounds() const override { return {0, 0, _width, _height}; }

protected:
    void setParent(DisplayObjectContainer* parent) override;

private:
    struct Layout;
    const Layout& layout() const;
    void changed();

    std::string _text;
    std::vector<TextFormat> _formats;  // one per byte of _text, every field set
    TextFormat _defaultFormat;
    Float _width = 100;
    Float _height = 100;
    bool _wordWrap = false;
    bool _multiline = false;
    mutable std::unique_ptr<Layout> _layout;  // null when out of date
};

}  // namespace platform
