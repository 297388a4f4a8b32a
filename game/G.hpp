#pragma once
// The game's globals: the design-space scale (the game is laid out 1920 units wide), the length
// unit, the round counter, the ideas the player carries from round to round and the table of pun
// slogans that the speech bubbles show. Static only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Idea.hpp"
#include "platform/core/Array.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Text;
}

class G {
public:
    G() = delete;

    // floor(ratio × 56): one grid cell in screen pixels.
    static inline Int sizeBrick = 0;
    static inline std::shared_ptr<Ideas> tabPlayerIdeas;
    // Screen width / 1920.
    static inline Float ratio = 0;
    static inline Int nbVisages = 10;
    static inline Int nbDecos = 6;
    // The slogans, one group per idea type; fixed at program start.
    static const std::vector<std::vector<std::string>> textesIdeas;
    // Rounds ended so far in this game.
    static inline Int tour = 0;
    // Per idea type, the slogan this round shows.
    static inline platform::Array<Int> phraseParTour;

    // Game-wide set-up, once per process.
    static void init();
    // Slogan number index of group type; none past the end of the group (or for an unknown type).
    static std::optional<std::string> getIdea(Int type, Int index);
    // Draws this round's slogan of each type, one draw per type in type order.
    static void changePhrases();
    // A text drawable in the game's font, "font/Serif-Regular.ttf", every other option at its default.
    static std::shared_ptr<com::quorvel::graphics::Text> newText(const std::string& text);
    // What a new game from the title starts from: round 0 and the neutral idea alone.
    static void newGame();

    static void resetStatics();
};
