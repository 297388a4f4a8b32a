/*
 * Gives TextFormat access by property name and a way to overlay one format on another. A static
 * table pairs each property name with a getter and a setter, both built by the field template from
 * a pointer to member. find scans that table, getProperty and setProperty dispatch through it, and
 * propertyNames copies its names once. Int fields travel through TextValue as Float and come back
 * through toInt when set.
 */
#include "platform/media/TextFormat.hpp"

#include <functional>

#include "platform/core/Error.hpp"

namespace platform {

// Fields that are not parameters (margins, indent, letterSpacing, kerning) are left as empty
// optionals, that is, unset.
TextFormat::TextFormat(std::optional<std::string> font_, std::optional<Float> size_, std::optional<Int> color_,
                       std::optional<bool> bold_, std::optional<bool> italic_, std::optional<bool> underline_,
                       std::optional<std::string> align_, std::optional<Float> leading_)
    : font(std::move(font_)),
      size(size_),
      color(color_),
      bold(bold_),
      italic(italic_),
      underline(underline_),
      align(std::move(align_)),
      leading(leading_) {}

namespace {
// One entry per field: how to read it and write it as a TextValue.
struct Field {
    // Answers std::monostate when the field is unset.
    std::function<TextValue(const TextFormat&)> get;
    // The name argument is used only to word the error for a value of the wrong kind.
    std::function<void(TextFormat&, const TextValue&, const std::string&)> set;
};

// Shared by every setter, so each property reports a wrong kind in the same words.
[[noreturn]] void wrongFormatKind(const std::string& name) {
    throw Error("The value given for the TextFormat property \"" + name + "\" has the wrong type");
}

// Captures the member pointer in both lambdas, so one template serves every optional field of the
// struct.
template <class T>
Field field(std::optional<T> TextFormat::*member) {
    return {[member](const TextFormat& f) -> TextValue {
                const auto& v = f.*member;
                if (!v) return std::monostate{};
                // TextValue has no integer alternative, so an Int field reads as a Float; color
                // 0xFF0000 reads as 16711680.0.
                if constexpr (std::is_same_v<T, Int>)
                    return static_cast<Float>(*v);
                else
                    return *v;
            },
            [member](TextFormat& f, const TextValue& value, const std::string& name) {
                // A monostate value unsets a field of any type before its kind is checked.
                if (std::holds_alternative<std::monostate>(value)) {
                    (f.*member).reset();
                } else if constexpr (std::is_same_v<T, Int>) {
                    // Int fields accept only a Float, which toInt converts back; a bool or a
                    // string throws.
                    if (auto* n = std::get_if<Float>(&value))
                        f.*member = toInt(*n);
                    else
                        wrongFormatKind(name);
                } else if (auto* v = std::get_if<T>(&value)) {
                    // The alternative must match the field exactly. bold takes only a bool, size
                    // only a Float, and a string given for size throws.
                    f.*member = *v;
                } else {
                    wrongFormatKind(name);
                }
            }};
}

// The table's order sets the order of propertyNames. The function-local static is built once, on
// first use.
const std::vector<std::pair<std::string, Field>>& fields() {
    static const std::vector<std::pair<std::string, Field>> table = {
        {"font", field(&TextFormat::font)},
        {"size", field(&TextFormat::size)},
        {"color", field(&TextFormat::color)},
        {"bold", field(&TextFormat::bold)},
        {"italic", field(&TextFormat::italic)},
        {"underline", field(&TextFormat::underline)},
        {"align", field(&TextFormat::align)},
        {"leading", field(&TextFormat::leading)},
        {"leftMargin", field(&TextFormat::leftMargin)},
        {"rightMargin", field(&TextFormat::rightMargin)},
        {"indent", field(&TextFormat::indent)},
        {"letterSpacing", field(&TextFormat::letterSpacing)},
        {"kerning", field(&TextFormat::kerning)},
    };
    return table;
}

// A linear scan, so getProperty and setProperty throw the same error for an unknown name.
const Field& find(const std::string& name) {
    for (const auto& [n, f] : fields())
        if (n == name) return f;
    throw Error("\"" + name + "\" is not a TextFormat property");
}
}  // namespace

const std::vector<std::string>& TextFormat::propertyNames() {
    // Copied from the table once and kept for the program's life, so the reference handed out
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [n, f] : fields()) out.push_back(n);
        return out;
    }();
    return names;
}

TextValue TextFormat::getProperty(const std::string& name) const { return find(name).get(*this); }

void TextFormat::setProperty(const std::string& name, const TextValue& value) { find(name).set(*this, value, name); }

// Only the presence of other's value counts, never its content. other.bold = false replaces bold =
// true, while an unset other.bold keeps true.
void TextFormat::merge(const TextFormat& other) {
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs) mine = theirs;
    };
    take(font, other.font);
    take(size, other.size);
    take(color, other.color);
    take(bold, other.bold);
    take(italic, other.italic);
    take(underline, other.underline);
    take(align, other.align);
    take(leading, other.leading);
    take(leftMargin, other.leftMargin);
    take(rightMargin, other.rightMargin);
    take(indent, other.indent);
    take(letterSpacing, other.letterSpacing);
    take(kerning, other.kerning);
}

}  // namespace platform
