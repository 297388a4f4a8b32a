#include "engine/debug/Console.hpp"

namespace com::quorvel::debug {

Console::Console() = default;

void Console::update() {}

void Console::log(const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ' ';
        text += values[i];
    }
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        _log.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void Console::watch(const std::vector<std::string>& names) { _watch.insert(_watch.end(), names.begin(), names.end()); }

}  // namespace com::quorvel::debug
