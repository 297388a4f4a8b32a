// Writes the program's resource table as a C++ source file of bytes, so the executable carries the
// embedded assets and reads nothing from disk for them.
//
//   embed_resources <output.cpp> <base-dir> <name>=<relative-path> ...
//
// The table holds one entry per argument, in the order given: a 32-bit little-endian name length,
// the name, a 32-bit little-endian data length and the file's bytes; eight zero bytes end it. The
// output is rewritten only when its text changes, so an unchanged table compiles once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void appendLength(std::vector<std::uint8_t>& table, std::size_t length) {
    for (int i = 0; i < 4; ++i) table.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: embed_resources <output.cpp> <base-dir> <name>=<relative-path> ...\n");
        return 2;
    }
    std::filesystem::path output = argv[1], base = argv[2];
    std::vector<std::uint8_t> table;
    for (int i = 3; i < argc; ++i) {
        std::string argument = argv[i];
        auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "embed_resources: \"%s\" is not <name>=<relative-path>\n", argv[i]);
            return 2;
        }
        std::string name = argument.substr(0, equals);
        std::vector<std::uint8_t> data;
        if (!readFile(base / argument.substr(equals + 1), data)) {
            std::fprintf(stderr, "embed_resources: cannot read %s\n", (base / argument.substr(equals + 1)).c_str());
            return 1;
        }
        if (data.size() > 0xFFFFFFFFu) {
            std::fprintf(stderr, "embed_resources: %s is too large for the table\n", argv[i]);
            return 1;
        }
        appendLength(table, name.size());
        table.insert(table.end(), name.begin(), name.end());
        appendLength(table, data.size());
        table.insert(table.end(), data.begin(), data.end());
    }
    appendLength(table, 0);
    appendLength(table, 0);

    std::ostringstream text;
    text << "// Generated at build time by tools/embed/EmbedResources.cpp from the files of app/embedded/.\n"
            "// Do not edit: change the files, and the build writes this again.\n"
            "#include \"app/EmbeddedResources.hpp\"\n\n"
            "const std::uint8_t EmbeddedResources::table[] = {";
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i % 24 == 0) text << "\n   ";
        text << ' ' << static_cast<unsigned>(table[i]) << ',';
    }
    text << "\n};\n\nconst std::size_t EmbeddedResources::tableSize = sizeof(EmbeddedResources::table);\n";

    std::string fresh = text.str();
    std::ifstream old(output, std::ios::binary);
    if (old) {
        std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (previous == fresh) return 0;
    }
    std::filesystem::create_directories(output.parent_path());
    std::ofstream out(output, std::ios::binary);
    out << fresh;
    if (!out) {
        std::fprintf(stderr, "embed_resources: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
