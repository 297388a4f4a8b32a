#pragma once
// A ballot door of the vote: a programme of the nine ideas drawn from what is popular in the room
// (more strictly in later rounds), drawn as a framed wall of tiles on legs. A character that
// touches it stops; the player votes at it.
#include <memory>

#include "engine/Entity.hpp"
#include "game/Idea.hpp"
#include "platform/core/Array.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Graphiclist;
class Image;
class Text;
}  // namespace com::quorvel::graphics

class Door : public com::quorvel::Entity {
    QUORVEL_CLASS("Door")
public:
    using Image = com::quorvel::graphics::Image;

    // Draws its programme and builds itself; the caller places and adds it.
    Door();

    // Value exactly 1 for an idea on the programme, exactly 0 otherwise; the neutral idea always 1.
    Ideas tabIdeas;
    platform::Array<std::shared_ptr<Image>> tabSpritesIdeas;
    Int sizeBrick = 0;
    std::shared_ptr<com::quorvel::graphics::Graphiclist> grList;
    Int _tmpBorders = 0;
    std::shared_ptr<Image> spriteTmp;
    std::shared_ptr<Image> spriteTmp2;
    std::shared_ptr<Image> imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow;
    std::shared_ptr<com::quorvel::graphics::Text> txtBulle;

    void update() override { Entity::update(); }
    void added() override { Entity::added(); }
    virtual void init();
    virtual void generateIdeas();
};
