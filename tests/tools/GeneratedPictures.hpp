#pragma once
// What the tests of the picture generators share: running a generator as the build runs it, and
// comparing the pictures a fresh run draws with the committed ones.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace generatedpictures {

struct Outcome {
    int status;  // its exit code; -1 when it did not exit (killed, not started, or past the patience)
    std::string errors;
};

// Runs the program with the arguments, taken as they are (no shell words), capturing its standard
// error (harness::runCommand).
Outcome run(const std::vector<std::string>& command);

// The regular files under dir, relative to it, with '/' between folders.
std::set<std::string> filesUnder(const std::filesystem::path& dir);

// A test failure naming the committed picture and the build target that draws it, unless the fresh
// one is the same picture: the same bytes or, in another encoding (another zlib, say), the same
// pixels.
void expectSamePicture(const std::filesystem::path& fresh, const std::filesystem::path& committed,
                       const std::string& target);

}  // namespace generatedpictures
