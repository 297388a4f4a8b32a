#include "platform/core/StaticReset.hpp"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// A function-local list: registrars run during static initialisation, in any order of units.
std::vector<std::pair<int, StaticReset::Function>>& entries() {
    static std::vector<std::pair<int, StaticReset::Function>> list;
    return list;
}

}  // namespace

void StaticReset::add(int rank, Function reset) {
    auto& list = entries();
    if (std::find(list.begin(), list.end(), std::pair{rank, reset}) == list.end()) list.emplace_back(rank, reset);
}

void StaticReset::all() {
    auto list = entries();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : list) entry.second();
}

}  // namespace platform
