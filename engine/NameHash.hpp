#pragma once
// Hash for maps keyed by names (class names, types, entity names) that also finds a key from a
// std::string_view or a C string without building a std::string: use with std::equal_to<>.
#include <functional>
#include <string_view>

namespace com::quorvel {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace com::quorvel
