#pragma once
// One round: a background, random decorations, thirteen plots along an arc, ten crowd members and
// the player, sorted into depth layers every frame. Twenty-five seconds in, the vote opens: five
// ballot doors appear above the screen, the camera slides up to them and the crowd walks off to
// vote. When the player has voted the room fades out and the next round, or the ending card,
// follows. Rooms (and the tutorial) are built through create<T>(), which runs the overridable init.
#include <memory>
#include <vector>

#include "engine/Scene.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Image;
}
class Door;
class PNJ;
class Player;

class Room : public com::quorvel::Scene {
    QUORVEL_CLASS("Room")
public:
    using Image = com::quorvel::graphics::Image;

    template <class T = Room>
    static std::shared_ptr<T> create() {
        auto room = std::make_shared<T>();
        room->construct();
        return room;
    }

    std::shared_ptr<Image> imgBg;
    // The white square of the fades.
    std::shared_ptr<Image> transition;
    std::shared_ptr<com::quorvel::Entity> etransition;
    std::shared_ptr<Player> ePlayer;
    Int nbDecos = 0;
    std::vector<std::shared_ptr<Image>> tabDecos;
    std::vector<std::shared_ptr<com::quorvel::Entity>> tabEDecos;
    Entities tabEscene;
    std::shared_ptr<Image> _tmp;
    // True while a fade runs; depth sorting waits meanwhile.
    bool isTweening = false;
    std::vector<std::shared_ptr<PNJ>> tabPNJ;
    std::vector<std::shared_ptr<Door>> tabDoors;

    // The room whose init ran last: the one the characters, the effects and the tally refer to.
    static inline std::shared_ptr<Room> currentRoom;

    virtual void changeIsTweening(bool value) { isTweening = value; }
    virtual void finDeGame() {}
    virtual void init();
    // Places a plot image at a design-space point (measured from the background's top edge).
    virtual void addPlot(Int x, Int y);
    virtual void addDeco();
    // Layers by depth: lower on the screen draws in front.
    virtual void depth();
    void update() override;

    // Ends the current round with a fade and counts it.
    static void nextRoom();
    // The ending card when the player fully holds one idea, else a new round.
    static void goNext();
    // Opens the vote of the current room: five doors, camera slide, the crowd off to vote.
    static void timeToVote();

    static void resetStatics() { currentRoom.reset(); }

    // Background, decorations, crowd holders and plots: what every room's init shares.
    void layOut();
    // Adds a door at (x, y) to the room.
    void addDoor(Float x, Float y);
    // What both vote openings share once their doors stand: auras gone, camera up, crowd to vote.
    void openVote();
    // The thirteen plots along the arc, in their order.
    void addPlots();

protected:
    // What the constructor does after the scene exists: init, the opening fade, the player.
    void construct();
};
