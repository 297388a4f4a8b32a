#pragma once
// The engine's description as a package: name, licence, tags, contributors, version and what it
// needs. Set at program start and read by nothing in the program; `tags`, `contributors`,
// `install` and `dependencies` can also be read and written by name.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace com::quorvel::utils {

class ModrelInfo {
public:
    ModrelInfo() = delete;

    static inline std::string name = "Quorvel";
    static inline std::string license = "MIT";
    static std::vector<std::string> tags;
    static inline std::string description =
        "A small 2D game engine: scenes of entities on layers, tweens, "
        "collision masks, batched tile drawing and a debug console.";
    static std::vector<std::string> contributors;
    static inline std::string releasenote = "See CHANGELOG.md";
    static const std::string version;
    static inline std::string url = "https://quorvel.example.org";
    static std::map<std::string, std::string> install;
    static std::map<std::string, std::string> dependencies;

    // A value reachable by name: a list of texts or a record of texts.
    using Field = std::variant<std::vector<std::string>, std::map<std::string, std::string>>;
    // The value of "tags", "contributors", "install" or "dependencies"; none for any other name.
    static std::optional<Field> getField(std::string_view name);
    // Writes one of those four; false for any other name or a value of the other shape.
    static bool setField(std::string_view name, Field value);

    static void resetStatics();

private:
    static std::vector<std::string> defaultTags() { return {"desktop", "game", "linux-x86_64", "display"}; }
    static std::vector<std::string> defaultContributors() { return {"qzrt", "brovek"}; }
    static std::map<std::string, std::string> defaultInstall() { return {{"platform-console", ""}}; }
    static std::map<std::string, std::string> defaultDependencies() {
        return {{"platform", ""}, {"platform-native", ""}};
    }
};

}  // namespace com::quorvel::utils
