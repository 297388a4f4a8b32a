#pragma once
// A font description: the name text fields select it by, the path of its file and, for a font
// read from the executable's resources, its data. The static registry holds the fonts the program
// registered and the data the text engine finds them by. Everything here is safe to call from the
// asset loading worker as well as the main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ByteArray;

class Font {
public:
    enum class Style { REGULAR, BOLD, ITALIC, BOLD_ITALIC };
    enum class Type { DEVICE, EMBEDDED, EMBEDDED_CFF };

    // With a file name, a description of that file: its name and its path are the file name text.
    // With none, an empty description that a subclass fills in.
    explicit Font(const std::string& filename = "", std::optional<Style> style = std::nullopt,
                  std::optional<Type> type = std::nullopt);
    virtual ~Font() = default;

    std::string fontName;
    // The path of the font's file.
    std::string _fontPath;
    std::optional<Style> fontStyle;
    std::optional<Type> fontType;

    // The font's TrueType data when it came from a resource; null for a file description.
    const std::shared_ptr<const ByteArray>& data() const { return _data; }

    // Constructs F with no arguments. When F names a resource (a static `resourceName`), its font
    // data is registered under the instance's fontName for the text engine, once problemWith finds
    // nothing wrong with it (else one trace line says why and the data is left out). The instance joins the
    // list of registered fonts in every case, and is returned.
    template <class F>
    static std::shared_ptr<F> registerFont() {
        auto font = std::make_shared<F>();
        if constexpr (requires { F::resourceName; }) registerData(font->fontName, font->data());
        addRegistered(font);
        return font;
    }
    // The registered fonts, in registration order.
    static std::vector<std::shared_ptr<Font>> enumerateFonts();
    // The font data registered under that font name, or null.
    static std::shared_ptr<const ByteArray> registeredData(const std::string& name);
    // The family name stored in TrueType or OpenType data, or none when the data is no font.
    static std::optional<std::string> familyName(const ByteArray& data);
    // Why the font data, or the font file at path, cannot serve text ("the file is empty", "it is
    // not a font file", "the file is cut short: ..."), or none when FreeType opens it as a face with
    // glyphs and every table its directory lists lies within it. The caller names the font.
    static std::optional<std::string> problemWith(const ByteArray& data);
    static std::optional<std::string> problemWithFile(const std::string& path);
    static void resetStatics();

protected:
    // Reads the font from the named resource of the executable: keeps the data and takes
    // fontName from it. A missing or unreadable resource leaves the font nameless and traces why.
    void loadResource(std::string_view resourceName);

private:
    static void registerData(const std::string& name, std::shared_ptr<const ByteArray> data);
    static void addRegistered(std::shared_ptr<Font> font);
    std::shared_ptr<const ByteArray> _data;
};

}  // namespace platform
