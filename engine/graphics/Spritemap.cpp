/*
 * Cuts a sprite sheet into a grid of equal frames and plays lists of frame numbers over it.
 * prepare checks the source and frame size and, on the tile path, cuts the atlas, so the base
 * Image can be built from the frame rectangle and the first region; the constructor then derives
 * the grid. Every change of frame, whether it comes from update stepping an animation, from play,
 * restart and stop, or from the frame setters, ends in updateBuffer, which moves the shared frame
 * rectangle over the bitmap or swaps in an atlas region. _anim, _index, _frame, _timer and
 * complete are the playback state these methods share.
 */
#include "engine/graphics/Spritemap.hpp"

#include <cmath>

#include "engine/QVL.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "engine/graphics/atlas/AtlasRegion.hpp"
#include "engine/graphics/atlas/TileAtlas.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::graphics {

namespace {
// The remainder with the sign of the dividend, then moved into 0 … n − 1; 0 when there is nothing
// to wrap into.
Int wrapIndex(Int value, Int n) {
    if (n <= 0) return 0;
    // Example: −1 into 16 frames gives −1 % 16 = −1, plus 16 = 15; 17 gives 1.
    Int r = value % n;
    return r < 0 ? r + n : r;
}
}  // namespace

// What the base image is built from: the frame rectangle is its clip rectangle, so both must exist
// before the base does.
struct Spritemap::Prepared {
    ImageType source;
    std::shared_ptr<platform::Rectangle> rect;
    // Null on the software path; the constructor and updateBuffer read it only when blit is false.
    std::shared_ptr<atlas::TileAtlas> atlas;
};

Spritemap::Prepared Spritemap::prepare(const TileType& source, Int frameWidth, Int frameHeight) {
    if (frameWidth < 0 || frameHeight < 0)
        throw platform::Error("Frame width and height cannot be negative (" + std::to_string(frameWidth) + " x " +
                              std::to_string(frameHeight) + ").");
    // Shared with the base image, which keeps it as its source rectangle, so moving it later moves
    // what is shown.
    auto rect = std::make_shared<platform::Rectangle>(0, 0, frameWidth, frameHeight);
    std::shared_ptr<atlas::TileAtlas> tiles;
    const TileType::Value& value = source.get_type();
    if (value.isLeft()) {
        if (!value.left()) throw platform::Error("Cannot make a sprite map of a null bitmap");
        // A bitmap meant for the tile path still needs a sheet cut into frames.
        if (QVL::get_renderMode() != RenderMode::HARDWARE)
            return {ImageType::_new(ImageType::Value::Left(value.left())), rect, nullptr};
        tiles = std::make_shared<atlas::TileAtlas>(atlas::AtlasData::create(value.left()));
    } else {
        tiles = value.right();
        if (!tiles) throw platform::Error("Cannot make a sprite map of a null tile atlas");
    }
    if (frameWidth > tiles->get_width() || frameHeight > tiles->get_height())
        throw platform::Error("Frame width and height can't be bigger than the source image dimension.");
    // A frame size of 0 is cut as the atlas's full width or height.
    tiles->prepare(frameWidth == 0 ? tiles->get_width() : frameWidth,
                   frameHeight == 0 ? tiles->get_height() : frameHeight);
    return {ImageType::fromAtlasRegion(tiles->getRegion(0)), rect, tiles};
}

// Delegates so that prepare runs, and can throw, before the Image base is built from its result.
Spritemap::Spritemap(TileType source, Int frameWidth, Int frameHeight, Callback callback)
    : Spritemap(prepare(source, frameWidth, frameHeight), frameWidth, frameHeight, std::move(callback)) {}

Spritemap::Spritemap(Prepared prepared, Int frameWidth, Int frameHeight, Callback callback)
    : Image(prepared.source, prepared.rect) {
    _rect = prepared.rect;
    _atlas = prepared.atlas;
    if (blit) {
        _width = _source->get_width();
        _height = _source->get_height();
    } else {
        _width = _atlas->get_width();
        _height = _atlas->get_height();
    }
    // A frame size of 0 makes one frame span the sheet in that direction.
    if (frameWidth == 0) _rect->width = _width;
    if (frameHeight == 0) _rect->height = _height;
    // Also catches a sheet of size 0, whose remainder is not a number.
    if (!(std::fmod(_width, _rect->width) == 0) || !(std::fmod(_height, _rect->height) == 0))
        throw platform::Error("Source image width and height should be multiples of the frame width and height.");
    // Example: a 128 × 64 sheet with 32 × 32 frames gives 4 columns, 2 rows and 8 frames.
    _columns = platform::toInt(std::ceil(_width / _rect->width));
    _rows = platform::toInt(std::ceil(_height / _rect->height));
    _frameCount = _columns * _rows;
    callbackFunc = std::move(callback);
    // Runs this class's override now that the object is complete, placing the frame rectangle on
    // frame 0 or picking region 0.
    updateBuffer();
    active = true;
}

void Spritemap::updateBuffer(bool clearBefore) {
    if (!blit) {
        if (_atlas) _region = _atlas->getRegion(_frame);
        return;
    }
    // Guards the modulo by _columns and an empty sheet.
    if (_width > 0 && _height > 0 && _columns > 0) {
        // Example: frame 5 with 4 columns of 32 pixels gives x 32, y 32; when flipped in a
        // 128-wide sheet x becomes 128 − 32 − 32 = 64, the column counted from the right edge.
        _rect->x = (_frame % _columns) * _rect->width;
        _rect->y = platform::toInt(_frame / static_cast<Float>(_columns)) * _rect->height;
        if (get_flipped()) _rect->x = _width - _rect->width - _rect->x;
    }
    Image::updateBuffer(clearBefore);
}

void Spritemap::update() {
    if (!_anim || complete) return;
    // Example: frameRate 12 with a fixed 60 updates per second adds 0.2 per update, so one frame
    // step every 5 updates at rate 1.
    const Float step = QVL::fixed ? _anim->frameRate / QVL::assignedFrameRate : _anim->frameRate * QVL::elapsed;
    _timer += step * rate;
    // Less than one whole step pending: frame and buffer are left as they are.
    if (_timer < 1) return;
    while (_timer >= 1) {
        // The callback may stop playing or play something else; the loop then follows what it left.
        std::shared_ptr<Animation> anim = _anim;
        if (!anim || complete) break;
        _timer -= 1;
        _index += reverse ? -1 : 1;
        // The index has run one past either end: −1 when reversed, frameCount forward.
        const bool atEnd = reverse ? _index == -1 : _index == anim->frameCount;
        if (!atEnd) continue;
        if (anim->loop) {
            _index = reverse ? anim->frameCount - 1 : 0;
            if (callbackFunc) callbackFunc();
        } else {
            // A non-looping animation rests on its last frame (its first when reversed), is marked
            // complete so later updates return early, and the loop ends.
            _index = reverse ? 0 : anim->frameCount - 1;
            complete = true;
            if (callbackFunc) callbackFunc();
            break;
        }
    }
    // _anim may have been cleared by the callback; the last frame shown then stays.
    if (_anim) _frame = frameAt(*_anim, _index);
    updateBuffer();
}

std::shared_ptr<Animation> Spritemap::add(const std::string& name, Frames frames, Float frameRate, bool loop) {
    if (_anims.count(name)) throw platform::Error("Cannot have multiple animations with the same name");
    // Null stands for an empty frame list.
    if (!frames) frames = std::make_shared<platform::Array<Int>>();
    // Wraps in place, so the caller's array is changed too.
    for (Int& f : *frames) f = wrapIndex(f, _frameCount);
    auto anim = std::make_shared<Animation>(name, frames, frameRate, loop);
    _anims[name] = anim;
    anim->set_parent(this);
    return anim;
}

std::shared_ptr<Animation> Spritemap::play(const std::string& name, bool reset, bool reverse_) {
    // Same name without reset keeps the index and timer running.
    if (!reset && _anim && _anim->name == name) return _anim;
    if (auto it = _anims.find(name); it != _anims.end()) {
        _anim = it->second;
        reverse = reverse_;
        restart();
        return _anim;
    }
    // An unknown name stops playing, passing reset on.
    stop(reset);
    return nullptr;
}

std::shared_ptr<Animation> Spritemap::playFrames(Frames frames, Float frameRate, bool loop, bool reset, bool reverse_) {
    if (!frames || frames->empty()) {
        stop(reset);
        return nullptr;
    }
    // Compares the arrays by pointer: only the same shared array continues; an equal list in
    // another array starts anew.
    if (!reset && _anim && _anim->frames == frames) return _anim;
    return playAnimation(std::make_shared<Animation>(std::nullopt, frames, frameRate, loop), reset, reverse_);
}

std::shared_ptr<Animation> Spritemap::playAnimation(std::shared_ptr<Animation> anim, bool reset, bool reverse_) {
    if (!anim) throw platform::Error("No animation supplied");
    if (!reset && anim == _anim) return anim;
    _anim = std::move(anim);
    reverse = reverse_;
    restart();
    return _anim;
}

void Spritemap::restart() {
    if (!_anim) throw platform::Error("Cannot restart a sprite map that has no current animation");
    // An index into the animation's list, not a sheet frame number.
    _index = reverse ? _anim->frames->length() - 1 : 0;
    // Both directions start with no step pending, so a reversed animation shows each of its frames
    // in turn instead of jumping towards its first one on the next update.
    _timer = 0;
    _frame = frameAt(*_anim, _index);
    complete = false;
    updateBuffer();
}

void Spritemap::stop(bool reset) {
    // With reset both the index and the frame become 0, or the current animation's last index when
    // reversed; without it the shown frame stays. complete makes update return early.
    if (reset) _index = _frame = reverse && _anim ? _anim->frames->length() - 1 : 0;
    _anim.reset();
    complete = true;
    updateBuffer();
}

Int Spritemap::getFrame(Int column, Int row) const {
    if (_rows == 0 || _columns == 0) return 0;
    // Example: 4 columns and 3 rows, column 5, row 1 gives 1 × 4 + 1 = 5.
    return (row % _rows) * _columns + (column % _columns);
}

void Spritemap::setFrame(Int column, Int row) {
    // Choosing a frame by hand ends playback; the redraw is skipped when the frame is unchanged.
    _anim.reset();
    const Int frame = getFrame(column, row);
    if (frame == _frame) return;
    _frame = frame;
    updateBuffer();
}

Int Spritemap::set_frame(Int value) {
    _anim.reset();
    // Wraps into the sheet, so −1 shows the last frame.
    value = wrapIndex(value, _frameCount);
    if (value == _frame) return value;
    _frame = value;
    updateBuffer();
    return _frame;
}

void Spritemap::randFrame() { set_frame(QVL::rand(_frameCount)); }

void Spritemap::setAnimFrame(const std::string& name, Int index) {
    auto it = _anims.find(name);
    if (it == _anims.end()) throw platform::Error("No animation named \"" + name + "\"");
    const Animation& anim = *it->second;
    // Example: index 5 into a 3-frame list is 2; set_frame then ends the current animation.
    set_frame(frameAt(anim, wrapIndex(index, anim.frames->length())));
}

Int Spritemap::set_index(Int value) {
    if (!_anim) return 0;
    // Moves within the current animation without touching _timer.
    value = _anim->frameCount == 0 ? 0 : value % _anim->frameCount;
    if (value == _index) return value;
    _index = value;
    _frame = frameAt(*_anim, value);
    updateBuffer();
    return _index;
}

const PropertyTable<Spritemap>& Spritemap::properties() {
    static const PropertyTable<Spritemap> table = [] {
        PropertyTable<Spritemap> t;
        // frame and index carry a second getter and setter that read and write the stored field
        // directly, without wrapping, ending the animation or redrawing.
        t.property(
            "frame", [](Spritemap& s) { return static_cast<Float>(s.get_frame()); },
            [](Spritemap& s, Float v) { s.set_frame(platform::toInt(v)); },
            [](Spritemap& s) { return static_cast<Float>(s._frame); },
            [](Spritemap& s, Float v) { s._frame = platform::toInt(v); });
        t.property(
            "index", [](Spritemap& s) { return static_cast<Float>(s.get_index()); },
            [](Spritemap& s, Float v) { s.set_index(platform::toInt(v)); },
            [](Spritemap& s) { return static_cast<Float>(s._index); },
            [](Spritemap& s, Float v) { s._index = platform::toInt(v); });
        // Read-only: no setter is given.
        t.property("frameCount", [](Spritemap& s) { return static_cast<Float>(s.get_frameCount()); }, {});
        t.property("columns", [](Spritemap& s) { return static_cast<Float>(s.get_columns()); }, {});
        t.property("rows", [](Spritemap& s) { return static_cast<Float>(s.get_rows()); }, {});
        t.field("complete", &Spritemap::complete);
        t.field("rate", &Spritemap::rate);
        t.field("reverse", &Spritemap::reverse);
        t.field("_timer", &Spritemap::_timer);
        return t;
    }();
    return table;
}

std::optional<Float> Spritemap::getField(std::string_view name, Access access) {
    // This class's table is searched first; names it lacks fall back to Image's.
    if (auto v = properties().get(*this, name, access)) return v;
    return Image::getField(name, access);
}

bool Spritemap::setField(std::string_view name, Float value, Access access) {
    return properties().set(*this, name, value, access) || Image::setField(name, value, access);
}

}  // namespace com::quorvel::graphics
