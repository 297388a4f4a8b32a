#pragma once
// The debug console overlay. QVL creates the one console when its `console` property is first read;
// the engine updates it every frame while it exists. The game never creates it.
#include <string>
#include <vector>

namespace com::quorvel::debug {

class Console {
public:
    Console();
    // The overlay's per-frame work; the engine calls it after its update, before Input.update.
    void update();
    // Appends one log text: the values joined by one blank, split into lines at "\n".
    void log(const std::vector<std::string>& values);
    // Appends property names to the watch list.
    void watch(const std::vector<std::string>& names);

    const std::vector<std::string>& logLines() const { return _log; }
    const std::vector<std::string>& watchList() const { return _watch; }

private:
    std::vector<std::string> _log;
    std::vector<std::string> _watch;
};

}  // namespace com::quorvel::debug
