#pragma once
// What every character of the crowd and the player share: nine ideas drawn as a 3 × 3 grid of idea
// squares with a face, legs and a speech bubble, a velocity with friction, a waddle, and the
// behaviour state machine (the states below). Never built on its own: Player and PNJ build
// themselves through their create(), which runs init twice.
#include <memory>
#include <string>
#include <vector>

#include "engine/Entity.hpp"
#include "game/Idea.hpp"
#include "platform/core/Array.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Graphiclist;
class Image;
class Spritemap;
class Text;
}  // namespace com::quorvel::graphics

class Door;

class Character : public com::quorvel::Entity {
    QUORVEL_CLASS("Character")
public:
    using Image = com::quorvel::graphics::Image;
    using Spritemap = com::quorvel::graphics::Spritemap;
    using Graphiclist = com::quorvel::graphics::Graphiclist;
    using Text = com::quorvel::graphics::Text;

    Character() = default;

    // The behaviour states. Their values only have to differ: they are compared, never printed or
    // stored. GOING_TO_VOTE, which the room sets on the whole crowd when the vote opens, stands apart
    // at 99 from the states a character takes by itself.
    static constexpr Int WANDERING = 0;
    // Stopped in a ballot door: voting() runs and the idea squares fade with the vote.
    static constexpr Int AT_DOOR = 1;
    static constexpr Int SPREADING = 2;
    // The vote is open: walking up past the doors, out of the room.
    static constexpr Int GOING_TO_VOTE = 99;

    std::shared_ptr<Ideas> tabIdeas;
    Int state = WANDERING;
    std::shared_ptr<Image> spriteTmp;
    platform::Array<std::shared_ptr<Spritemap>> tabSpritesIdeas;
    // Kept at scale 0: it draws nothing.
    std::shared_ptr<Image> spriteInfluence;
    std::shared_ptr<Spritemap> sprLegs;
    std::shared_ptr<Graphiclist> grList;
    Float oldXSpeed = 0, oldYSpeed = 0;
    // Pixels per 1/50 s, applied twice per frame by the position steps.
    Float xSpeed = 0, ySpeed = 0;
    // Steering written by the subclasses, about −1 … 1; positive nowY steers up.
    Float nowX = 0, nowY = 0;
    Float vitClavier = 0;
    Float hFriction = 0, vFriction = 0;
    Int sizeBrick = 0;
    bool isVoting = false;
    std::shared_ptr<Door> eVote;
    bool isAnimWalking = false;
    bool isSpreading = false;
    bool hasToSpread = false;
    Int _tmpBorders = 0;
    Int ideaToSpread = 0;
    platform::Array<Int> resultatTirage;
    Int _tmpXX = 0, resultatFinal = 0;
    Float _tirage = 0;
    // Read-outs of the ideas' values, kept current and never drawn: plain texts rather than Text
    // drawables, which would lay out their glyphs again at every persuasion step.
    platform::Array<std::string> tabTxtDebug;
    std::shared_ptr<Spritemap> spriteVisage;
    // Which way the legs last turned: 1 right, −1 left, 0 before the first turn.
    Int signDust = 0;
    std::shared_ptr<Image> imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow;
    std::shared_ptr<Text> txtBulle;
    // The waddle angle in whole degrees.
    Int rotation = -3;
    Float power = 0;
    bool isInSpreadingZone = false;
    // Size of the zone in which this character's spreading persuades others, in screen pixels.
    Int radiusInfluence = 200;
    Float alpha = 1;
    std::shared_ptr<Spritemap> sprFXpopin;

    void update() override;
    void added() override { Entity::added(); }
    void removed() override { Entity::removed(); }

    // Builds the speech bubble's pieces into grList, hidden.
    virtual void initdial();
    virtual void hideIdea();
    // Builds the character: keeps tabIdeas when set (else draws them), rebuilds every graphic.
    virtual void init();
    virtual void generateIdeas();
    virtual void voting() {}
    virtual void vote() {}
    virtual void spread() {}
    // Shows the slogan in the speech bubble (and picks its never-played sound).
    virtual void showIdea(const std::string& text);
    virtual void debugTxtUpdate();
    // Rebuilds the idea squares and plays the puff over the cell of idea 0.02 s later.
    virtual void popInIdea(Int idea);
    virtual void endPopin(Int idea);
    // Copies alpha to the idea squares, except at a ballot door where the vote fades them.
    virtual void alphaUpdate();
    virtual void endVoting();
    virtual void moving();
    virtual void endSpreading();
    virtual void invertIsAnimWalking() { isAnimWalking = !isAnimWalking; }
    virtual void rotate();
    virtual void adjustXPosition();
    virtual void adjustYPosition();

    // Starts a spreading: picks the idea, shows its slogan, adds the two auras, starts the timer.
    void startSpreading();
    // The border code of idea square i: 1 then one digit per side (top, right, bottom, left), 1
    // where the cell borders an idea not held or the grid's edge.
    static Int borderCode(const Ideas& ideas, Int i);
    // Whether target stands inside spreader's influence ellipse.
    static bool isInInfluence(const Character& spreader, const Character& target);
    // One step of persuading target of spreader's idea.
    static void persuade(const Character& spreader, Character& target);
    // Idea i is held: its value is exactly 1.
    static bool holds(const Ideas& ideas, Int i);

    std::shared_ptr<Character> selfCharacter() { return std::static_pointer_cast<Character>(shared_from_this()); }

    std::optional<Float> getField(std::string_view name, com::quorvel::Access access) override;
    bool setField(std::string_view name, Float value, com::quorvel::Access access) override;

protected:
    // Starts a swing between −3 and 3 degrees unless one runs.
    void waddle();
    // Ramps the steering by v per call while arrow keys are held; released axes stop at once.
    void steerByKeys(Float v);
    // Adds half the steering to the velocity, then applies the friction.
    void integrateSteering();
    std::shared_ptr<Spritemap> buildIdeaSquare(Int i);
    void layoutBubble();
};
