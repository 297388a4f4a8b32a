#pragma once
// A string shown in a font: laid out by a platform TextField, drawn into the image's own source
// bitmap and shown through either render path like any Image. Plain text is drawn white and tinted
// by the image's colour and alpha; rich text ("a <red>word</x> here") colours spans with the styles
// registered by tag name (RichTextMarkup reads the tags). The source bitmap (and, on the tile path, its texture region)
// only grows: texts that change often within their first size reuse them. Every layout-changing setter redraws at once.
// Held by shared_ptr; main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/Image.hpp"
#include "platform/media/TextField.hpp"
#include "platform/media/TextFormat.hpp"

namespace com::quorvel::graphics {

// How a text is made. Every field is optional; the Text constructor writes the default of each
// missing one into the record it was given, so the caller sees what was used.
struct TextOptions {
    std::optional<std::string> font = std::nullopt;   // asset id, default QVL::defaultFont
    std::optional<Int> size = std::nullopt;           // points, default 16
    std::optional<std::string> align = std::nullopt;  // "left", "right", "center" or "justify", default "left"
    std::optional<Int> color = std::nullopt;          // 0xRRGGBB, default 0xFFFFFF
    std::optional<bool> resizable = std::nullopt;     // grow the box to fit the text, default true
    std::optional<bool> wordWrap = std::nullopt;      // default false
    std::optional<Int> leading = std::nullopt;        // extra pixels between lines, default 0
};

// The form a rich-text style is given in: a platform TextFormat, built from a format, from a
// TextOptions record or from a list of named values.
class StyleType {
public:
    using Fields = std::vector<std::pair<std::string, platform::TextValue>>;

    static platform::TextFormat _new(platform::TextFormat format) { return format; }
    static platform::TextFormat toTextformat(platform::TextFormat style) { return style; }
    static platform::TextFormat fromTextFormat(platform::TextFormat format) { return format; }
    // Each set field is copied into a new format by name. A field that is no TextFormat property
    // throws "\"NAME\" is not a TextFormat property" (so "resizable" and "wordWrap" cannot be given).
    static platform::TextFormat fromTextOptions(const TextOptions& options);
    static platform::TextFormat fromDynamic(const Fields& fields);
};

class Text : public Image {
    QUORVEL_CLASS("com.quorvel.graphics.Text")
public:
    // A width or height of 0 takes the measured text's (+ 4). Null options take every default; the
    // given record gains the defaults of its missing fields.
    explicit Text(const std::string& text = "", Float x = 0, Float y = 0, Int width = 0, Int height = 0,
                  std::shared_ptr<TextOptions> options = nullptr);

    // When true, a redraw enlarges the box to fit the text (it never shrinks by itself).
    bool resizable = true;
    // The laid-out text's size, ceil(text size + 4).
    Int textWidth = 0, textHeight = 0;
    // The platform name of the last font set with set_font (none until then).
    std::optional<std::string> font;
    Int size = 0;
    std::optional<std::string> align;
    Int leading = 0;
    bool wordWrap = false;

    // Registers (or replaces) the style of a tag; a rich text redraws.
    void addStyle(const std::string& tagName, const platform::TextFormat& params);
    // Rebuilds the field's text and formats from the rich text: the field shows the markup with the
    // spans of one reading replaced by their words, and each span the markup reduces to, leftmost
    // first, takes its tag's style at its position in the reduced text.
    virtual void matchStyles();
    // Lays the text out again and redraws it into the source bitmap.
    virtual void updateTextBuffer();

    virtual std::string get_text() const { return _text; }
    virtual std::string set_text(const std::string& value);
    // The rich text, or the plain text in plain mode.
    virtual std::string get_richText() const { return _richText ? *_richText : _text; }
    // Enters rich mode; none leaves it, keeping the untagged words.
    virtual std::optional<std::string> set_richText(const std::optional<std::string>& value);
    // Set the font by asset id; answers the font's platform name. An unknown id throws.
    virtual std::string set_font(const std::string& value);
    virtual Int set_size(Int value);
    virtual std::string set_align(const std::string& value);
    virtual Int set_leading(Int value);
    virtual bool set_wordWrap(bool value);

    // The named property of the text, else of its field, else of its format (none when no one has
    // it).
    platform::TextValue getTextProperty(const std::string& name);
    // Sets the named property on the text, else on its field, else on its format (the last two
    // redraw); false when none of them takes it.
    bool setTextProperty(const std::string& name, const platform::TextValue& value);

    Int get_width() const override { return _width; }
    Int get_height() const override { return _height; }
    void destroy() override;
    void updateColorTransform() override;

    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

    const platform::TextField& field() const { return *_field; }
    const platform::TextFormat& format() const { return _format; }
    const std::shared_ptr<platform::BitmapData>& source() const { return _source; }

protected:
    Int _width = 0, _height = 0;
    std::string _text;
    std::optional<std::string> _richText;
    std::shared_ptr<platform::TextField> _field;
    platform::TextFormat _format;
    std::map<std::string, platform::TextFormat> _styles;

private:
    // What must exist before the Image base can be built: the laid-out field and the bitmap.
    struct Setup;
    static Setup prepare(const std::string& text, Int width, Int height, TextOptions& options);
    Text(const std::string& text, Float x, Float y, Int width, Int height, TextOptions& options);
    Text(Setup&& setup, Float x, Float y, const TextOptions& options);

    static std::string fontName(const std::string& id);
    // Rich text is coloured by its formats, so only the alpha tints it.
    void updateRichTint();
    // Sets the text's own property by name; false when it has none of that name or kind.
    bool setOwnProperty(const std::string& name, const platform::TextValue& value);
    platform::TextValue getOwnProperty(const std::string& name);
    static const PropertyTable<Text>& properties();
};

}  // namespace com::quorvel::graphics
