/*
 * Builds a Text in two stages. First, prepare fills the caller's options with defaults, lays the
 * string out in a platform TextField and makes the bitmap the Image base is built on. Second, the
 * constructor moves that setup into members and runs the first layout. After that, layout changes
 * funnel into updateTextBuffer, which re-measures, grows the box and source if allowed, and
 * redraws the field into the source. Plain and rich modes share _field and _format: plain text is
 * drawn white and tinted, while rich text keeps its colour in the formats and is tinted only for
 * alpha.
 */
#include "engine/graphics/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/QVL.hpp"
#include "engine/graphics/RichTextMarkup.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"

namespace com::quorvel::graphics {

namespace {

// Plain text is drawn in this colour so that the image tint alone supplies its colour.
constexpr Int kWhite = 0xFFFFFF;
// The margin the engine adds around the platform's text measures.
constexpr Float kMargin = 4;

// Rounds up after adding the margin: a text measuring 37.2 gives ceil(41.2) = 42.
Int measure(Float textSize) { return platform::toInt(std::ceil(textSize + kMargin)); }

// Wraps the bitmap in a new sheet and cuts one region spanning all of it, for the tile path.
std::shared_ptr<atlas::AtlasRegion> regionOf(const std::shared_ptr<platform::BitmapData>& bitmap) {
    return atlas::Atlas::loadImageAsRegion(atlas::AtlasData::create(bitmap));
}

}  // namespace

struct Text::Setup {
    platform::TextFormat format;
    std::shared_ptr<platform::TextField> field;
    Int width = 0, height = 0;
    Preset preset;
};

// Only options that are set become fields, with integer ones widened to Float; checking the names
// is left to fromDynamic.
platform::TextFormat StyleType::fromTextOptions(const TextOptions& options) {
    Fields fields;
    if (options.font) fields.emplace_back("font", *options.font);
    if (options.size) fields.emplace_back("size", static_cast<Float>(*options.size));
    if (options.align) fields.emplace_back("align", *options.align);
    if (options.color) fields.emplace_back("color", static_cast<Float>(*options.color));
    if (options.resizable) fields.emplace_back("resizable", *options.resizable);
    if (options.wordWrap) fields.emplace_back("wordWrap", *options.wordWrap);
    if (options.leading) fields.emplace_back("leading", static_cast<Float>(*options.leading));
    return fromDynamic(fields);
}

platform::TextFormat StyleType::fromDynamic(const Fields& fields) {
    const std::vector<std::string>& known = platform::TextFormat::propertyNames();
    // Every name is checked before any is copied, so a bad record builds nothing.
    for (const auto& [name, value] : fields)
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw platform::Error("\"" + name + "\" is not a TextFormat property");
    // Properties are set in list order, so a name given twice keeps its last value.
    platform::TextFormat format;
    for (const auto& [name, value] : fields) format.setProperty(name, value);
    return format;
}

// When the registry gives back no font, the id itself is used as the font name.
std::string Text::fontName(const std::string& id) {
    if (auto font = platform::Assets::getFont(id, true)) return font->fontName;
    // The registry has said why; the field then falls back to a registered font, so the text still
    // shows rather than the program stopping over a missing font.
    return id;
}

// Each missing default is written into the caller's record before it is read, so the constructor
// and the caller see the same values. The format is made white whatever the colour, because the
// colour is applied later as a tint.
Text::Setup Text::prepare(const std::string& text, Int width, Int height, TextOptions& options) {
    if (!options.font) options.font = QVL::defaultFont;
    if (!options.size) options.size = 16;
    if (!options.align) options.align = "left";
    if (!options.color) options.color = kWhite;
    if (!options.resizable) options.resizable = true;
    if (!options.wordWrap) options.wordWrap = false;
    if (!options.leading) options.leading = 0;

    Setup s;
    s.format = platform::TextFormat(fontName(*options.font), static_cast<Float>(*options.size), kWhite);
    s.format.align = *options.align;
    s.format.leading = static_cast<Float>(*options.leading);

    s.field = std::make_shared<platform::TextField>();
    s.field->set_wordWrap(*options.wordWrap);
    s.field->set_defaultTextFormat(s.format);
    s.field->set_text(text);
    s.field->selectable = false;

    // A zero width or height takes the measured size plus the margin: text measuring 80 x 18 in a
    // 0 x 0 request asks for about 84 x 22, converted by platform::toInt.
    s.width = width != 0 ? width : platform::toInt(s.field->get_textWidth() + kMargin);
    s.height = height != 0 ? height : platform::toInt(s.field->get_textHeight() + kMargin);
    if (s.width < 0 || s.height < 0)
        throw platform::Error("Cannot make a text box of " + std::to_string(s.width) + " x " +
                              std::to_string(s.height) + ": sizes cannot be negative");
    auto bitmap = QVL::createBitmap(s.width, s.height, true);
    s.preset.blit = true;
    s.preset.source = bitmap;
    s.preset.sourceRect = std::make_shared<platform::Rectangle>(bitmap->get_rect());
    // Only the hardware path gets a texture region here; updateTextBuffer replaces it only when it
    // makes a new source with blitting off.
    if (QVL::get_renderMode() == RenderMode::HARDWARE) s.preset.region = regionOf(bitmap);
    return s;
}

// A null pointer is replaced by a new default record stored back into the parameter, which keeps
// that record alive through the delegation.
Text::Text(const std::string& text, Float x, Float y, Int width, Int height, std::shared_ptr<TextOptions> options)
    : Text(text, x, y, width, height, options ? *options : *(options = std::make_shared<TextOptions>())) {}

// The record is filled in place by prepare, before the body reads it.
Text::Text(const std::string& text, Float x, Float y, Int width, Int height, TextOptions& options)
    : Text(prepare(text, width, height, options), x, y, options) {}

Text::Text(Setup&& setup, Float x, Float y, const TextOptions& options)
    : Image(setup.preset),
      _width(setup.width),
      _height(setup.height),
      _text(setup.field->get_text()),
      _field(std::move(setup.field)),
      _format(std::move(setup.format)) {
    // resizable is set before the first layout so that layout can grow the box, and the preset's
    // blit is replaced by the render mode's choice.
    resizable = *options.resizable;
    blit = QVL::get_renderMode() == RenderMode::BUFFER;
    updateTextBuffer();
    // size starts at 0, so any nonzero size passes set_size's equality check and lays the text out
    // again at that size.
    set_size(*options.size);
    set_color(*options.color);
    this->x = x;
    this->y = y;
}

// In plain mode the style is only stored, ready for when rich text is set.
void Text::addStyle(const std::string& tagName, const platform::TextFormat& params) {
    _styles[tagName] = params;
    if (_richText) updateTextBuffer();
}

// The base format is applied over the whole field first, so untagged text and spans with no
// registered style keep the base look. Span ends are clamped to the Int range before the cast; a
// span at 40 of length 5 styles [40, 45).
void Text::matchStyles() {
    _field->set_text(RichTextMarkup::stripOnce(*_richText));
    _field->setTextFormat(_format);
    std::vector<RichTextMarkup::Span> spans;
    _text = RichTextMarkup::reduce(*_richText, spans);
    // Positions count in the reduced text while the field shows the text of one reading: the two
    // differ only where spans nest, and there the styles fall where the reductions left them.
    constexpr std::size_t last = static_cast<std::size_t>(std::numeric_limits<Int>::max());
    for (const auto& span : spans)
        if (auto style = _styles.find(span.tag); style != _styles.end())
            _field->setTextFormat(style->second, static_cast<Int>(std::min(span.position, last)),
                                  static_cast<Int>(std::min(span.position + span.length, last)));
}

// Rich text carries _color in its format, while plain text is laid out white for the tint.
void Text::updateTextBuffer() {
    if (_richText) {
        _format.color = _color;
        matchStyles();
    } else {
        _format.color = kWhite;
        _field->setTextFormat(_format);
    }
    // The text is measured at the box width first so wrapped lines break inside the box, then the
    // field is narrowed to that width to measure the height.
    _field->set_width(_width);
    textWidth = measure(_field->get_textWidth());
    _field->set_width(textWidth);
    textHeight = measure(_field->get_textHeight());
    _field->set_height(textHeight);
    // The box only grows: a 100 x 20 box holding text measuring 150 x 18 becomes 154 x 22.
    if (resizable && (textWidth > _width || textHeight > _height)) {
        _width = std::max(_width, textWidth);
        _height = std::max(_height, textHeight);
    }
    // The source is replaced only when the box outgrows it, and the new one keeps the larger size
    // on each axis; otherwise the source is filled with 0 and reused. A new source needs a new
    // buffer and, off the blit path, a new region, with the old region destroyed first.
    if (_width > _source->get_width() || _height > _source->get_height()) {
        _source =
            QVL::createBitmap(std::max(_width, _source->get_width()), std::max(_height, _source->get_height()), true);
        _sourceRect = std::make_shared<platform::Rectangle>(_source->get_rect());
        createBuffer();
        if (!blit) {
            if (_region) _region->destroy();
            _region = regionOf(_source);
        }
    } else {
        _source->fillRect(*_sourceRect, 0);
    }
    // The field is sized to the whole box, not just the measured text, before it draws into the
    // source.
    _field->set_width(_width);
    _field->set_height(_height);
    _field->drawInto(*_source);
    updateBuffer();
}

// Unchanged plain text returns at once. In rich mode the call always proceeds, and its redraw goes
// through updateColorTransform, which lays out again only when the colour has changed.
std::string Text::set_text(const std::string& value) {
    if (value == _text && !_richText) return value;
    _text = value;
    _field->set_text(value);
    if (_richText)
        updateColorTransform();
    else
        updateTextBuffer();
    return value;
}

// An empty rich text also clears the plain text and the field. None leaves rich mode with _text
// holding the last reduced words.
std::optional<std::string> Text::set_richText(const std::optional<std::string>& value) {
    if (value == _richText) return value;
    const bool wasPlain = !_richText;
    _richText = value;
    if (value && value->empty()) {
        _text.clear();
        _field->set_text("");
    }
    // On entering rich mode the format is whitened and the colour multipliers reset to 1, so the
    // image tint stops colouring and only alpha remains.
    if (wasPlain && value) {
        _format.color = kWhite;
        _red = _green = _blue = 1;
        updateRichTint();
    }
    // Always laid out: on entering rich mode the tint alone would leave the plain text showing
    // whenever the colour did not change.
    updateTextBuffer();
    return value;
}

// font holds the platform name, so the early return fires only when the given value equals that
// name.
std::string Text::set_font(const std::string& value) {
    if (font && value == *font) return value;
    const std::string name = fontName(value);
    font = name;
    _format.font = name;
    updateTextBuffer();
    return name;
}

// As in the other setters here, an unchanged value returns before the relayout.
Int Text::set_size(Int value) {
    if (value == size) return value;
    size = value;
    _format.size = static_cast<Float>(value);
    updateTextBuffer();
    return value;
}

std::string Text::set_align(const std::string& value) {
    if (align && value == *align) return value;
    align = value;
    _format.align = value;
    updateTextBuffer();
    return value;
}

Int Text::set_leading(Int value) {
    if (value == leading) return value;
    leading = value;
    _format.leading = static_cast<Float>(value);
    updateTextBuffer();
    return value;
}

bool Text::set_wordWrap(bool value) {
    if (value == wordWrap) return value;
    wordWrap = value;
    _field->set_wordWrap(value);
    updateTextBuffer();
    return value;
}

void Text::destroy() {
    if (_region) _region->destroy();
}

// Rich colour lives in the format, so a colour change needs a full relayout, while an alpha-only
// change just refreshes the buffer.
void Text::updateColorTransform() {
    if (!_richText) {
        Image::updateColorTransform();
        return;
    }
    updateRichTint();
    if (_format.color && *_format.color == _color)
        updateBuffer();
    else
        updateTextBuffer();
}

// _tint points into the stored _colorTransform, which is reset each time so that only its alpha
// multiplier is set; at full alpha there is no tint.
void Text::updateRichTint() {
    if (_alpha == 1) {
        _tint = nullptr;
    } else {
        if (!_colorTransform) _colorTransform.emplace();
        _tint = &*_colorTransform;
        *_tint = platform::ColorTransform();
        _tint->alphaMultiplier = _alpha;
    }
}

platform::TextValue Text::getOwnProperty(const std::string& name) {
    if (name == "text") return get_text();
    if (name == "richText") return get_richText();
    if (name == "font") return font ? platform::TextValue(*font) : platform::TextValue();
    if (name == "align") return align ? platform::TextValue(*align) : platform::TextValue();
    if (name == "wordWrap") return wordWrap;
    if (name == "resizable") return resizable;
    if (auto number = getField(name, Access::Property)) return *number;
    return {};
}

// A value of the wrong kind for a named property falls to the numeric path, which fails unless the
// value is a Float the field tables accept. Setting resizable does not redraw.
bool Text::setOwnProperty(const std::string& name, const platform::TextValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    const auto* flag = std::get_if<bool>(&value);
    const auto* number = std::get_if<Float>(&value);
    if (name == "text" && text) {
        set_text(*text);
    } else if (name == "richText" && (text || std::holds_alternative<std::monostate>(value))) {
        set_richText(text ? std::optional<std::string>(*text) : std::nullopt);
    } else if (name == "font" && text) {
        set_font(*text);
    } else if (name == "align" && text) {
        set_align(*text);
    } else if (name == "wordWrap" && flag) {
        set_wordWrap(*flag);
    } else if (name == "resizable" && flag) {
        resizable = *flag;
    } else {
        return number && setField(name, *number, Access::Property);
    }
    return true;
}

// The format is asked only for names TextFormat lists, so an unknown name answers monostate.
platform::TextValue Text::getTextProperty(const std::string& name) {
    platform::TextValue value = getOwnProperty(name);
    if (!std::holds_alternative<std::monostate>(value)) return value;
    if (auto fieldValue = _field->getProperty(name); fieldValue && !std::holds_alternative<std::monostate>(*fieldValue))
        return *fieldValue;
    const auto& names = platform::TextFormat::propertyNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return {};
    return _format.getProperty(name);
}

// The field and the format reject a property by throwing platform::Error and are tried in that
// order; only a change to one of them triggers the redraw here.
bool Text::setTextProperty(const std::string& name, const platform::TextValue& value) {
    if (setOwnProperty(name, value)) return true;
    try {
        _field->setProperty(name, value);
    } catch (const platform::Error&) {
        try {
            _format.setProperty(name, value);
        } catch (const platform::Error&) {
            return false;
        }
    }
    updateTextBuffer();
    return true;
}

// Built once, on first use. size and leading each register two accessor pairs: one setter goes
// through set_size or set_leading and redraws, while the other writes the member alone. The raw
// fields do not redraw when written.
const PropertyTable<Text>& Text::properties() {
    static const PropertyTable<Text> table = [] {
        PropertyTable<Text> t;
        t.property(
            "size", [](Text& o) { return static_cast<Float>(o.size); },
            [](Text& o, Float v) { o.set_size(platform::toInt(v)); },
            [](Text& o) { return static_cast<Float>(o.size); }, [](Text& o, Float v) { o.size = platform::toInt(v); });
        t.property(
            "leading", [](Text& o) { return static_cast<Float>(o.leading); },
            [](Text& o, Float v) { o.set_leading(platform::toInt(v)); },
            [](Text& o) { return static_cast<Float>(o.leading); },
            [](Text& o, Float v) { o.leading = platform::toInt(v); });
        t.field("textWidth", &Text::textWidth);
        t.field("textHeight", &Text::textHeight);
        t.field("_width", &Text::_width);
        t.field("_height", &Text::_height);
        return t;
    }();
    return table;
}

// Text's table is tried first, so its names shadow Image's.
std::optional<Float> Text::getField(std::string_view name, Access access) {
    if (auto v = properties().get(*this, name, access)) return v;
    return Image::getField(name, access);
}

bool Text::setField(std::string_view name, Float value, Access access) {
    return properties().set(*this, name, value, access) || Image::setField(name, value, access);
}

}  // namespace com::quorvel::graphics
