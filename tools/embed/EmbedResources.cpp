// Builds the engine's embedded assets into the program from the one list of them,
// app/embedded/list.txt: writes the resource table, a C++ source file of bytes (so the executable
// carries the assets and reads nothing from disk for them), and the list of asset classes that app/
// expands into its classes and registrations.
//
//   embed_resources <list> <table.cpp> <classes.inc> <depfile>
//
// Each line of the list is a kind, by the program's name of it (AssetType.hpp), that can be
// embedded (FONT or IMAGE: those resourcePrefix below gives a prefix), and a file relative to the
// list's folder, which is also the asset's id (letters, digits and "_-./", never climbing out of
// the folder); blank lines and lines starting with '#' are skipped. The id gives every name the
// program knows the asset by: its class "__ASSET__" + the id with each character but letters and
// digits made '_' ("__ASSET__graphics_debug_console_play_png"), its C++ class "ASSET_" + the same,
// and its resource "__ASSET__:bitmap_" + the class (an image) or "FONT_" + the class (a font).
//
// The table holds one entry per asset, in the list's order: a 32-bit little-endian name length,
// the name, a 32-bit little-endian data length and the file's bytes; eight zero bytes end it. The
// classes file holds one line per asset for its includers to define,
//   TESSALINES_EMBEDDED_IMAGE(cppName, "className", "resourceName", "id")
// or TESSALINES_EMBEDDED_FONT with the same arguments. The depfile names the list and every file,
// so the build runs this again when one changes. The table and the classes are rewritten only when
// their text changes, so an unchanged table compiles once.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/AssetType.hpp"

namespace fs = std::filesystem;

namespace {

using platform::AssetType;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Asset {
    std::string kind;
    std::string id;
    std::string cppName;
    std::string className;
    std::string resourceName;
};

// The prefix of the resource name of an asset of the kind, or null for a kind the program cannot
// build from its resources. A new kind stops the build here until it is decided.
const char* resourcePrefix(AssetType kind) {
    switch (kind) {
        case AssetType::IMAGE:
            return "__ASSET__:bitmap_";
        case AssetType::FONT:
            return "FONT_";
        case AssetType::BINARY:
        case AssetType::MOVIE_CLIP:
        case AssetType::MUSIC:
        case AssetType::SOUND:
        case AssetType::TEMPLATE:
        case AssetType::TEXT:
        case AssetType::COUNT:
            return nullptr;
    }
    return nullptr;
}

// The kind that name stands for when assets of it can be embedded.
std::optional<AssetType> embeddable(const std::string& name) {
    const std::optional<AssetType> kind = platform::AssetTypes::fromName(name);
    if (kind && resourcePrefix(*kind)) return kind;
    return std::nullopt;
}

// "FONT or IMAGE", for the list's errors.
std::string embeddableNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : platform::AssetTypes::table)
        if (resourcePrefix(entry.value)) names.push_back(entry.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

Asset named(AssetType kind, std::string id) {
    std::string mangled;
    for (char c : id) mangled += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    Asset asset{
        std::string(platform::AssetTypes::name(kind)), std::move(id), "ASSET_" + mangled, "__ASSET__" + mangled, {}};
    asset.resourceName = resourcePrefix(kind) + asset.className;
    return asset;
}

// Why id cannot name an asset, or nothing: it is written into C++ string literals and read as a
// file under the list's folder.
std::string problemWithId(const std::string& id) {
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/')
            return "holds a character other than letters, digits and \"_-./\"";
    const fs::path path(id);
    if (path.is_absolute()) return "is not relative to the list's folder";
    for (const fs::path& part : path)
        if (part == "..") return "climbs out of the list's folder";
    return {};
}

std::vector<Asset> readList(const fs::path& list) {
    std::ifstream in(list);
    if (!in) throw Failure("cannot read " + list.string());
    std::vector<Asset> assets;
    std::map<std::string, std::string> idOfClass;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string kind, id, extra;
        if (!(words >> kind) || kind[0] == '#') continue;
        const std::string where = list.string() + ":" + std::to_string(number) + ": ";
        const std::optional<AssetType> known = embeddable(kind);
        if (!known || !(words >> id) || (words >> extra))
            throw Failure(where + "\"" + line + "\" is not a kind (" + embeddableNames() + ") and a file");
        if (const std::string problem = problemWithId(id); !problem.empty())
            throw Failure(where + "\"" + id + "\" " + problem);
        Asset asset = named(*known, id);
        auto [other, added] = idOfClass.emplace(asset.className, id);
        if (!added) throw Failure(where + "\"" + id + "\" and \"" + other->second + "\" make the same class name");
        assets.push_back(std::move(asset));
    }
    return assets;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) throw Failure("cannot read " + path.string());
    return bytes;
}

void appendLength(std::string& table, std::size_t length) {
    for (int i = 0; i < 4; ++i) table += static_cast<char>(length >> (8 * i));
}

std::string tableSource(const std::vector<Asset>& assets, const fs::path& base) {
    std::string table;
    for (const Asset& asset : assets) {
        const std::string data = readFile(base / asset.id);
        if (data.size() > 0xFFFFFFFFu) throw Failure((base / asset.id).string() + " is too large for the table");
        appendLength(table, asset.resourceName.size());
        table += asset.resourceName;
        appendLength(table, data.size());
        table += data;
    }
    appendLength(table, 0);
    appendLength(table, 0);

    std::ostringstream text;
    text << "// Generated at build time by tools/embed/EmbedResources.cpp from app/embedded/list.txt.\n"
            "// Do not edit: change the files or the list, and the build writes this again.\n"
            "#include \"app/EmbeddedResources.hpp\"\n\n"
            "const std::uint8_t EmbeddedResources::table[] = {";
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i % 24 == 0) text << "\n   ";
        text << ' ' << static_cast<unsigned>(static_cast<std::uint8_t>(table[i])) << ',';
    }
    text << "\n};\n\nconst std::size_t EmbeddedResources::tableSize = sizeof(EmbeddedResources::table);\n";
    return text.str();
}

std::string classesSource(const std::vector<Asset>& assets) {
    std::string text =
        "// Generated at build time by tools/embed/EmbedResources.cpp from app/embedded/list.txt.\n"
        "// Do not edit: change the list, and the build writes this again.\n";
    for (const Asset& asset : assets)
        text += "TESSALINES_EMBEDDED_" + asset.kind + "(" + asset.cppName + ", \"" + asset.className + "\", \"" +
                asset.resourceName + "\", \"" + asset.id + "\")\n";
    return text;
}

// A path as a depfile spells it.
std::string depPath(const fs::path& path) {
    std::string text;
    for (char c : path.string()) {
        if (c == ' ' || c == '#') text += '\\';
        if (c == '$') text += '$';
        text += c;
    }
    return text;
}

void writeIfChanged(const fs::path& path, const std::string& text) {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()) == text) return;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw Failure("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: embed_resources <list> <table.cpp> <classes.inc> <depfile>\n");
        return 2;
    }
    const fs::path list = argv[1], table = argv[2], classes = argv[3], depfile = argv[4];
    try {
        const fs::path base = fs::absolute(list).parent_path();
        const std::vector<Asset> assets = readList(list);
        writeIfChanged(table, tableSource(assets, base));
        writeIfChanged(classes, classesSource(assets));
        std::vector<fs::path> inputs{fs::absolute(list)};
        for (const Asset& asset : assets) inputs.push_back(base / asset.id);
        std::string deps = depPath(table) + " " + depPath(classes) + ":";
        for (const fs::path& input : inputs) deps.append(" ").append(depPath(input));
        writeIfChanged(depfile, deps.append("\n"));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "embed_resources: %s\n", failure.what());
        return 1;
    }
    return 0;
}
