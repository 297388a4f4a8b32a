// Writes the asset manifest of a run-time assets folder: one record (id, path, type) per file,
// the id and the path both being the file's path relative to the folder, in the text
// serialization format the program reads (texts URL-encoded, repeated texts as references).
//
//   make_manifest <assets-dir>            writes <assets-dir>/manifest
//   make_manifest --check <assets-dir>    exits 1 when <assets-dir>/manifest is not up to date
//   make_manifest --print <assets-dir>    prints the manifest on standard output
//
// The kind comes from the file's extension (ENDINGS below); anything else is BINARY. Hidden files
// and the manifest itself are left out. The kinds' names are the program's own (AssetType.hpp).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/AssetType.hpp"

namespace fs = std::filesystem;

namespace {

using platform::AssetType;

// The file endings that give each kind, one row per kind in the enum's order: a new kind stops the
// build until it has its row, empty when no ending gives it.
struct Endings {
    AssetType kind;
    std::array<std::string_view, 4> endings;
};
constexpr std::array<Endings, platform::ASSET_TYPE_COUNT> ENDINGS{{
    {AssetType::BINARY, {}},
    {AssetType::FONT, {".ttf", ".otf"}},
    {AssetType::IMAGE, {".png", ".jpg", ".jpeg"}},
    {AssetType::MOVIE_CLIP, {}},
    {AssetType::MUSIC, {}},
    {AssetType::SOUND, {".mp3", ".ogg", ".wav"}},
    {AssetType::TEMPLATE, {}},
    {AssetType::TEXT, {".txt", ".xml", ".json", ".csv"}},
}};
constexpr bool endingsFollowTheEnum() {
    for (std::size_t i = 0; i < ENDINGS.size(); ++i)
        if (static_cast<std::size_t>(ENDINGS[i].kind) != i) return false;
    return true;
}
static_assert(endingsFollowTheEnum(), "ENDINGS needs one row per AssetType, in the enum's order");

AssetType kindOf(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Endings& row : ENDINGS)
        for (std::string_view ending : row.endings)
            if (!ending.empty() && ext == ending) return row.kind;
    return AssetType::BINARY;
}

std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class Writer {
public:
    void text(const std::string& value) {
        auto it = _seen.find(value);
        if (it != _seen.end()) {
            _out += "R" + std::to_string(it->second);
            return;
        }
        _seen.emplace(value, _seen.size());
        std::string encoded = urlEncode(value);
        _out += "y" + std::to_string(encoded.size()) + ":" + encoded;
    }
    void raw(const char* token) { _out += token; }
    const std::string& result() const { return _out; }

private:
    std::string _out;
    std::map<std::string, std::size_t> _seen;
};

bool hidden(const fs::path& relative) {
    for (const auto& part : relative)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

std::string manifestOf(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        fs::path relative = fs::relative(entry.path(), dir);
        if (relative == "manifest" || hidden(relative)) continue;
        files.push_back(relative.generic_string());
    }
    std::sort(files.begin(), files.end());
    Writer writer;
    writer.raw("a");
    for (const auto& file : files) {
        writer.raw("o");
        writer.text("id");
        writer.text(file);
        writer.text("path");
        writer.text(file);
        writer.text("type");
        writer.text(std::string(platform::AssetTypes::name(kindOf(file))));
        writer.raw("g");
    }
    writer.raw("h");
    return writer.result();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc == 3 ? argv[1] : "";
    if (!(argc == 2 || (argc == 3 && (mode == "--check" || mode == "--print")))) {
        std::fprintf(stderr, "usage: make_manifest [--check | --print] <assets-dir>\n");
        return 2;
    }
    fs::path dir = argv[argc - 1];
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        std::fprintf(stderr, "make_manifest: %s is not a directory\n", dir.c_str());
        return 2;
    }
    std::string manifest = manifestOf(dir);
    fs::path file = dir / "manifest";
    if (mode == "--print") {
        std::fwrite(manifest.data(), 1, manifest.size(), stdout);
        return 0;
    }
    if (mode == "--check") {
        std::ifstream in(file, std::ios::binary);
        std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (current == manifest) return 0;
        std::fprintf(
            stderr,
            "make_manifest: %s is out of date; regenerate it with `cmake --build <build-dir> --target manifest`\n",
            file.c_str());
        return 1;
    }
    std::ofstream out(file, std::ios::binary);
    out << manifest;
    if (!out) {
        std::fprintf(stderr, "make_manifest: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}
