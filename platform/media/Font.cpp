/*
 * Checks font data and font files before they are used, reads the family name from font data, and
 * keeps a process-wide registry of registered fonts and their data. Each check first walks the
 * TrueType or OpenType table directory itself, because FreeType quietly accepts tables cut short,
 * and then asks FreeType to open a face. Every FreeType use makes its own library and face in RAII
 * holders, so nothing FreeType owns is shared between calls or threads. The registry's list of
 * fonts and its map of data are read and written only under its mutex, and registerData admits
 * only data in which problemWith finds nothing wrong.
 */
#include "platform/media/Font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/ByteArray.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/media/Resources.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<const ByteArray>> data;
};
// A function-local static is built on first use, whichever static initializer or thread reaches it
// first.
Registry& registry() {
    static Registry instance;
    return instance;
}

// When initialization fails the handle stays null, and every caller checks it before opening a
// face.
struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~FreeTypeLibrary() {
        if (handle) FT_Done_FreeType(handle);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// Each caller declares its face after its library, so the face is destroyed first and FT_Done_Face
// runs before FT_Done_FreeType.
struct FreeTypeFace {
    FT_Face handle = nullptr;
    ~FreeTypeFace() {
        if (handle) FT_Done_Face(handle);
    }
};

// Reads the bytes most significant first: 00 01 00 00 with bytes 4 gives 0x00010000.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// The longest table directory a TrueType or OpenType file can have: its header and 65535 entries.
constexpr std::size_t maxDirectoryBytes = 12 + 16 * std::size_t{65535};

// FreeType forgives a table that the end of the file cuts short (it drops or shortens it), so a
// truncated font opens and then loses its glyphs one by one; its table directory tells.
std::optional<std::string> directoryProblem(const unsigned char* head, std::size_t available, std::uint64_t total) {
    // Data too short to hold the 12-byte header, or data with any other leading tag, is left for
    // FreeType to judge.
    if (available < 12) return std::nullopt;
    const std::uint32_t version = bigEndian(head, 4);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        return std::nullopt;
    // The table count is the 16-bit field at byte 4, so at most 65535 entries are walked.
    const std::uint32_t tables = bigEndian(head + 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * std::size_t{i};
        if (entry + 16 > available) return "the file is cut short: its table directory ends past the end of the file";
        // The offset is at entry byte 8 and the length at byte 12, and they are summed in 64 bits,
        // so 0xFFFFFFF0 plus 0x20 gives 0x100000010 instead of wrapping. An offset of 1000 with a
        // length of 500 in a 1200-byte file ends at 1500 and is reported.
        const std::uint64_t end = std::uint64_t{bigEndian(head + entry + 8, 4)} + bigEndian(head + entry + 12, 4);
        if (end > total) {
            // Non-printable tag bytes become '?' so the trace line stays readable.
            std::string tag(reinterpret_cast<const char*>(head + entry), 4);
            std::replace_if(
                tag.begin(), tag.end(), [](char c) { return !std::isprint(static_cast<unsigned char>(c)); }, '?');
            return "the file is cut short: its \"" + tag + "\" table ends at byte " + std::to_string(end) +
                   ", past its " + std::to_string(total) + " bytes";
        }
    }
    return std::nullopt;
}

std::string freeTypeReason(FT_Error error) {
    if (error == FT_Err_Unknown_File_Format) return "it is not a font file";
    const char* text = FT_Error_String(error);
    return "it is not a font file FreeType can read (" + (text ? std::string(text) : "error " + std::to_string(error)) +
           ")";
}

std::optional<std::string> faceProblem(FT_Error error, FT_Face face) {
    // The error is tested first, so face is never dereferenced after a failed open.
    if (error != 0) return freeTypeReason(error);
    if (face->num_glyphs <= 0) return "it holds no glyphs";
    return std::nullopt;
}
}  // namespace

Font::Font(const std::string& filename, std::optional<Style> style, std::optional<Type> type)
    : fontName(filename), _fontPath(filename), fontStyle(style), fontType(type) {}

// fontName and _data change only when both the resource and its family name are found; otherwise
// the font keeps the name it was constructed with.
void Font::loadResource(std::string_view resourceName) {
    auto bytes = Resources::getBytes(resourceName);
    if (!bytes) {
        TRACE("Could not load the font resource \"" + std::string(resourceName) + "\": it is not in the program");
        return;
    }
    auto name = familyName(*bytes);
    if (!name) {
        TRACE("Could not load the font resource \"" + std::string(resourceName) + "\": it is not a font");
        return;
    }
    fontName = *name;
    _data = std::move(bytes);
}

std::optional<std::string> Font::familyName(const ByteArray& data) {
    // One FreeType library per call: a library must not be shared between threads.
    FreeTypeLibrary library;
    // Empty data answers none before FreeType is asked to read it.
    if (!library.handle || data.get_length() == 0) return std::nullopt;
    FreeTypeFace face;
    // FreeType reads the caller's buffer in place, and the face is closed before this call
    // returns, so the data only has to live for the call.
    if (FT_New_Memory_Face(library.handle, data.data(), static_cast<FT_Long>(data.get_length()), 0, &face.handle) != 0)
        return std::nullopt;
    // A face can open without a family name, and that counts as no name.
    if (!face.handle->family_name) return std::nullopt;
    return std::string(face.handle->family_name);
}

std::optional<std::string> Font::problemWith(const ByteArray& data) {
    if (data.get_length() == 0) return "the data is empty";
    // All of the data is in memory, so the bytes available and the total size are the same.
    if (auto problem = directoryProblem(data.data(), data.get_length(), data.get_length())) return problem;
    FreeTypeLibrary library;
    if (!library.handle) return "FreeType could not start";
    FreeTypeFace face;
    FT_Error error =
        FT_New_Memory_Face(library.handle, data.data(), static_cast<FT_Long>(data.get_length()), 0, &face.handle);
    return faceProblem(error, face.handle);
}

std::optional<std::string> Font::problemWithFile(const std::string& path) {
    std::error_code error;
    // The error_code overloads report failure through error instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return "the file is missing or cannot be read";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return "the file is missing or cannot be read";
    if (size == 0) return "the file is empty";
    std::ifstream in(path, std::ios::binary);
    // Only the first bytes are read, up to the largest possible directory, while the real file
    // size is passed as the total so that tables ending past the end of the file are still caught.
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxDirectoryBytes)));
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (!in) return "the file is missing or cannot be read";
    if (auto problem = directoryProblem(head.data(), head.size(), size)) return problem;
    FreeTypeLibrary library;
    if (!library.handle) return "FreeType could not start";
    FreeTypeFace face;
    FT_Error opened = FT_New_Face(library.handle, path.c_str(), 0, &face.handle);
    return faceProblem(opened, face.handle);
}

// Null data is dropped without a trace. Validation runs outside the lock, and valid data replaces
// anything already stored under that name.
void Font::registerData(const std::string& name, std::shared_ptr<const ByteArray> data) {
    if (!data) return;
    if (auto problem = problemWith(*data)) {
        TRACE("Could not register the font \"" + name + "\": " + *problem);
        return;
    }
    std::lock_guard lock(registry().mutex);
    registry().data[name] = std::move(data);
}

void Font::addRegistered(std::shared_ptr<Font> font) {
    std::lock_guard lock(registry().mutex);
    // A font is appended even when it was registered before, so duplicates stay in the list.
    registry().fonts.push_back(std::move(font));
}

std::vector<std::shared_ptr<Font>> Font::enumerateFonts() {
    std::lock_guard lock(registry().mutex);
    // A copy is returned under the lock, so callers can iterate it while other threads register
    // fonts.
    return registry().fonts;
}

std::shared_ptr<const ByteArray> Font::registeredData(const std::string& name) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().data.find(name);
    return it == registry().data.end() ? nullptr : it->second;
}

void Font::resetStatics() {
    std::lock_guard lock(registry().mutex);
    registry().fonts.clear();
    registry().data.clear();
}

}  // namespace platform

namespace {
// Hands resetStatics to StaticReset under REGISTRIES when this file's statics are initialized.
platform::StaticReset::Registrar fontResetRegistration(platform::StaticReset::REGISTRIES,
                                                       &platform::Font::resetStatics);
}  // namespace
