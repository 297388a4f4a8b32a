/*
 * Collects every declared class name in a list that is built on its first call, so static
 * initialisers in any file can register.
 */
#include "engine/ClassName.hpp"

namespace com::quorvel {

namespace {
std::vector<std::string>& registry() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

bool ClassRegistry::add(const char* dottedName) {
    // Duplicates are appended too, which is what lets a test find two classes sharing a name.
    registry().emplace_back(dottedName);
    return true;
}

const std::vector<std::string>& ClassRegistry::names() { return registry(); }

}  // namespace com::quorvel
