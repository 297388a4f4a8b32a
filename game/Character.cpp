/*
 * Builds and runs a crowd member or the player. init draws or keeps the nine ideas and assembles
 * every drawable into one graphic list, with the face above the idea squares and the bubble above
 * both. Each frame, update turns the face and squares to the waddle angle and forces AT_DOOR on
 * touching a door. It then runs the current state's hooks, moves and clamps the position and picks
 * the legs' animation. Spreading is a timed episode: startSpreading picks an idea by a random draw
 * against Idea's forces, shows its slogan and two auras, and a 4.3 s timer ends it. Timer
 * callbacks capture only weak references.
 */
#include "game/Character.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/graphics/Graphiclist.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/Spritemap.hpp"
#include "engine/graphics/Text.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "game/Aura.hpp"
#include "game/Door.hpp"
#include "game/Dust.hpp"
#include "game/G.hpp"
#include "game/Room.hpp"
#include "game/SoundManager.hpp"
#include "game/tempo/Tempo.hpp"
#include "platform/system/Trace.hpp"

using com::quorvel::QVL;
using platform::toInt;

namespace {

// Both ends are included: range(0, 8) gives nine frames; from > to gives an empty list.
com::quorvel::graphics::Spritemap::Frames range(Int from, Int to) {
    auto frames = std::make_shared<platform::Array<Int>>();
    for (Int i = from; i <= to; ++i) frames->push(i);
    return frames;
}

// An array of integers as a trace line shows it: "[2,7]", no spaces.
std::string listText(const platform::Array<Int>& list) {
    std::string text = "[";
    for (Int i = 0; i < list.length(); ++i) {
        if (i > 0) text += ",";
        text += std::to_string(list.get(i));
    }
    return text + "]";
}

}  // namespace

// An empty entry counts as not held, and only an exact 1 counts, so a partly persuaded 0.9 does
// not.
bool Character::holds(const Ideas& ideas, Int i) {
    auto idea = ideas.get(i);
    return idea && idea->value == 1;
}

// Index i sits at row i / 3 and column i % 3. Right and left neighbours come from i ± 1, which
// wraps across rows, so cells 2 and 5 always get a right border and 3 and 6 a left one. Example:
// centre cell 4, with every neighbour held except 7 below, gives 10010.
Int Character::borderCode(const Ideas& ideas, Int i) {
    Int code = 10000;
    if (!holds(ideas, i - 3)) code += 1000;
    if (!holds(ideas, i + 1) || i == 2 || i == 5) code += 100;
    if (!holds(ideas, i + 3)) code += 10;
    if (!holds(ideas, i - 1) || i == 3 || i == 6) code += 1;
    return code;
}

void Character::init() {
    // A second init keeps the ideas the first one drew.
    if (!tabIdeas) {
        tabIdeas = std::make_shared<Ideas>();
        generateIdeas();
    }
    originX = toInt(width * 0.5);
    originY = toInt(height * 0.5);
    alpha = 1;
    // Motion, steering and spreading flags start from rest on every init.
    oldXSpeed = oldYSpeed = xSpeed = ySpeed = nowX = nowY = 0;
    hFriction = vFriction = 0.85;
    power = 0;
    state = WANDERING;
    isVoting = false;
    rotation = -3;
    isAnimWalking = isSpreading = isInSpreadingZone = hasToSpread = false;
    radiusInfluence = 200;
    sizeBrick = G::sizeBrick;

    grList = std::make_shared<Graphiclist>();

    spriteInfluence = Image::createCircle(radiusInfluence, 0xFF0000, 0.65);
    spriteInfluence->centerOrigin();
    spriteInfluence->scaleY = 0;
    spriteInfluence->scaleX = 0;
    spriteInfluence->set_alpha(0.55);
    grList->add(spriteInfluence);

    std::string face = "graphics/characters/faces/player.png";
    // The player has a fixed face; everyone else draws one of G::nbVisages numbered faces.
    if (get_type() != "player") face = "graphics/characters/faces/" + std::to_string(QVL::rand(G::nbVisages)) + ".png";
    spriteVisage = std::make_shared<Spritemap>(face, 56, 56);
    spriteVisage->set_frame(0);
    spriteVisage->set_scale(G::ratio / 1.2);
    spriteVisage->centerOrigin();

    sprFXpopin = std::make_shared<Spritemap>("graphics/fx/fxPopin.png", 128, 128);
    sprFXpopin->centerOrigin();
    sprFXpopin->set_scale(G::ratio);
    sprFXpopin->add("pouf", range(0, 8), 20, false);
    // The puff rests on its last frame until the first pop-in.
    sprFXpopin->set_frame(8);
    grList->add(sprFXpopin);

    sprLegs = std::make_shared<Spritemap>("graphics/characters/charaLegs.png", 128, 128);
    sprLegs->centerOrigin();
    sprLegs->set_scale(G::ratio);
    // Non-looping walk: update restarts it once `complete` is set.
    sprLegs->y = G::sizeBrick * 1.5;
    sprLegs->add("walk", range(0, 9), 15, false);
    sprLegs->add("idle", {10, 11, 12}, 10, true);
    sprLegs->play("idle");
    grList->add(sprLegs);

    tabSpritesIdeas = {};
    tabTxtDebug = {};
    for (Int i = 0; i < Idea::COUNT; ++i) {
        // Squares are built only for held ideas, while every idea gets a read-out, including 0 for
        // an empty entry.
        if (holds(*tabIdeas, i)) grList->add(buildIdeaSquare(i));
        auto idea = tabIdeas->get(i);
        tabTxtDebug.set(i, platform::floatToString(idea ? idea->value : 0));
    }
    // Added after the squares so it draws over them.
    grList->add(spriteVisage);

    collidable = true;
    // The hitbox is one brick square, centred by the origin set on the next line.
    width = height = sizeBrick;
    originX = originY = toInt(std::floor(sizeBrick * 0.5));
    set_graphic(grList);
    // The bubble is added last, above the face.
    initdial();
}

void Character::generateIdeas() {
    // Replaces whatever tabIdeas held with nine fresh ideas, indexed 0 to COUNT − 1.
    tabIdeas = std::make_shared<Ideas>();
    for (Int i = 0; i < Idea::COUNT; ++i) {
        Float value = 0;
        if (i == Idea::NEUTRAL) {
            // The neutral idea is always held.
            value = 1;
        } else if (G::tour == 0) {
            value = QVL::rand(2);
        } else {
            // Later rounds hold popular ideas more strictly. Both quotients are taken in floating
            // point: a zero divisor gives an infinite or not-a-number threshold that no share beats.
            Float d = static_cast<Float>((6 - G::tour) * 50);
            // In round 1 d is 250, so a draw of 50 gives a threshold of 0.2. In round 5 d is 50,
            // and the same draw gives 1.0, which no share beats.
            Float a = QVL::rand(100) / d;
            Float p = Idea::share(i);
            value = p > a ? 1 : 0;
        }
        tabIdeas->push(std::make_shared<Idea>(value, i));
    }
}

std::shared_ptr<com::quorvel::graphics::Spritemap> Character::buildIdeaSquare(Int i) {
    Int c = i % 3, r = i / 3;
    // The border code picks the image file, so a square's outline depends on which neighbours are
    // held.
    _tmpBorders = borderCode(*tabIdeas, i);
    auto square = std::make_shared<Spritemap>(
        "graphics/characters/Corvanta_charaSquares_" + std::to_string(_tmpBorders) + ".png", 56, 56);
    tabSpritesIdeas.set(i, square);
    square->set_scale(G::ratio);
    square->centerOrigin();
    auto frames = std::make_shared<platform::Array<Int>>();
    // Seven random frames per square make each square flicker out of step with the others.
    for (int k = 0; k < 7; ++k) frames->push(QVL::rand(square->get_frameCount()));
    square->add("normale", frames, 12, true);
    square->play("normale");
    // The origin places the square's corner at (c − 1.5, r − 1.5) cells from the character.
    square->originX = (1.5 - c) * sizeBrick / G::ratio;
    square->originY = (1.5 - r) * sizeBrick / G::ratio;
    return square;
}

void Character::initdial() {
    imgBulleLeft = std::make_shared<Image>("graphics/ui/buble_left.png");
    imgBulleRight = std::make_shared<Image>("graphics/ui/buble_right.png");
    imgBulleMiddle = std::make_shared<Image>("graphics/ui/buble_middle.png");
    imgBulleArrow = std::make_shared<Image>("graphics/ui/buble_arrow.png");
    txtBulle = G::newText("blabla");
    txtBulle->set_size(28);
    txtBulle->set_scale(G::ratio);
    txtBulle->centerOrigin();
    // Bubble pieces are centred and scaled to the screen ratio before layout measures them.
    for (const auto& piece : {imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow}) piece->centerOrigin();
    for (const auto& piece : {imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow}) piece->set_scale(G::ratio);
    layoutBubble();
    // Order sets drawing: the left cap, then the text, go above the middle and the arrow.
    grList->add(imgBulleArrow);
    grList->add(imgBulleRight);
    grList->add(imgBulleMiddle);
    grList->add(imgBulleLeft);
    grList->add(txtBulle);
    // The bubble starts transparent but stays in the list; showIdea only raises alpha.
    hideIdea();
}

void Character::layoutBubble() {
    auto& m = *imgBulleMiddle;
    auto& t = *txtBulle;
    imgBulleArrow->y = -1.5 * sizeBrick;
    // The middle piece sits half its height above the arrow, nudged down by ten ratio-scaled
    // pixels.
    m.y = imgBulleArrow->y - 0.5 * m.get_height() + 10 * G::ratio;
    // The middle piece stretches with the text.
    m.scaleX = t.scaleX * t.get_width() * t.get_scale() * 1.75;
    Float w = m.scaleX * m.get_width() * m.get_scale();
    m.x = -0.5 * w;
    imgBulleRight->y = imgBulleLeft->y = m.y;
    imgBulleRight->x = 0.5 * w;
    imgBulleLeft->x = -0.5 * w;
    t.y = m.y;
}

void Character::showIdea(const std::string& text) {
    SoundManager::play();
    // A new Text replaces the old one, so the old one is taken out first; otherwise both would
    // stay drawn.
    grList->remove(txtBulle);
    txtBulle = G::newText(text);
    txtBulle->set_size(28);
    txtBulle->set_scale(G::ratio);
    txtBulle->centerOrigin();
    for (const auto& piece : {imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow}) piece->centerOrigin();
    for (const auto& piece : {imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow}) piece->set_alpha(1);
    txtBulle->set_alpha(1);
    layoutBubble();
    // Re-added last so it draws over the freshly sized bubble.
    grList->add(txtBulle);
}

void Character::hideIdea() {
    for (const auto& piece : {imgBulleLeft, imgBulleRight, imgBulleMiddle, imgBulleArrow}) piece->set_alpha(0);
    txtBulle->set_alpha(0);
}

void Character::popInIdea(Int idea) {
    Int n = tabSpritesIdeas.length();
    // Every square is rebuilt because a newly held idea changes its neighbours' border codes too.
    for (Int k = 0; k < n; ++k)
        if (auto square = tabSpritesIdeas.get(k)) grList->remove(square);
    tabSpritesIdeas = {};
    for (Int i = 0; i < Idea::COUNT; ++i)
        if (holds(*tabIdeas, i)) grList->add(buildIdeaSquare(i));
    // The face goes back over the new squares, and the puff over the face.
    grList->remove(spriteVisage);
    grList->add(spriteVisage);
    grList->remove(sprFXpopin);
    grList->add(sprFXpopin);
    std::weak_ptr<Character> self = selfCharacter();
    // The puff is played 0.02 s later, only if the character still exists.
    tempo::Tempo::timer(0.02)->onComplete([self, idea] {
        if (auto c = self.lock()) c->endPopin(idea);
    });
}

void Character::endPopin(Int idea) {
    platform::trace(std::to_string(idea) + "\n" + std::to_string(tabSpritesIdeas.length()), "Character", 660);
    // The cell's offset from the centre: idea 5 is column 2, row 1, so the puff sits one brick
    // right, at y 0.
    sprFXpopin->x = sizeBrick * (idea % 3 - 1);
    sprFXpopin->y = sizeBrick * (idea / 3 - 1);
    sprFXpopin->play("pouf", true);
}

void Character::alphaUpdate() {
    Int n = tabSpritesIdeas.length();
    for (Int k = 0; k < n; ++k) {
        auto square = tabSpritesIdeas.get(k);
        // At a door the squares keep the alpha the vote gives them.
        if (square && state != AT_DOOR) square->set_alpha(alpha);
    }
}

void Character::debugTxtUpdate() {
    // Walks the read-outs' length and reads each idea, writing 0 for an empty entry.
    for (Int i = 0; i < tabTxtDebug.length(); ++i) {
        auto idea = tabIdeas->get(i);
        tabTxtDebug.set(i, platform::floatToString(idea ? idea->value : 0));
    }
}

void Character::moving() {
    waddle();
    integrateSteering();
}

void Character::integrateSteering() {
    // Vertical steering is subtracted, so positive nowY lowers y. From rest with nowX 1 and
    // friction 0.85, xSpeed goes 0.425, 0.786, … toward 0.5·0.85 / 0.15 ≈ 2.83.
    xSpeed = (xSpeed + 0.5 * nowX) * hFriction;
    ySpeed = (ySpeed - 0.5 * nowY) * vFriction;
}

void Character::waddle() {
    if (!isAnimWalking) {
        isAnimWalking = true;
        std::weak_ptr<Character> self = selfCharacter();
        // Swings rotation to 3 and back in two reflected 0.35 s legs. The flag stays set until the
        // tween completes, so calls in between start nothing.
        tempo::Tempo::tween(selfCharacter(), 0.35, {{"rotation", 3}})
            ->repeat(1)
            ->reflect()
            ->ease(tempo::Cubic::easeInOut)
            ->onComplete([self] {
                if (auto c = self.lock()) c->invertIsAnimWalking();
            });
    }
}

void Character::adjustXPosition() {
    // Each of the two steps moves by xSpeed·elapsed·50. The tests compare the unscaled speed
    // against the edges 0 and the screen width; a failed test snaps x to that edge.
    Float e = QVL::elapsed;
    Float w = QVL::screen->width;
    if (get_x() + xSpeed > 0)
        set_x(get_x() + xSpeed * e * 50);
    else
        set_x(0);
    if (w > get_x() + xSpeed)
        set_x(get_x() + xSpeed * e * 50);
    else
        set_x(w);
}

void Character::adjustYPosition() {
    Float e = QVL::elapsed;
    Float h = QVL::screen->height;
    // The top bound is 2.5 bricks above the screen. It is not enforced while going to vote or at a
    // door, so those characters can walk out of the top.
    Float top = -2.5 * G::sizeBrick;
    if (get_y() + ySpeed > top)
        set_y(get_y() + ySpeed * e * 50);
    else if (state != GOING_TO_VOTE && state != AT_DOOR)
        set_y(top);
    if (h > get_y() + ySpeed)
        set_y(get_y() + ySpeed * e * 50);
    else
        set_y(h + QVL::camera->y);
}

void Character::rotate() {
    // Face and squares turn with the waddle; the legs and bubble do not.
    spriteVisage->angle = rotation;
    Int n = tabSpritesIdeas.length();
    for (Int k = 0; k < n; ++k)
        if (auto square = tabSpritesIdeas.get(k)) square->angle = rotation;
}

void Character::endVoting() { visible = false; }

void Character::endSpreading() {
    hideIdea();
    isSpreading = false;
    state = WANDERING;
}

void Character::update() {
    Entity::update();
    rotate();
    alphaUpdate();

    // A door touch overrides whatever state was set, stopping the character before the switch
    // runs.
    if (collide("door", get_x(), get_y())) {
        ySpeed = xSpeed = 0;
        state = AT_DOOR;
    }

    switch (state) {
        case WANDERING:
            moving();
            break;
        case AT_DOOR:
            voting();
            break;
        case SPREADING:
            if (!isSpreading) startSpreading();
            moving();
            spread();
            break;
        case GOING_TO_VOTE:
            vote();
            moving();
            break;
        default:
            break;
    }

    // Positions move after the state hooks, so this frame's new speed is already applied.
    adjustXPosition();
    adjustYPosition();

    // The 0.05 margin keeps the legs from flipping back and forth around zero speed.
    if (xSpeed > 0.05 && sprLegs->scaleX < 0) {
        signDust = 1;
        sprLegs->scaleX = -sprLegs->scaleX;
    } else if (xSpeed < -0.05 && sprLegs->scaleX > 0) {
        signDust = -1;
        sprLegs->scaleX = -sprLegs->scaleX;
    }
    if (std::abs(xSpeed) > 0.05 || std::abs(ySpeed) > 0.05) {
        // A dust puff is added each time a walk cycle starts, on the side the legs last turned.
        if (sprLegs->complete || sprLegs->get_currentAnim() == "idle") {
            sprLegs->play("walk", true);
            if (auto room = Room::currentRoom)
                room->add(std::make_shared<Dust>(toInt(std::floor(get_x())), toInt(std::floor(get_y())), signDust));
        }
    } else {
        sprLegs->play("idle");
    }
}

void Character::startSpreading() {
    isSpreading = true;
    resultatTirage = {};
    ideaToSpread = Idea::NEUTRAL;
    // Draws a threshold in hundredths; Idea::maj refreshes the forces before they are compared.
    _tirage = QVL::rand(100) / 100.0;
    Idea::maj();
    for (Int i = 0; i < tabIdeas->length(); ++i) {
        // Candidates are the held ideas whose force beats the draw. With none, the neutral idea is
        // spread; with several, one is picked at random.
        if (Idea::tabForceIdeas.get(i) > _tirage && holds(*tabIdeas, i)) {
            resultatTirage.push(i);
            platform::trace(listText(resultatTirage), "Character", 424);
        }
    }
    if (resultatTirage.length() == 1)
        ideaToSpread = resultatTirage.get(0);
    else if (resultatTirage.length() > 1)
        ideaToSpread = resultatTirage.get(QVL::rand(resultatTirage.length()));

    // The read-out's colour is never seen, but it still takes its draw from the generator.
    QVL::rand(16777215);
    tabTxtDebug.set(ideaToSpread, platform::floatToString(Idea::tabForceIdeas.get(ideaToSpread)));

    // The slogan depends on the idea and this round's phrase index; an absent one shows an empty
    // bubble.
    showIdea(G::getIdea(ideaToSpread, G::phraseParTour.get(ideaToSpread)).value_or(""));

    if (auto room = Room::currentRoom) {
        // Both auras last 4.3 s, the same as the spreading timer, so ring and bubble close
        // together.
        room->add(Aura::create(0, selfCharacter(), 4.3));
        room->add(Aura::create(1, selfCharacter(), 4.3));
    }
    std::weak_ptr<Character> self = selfCharacter();
    tempo::Tempo::timer(4.3)->onComplete([self] {
        if (auto c = self.lock()) c->endSpreading();
    });
}

bool Character::isInInfluence(const Character& spreader, const Character& target) {
    Float r = spreader.radiusInfluence;
    Float x = spreader.get_x(), y = spreader.get_y();
    // The semi-axes are r/2 and r·0.5625/2, centred on the spreader. With r = 200 they are 100 and
    // 56.25.
    Float w = r * 0.5, h = r * 0.5625 * 0.5;
    Float cx = ((x - w) + x + w) * 0.5;
    Float cy = ((y - h) + y + h) * 0.5;
    Float a = std::abs(((x + w) - (x - w)) * 0.5);
    Float b = std::abs(((y + h) - (y - h)) * 0.5);
    Float dx = target.get_x() - cx, dy = target.get_y() - cy;
    // The test allows 5, not 1, so the reach is √5 times the semi-axes. A target 200 pixels
    // straight right sums to 4 and is inside; at 230 pixels it sums to 5.29 and is outside.
    Float sum = (dx * (dx / a)) / a + (dy / b) * (dy / b);
    // A comparison with not-a-number is false: such a target counts as outside.
    return sum <= 5.0;
}

void Character::persuade(const Character& spreader, Character& target) {
    Int i = spreader.ideaToSpread;
    auto idea = target.tabIdeas->get(i);
    if (!idea) return;
    // Below 1 the value grows by a tenth of the idea's share per call: a share of 0.3 adds 0.03. A
    // value of 0.98 thus reaches 1.01, and the next call takes the other branch.
    if (idea->value < 1) {
        target.debugTxtUpdate();
        // An empty tally has no shares (0/0): it persuades of nothing rather than leave a value
        // that is not a number, which would later pass for a held idea.
        Float step = Idea::share(i) / 10;
        if (std::isfinite(step)) idea->value = idea->value + step;
    } else {
        auto square = target.tabSpritesIdeas.get(i);
        // A value of 1 or more whose square is missing or invisible is set to exactly 1, and its
        // square pops in.
        if (!square || square->get_alpha() == 0) {
            idea->value = 1;
            target.popInIdea(i);
        }
    }
}

std::optional<Float> Character::getField(std::string_view name, com::quorvel::Access access) {
    // The waddle tween drives rotation by name through these two.
    if (name == "rotation") return rotation;
    return Entity::getField(name, access);
}

bool Character::setField(std::string_view name, Float value, com::quorvel::Access access) {
    if (name == "rotation") {
        // A tweened value is stored as a whole number through toInt.
        rotation = toInt(value);
        return true;
    }
    return Entity::setField(name, value, access);
}

void Character::steerByKeys(Float v) {
    using com::quorvel::utils::Input;
    using com::quorvel::utils::Key;
    bool left = Input::check(Key::LEFT), right = Input::check(Key::RIGHT);
    bool up = Input::check(Key::UP), down = Input::check(Key::DOWN);
    // Both keys of an axis apply both steps, in this order.
    if (left) nowX = nowX - v <= -1 ? -1 : nowX - v;
    if (right) nowX = nowX + v >= 1 ? 1 : nowX + v;
    if (!left && !right) nowX = 0;
    if (up) nowY = nowY + v >= 1 ? 1 : nowY + v;
    if (down) nowY = nowY - v <= -1 ? -1 : nowY - v;
    if (!up && !down) nowY = 0;
}
