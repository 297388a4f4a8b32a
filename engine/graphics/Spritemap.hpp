#pragma once
// An Image showing one frame of a sprite sheet cut into a grid of equal frames, numbered row by row
// from 0, with named animations advanced by the scene's per-frame update. The software path moves
// the source rectangle over the sheet bitmap; the tile path switches between the regions of a tile
// atlas. Held by shared_ptr; owns its animations.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/TileType.hpp"
#include "engine/graphics/Animation.hpp"
#include "engine/graphics/Image.hpp"

namespace com::quorvel::graphics {

namespace atlas {
class TileAtlas;
}

class Spritemap : public Image {
    QUORVEL_CLASS("com.quorvel.graphics.Spritemap")
public:
    using Callback = std::function<void()>;
    using Frames = std::shared_ptr<platform::Array<Int>>;

    // A frame size of 0 means the sheet's whole width or height. Throws "Frame width and height
    // can't be bigger than the source image dimension." (tile atlas smaller than a frame) or
    // "Source image width and height should be multiples of the frame width and height."; a
    // negative frame size throws too.
    explicit Spritemap(TileType source, Int frameWidth = 0, Int frameHeight = 0, Callback callback = nullptr);

    bool complete = true;
    // Called each time the current animation reaches its end (every lap of a looping one).
    Callback callbackFunc;
    Float rate = 1;
    bool reverse = false;

    // Adds a named animation; each frame number is wrapped into the sheet, in the caller's array.
    // Throws "Cannot have multiple animations with the same name".
    virtual std::shared_ptr<Animation> add(const std::string& name, Frames frames, Float frameRate = 0,
                                           bool loop = true);
    std::shared_ptr<Animation> add(const std::string& name, std::initializer_list<Int> frames, Float frameRate = 0,
                                   bool loop = true) {
        return add(name, std::make_shared<platform::Array<Int>>(frames), frameRate, loop);
    }
    // Plays the named animation; continues it when it is already current and reset is false. A
    // name never added stops playing and answers null.
    virtual std::shared_ptr<Animation> play(const std::string& name = "", bool reset = false, bool reverse = false);
    // Plays an unnamed animation of these frames (used as given); null or empty stops playing.
    virtual std::shared_ptr<Animation> playFrames(Frames frames, Float frameRate = 0, bool loop = true,
                                                  bool reset = false, bool reverse = false);
    // Throws "No animation supplied" on null.
    virtual std::shared_ptr<Animation> playAnimation(std::shared_ptr<Animation> anim, bool reset = false,
                                                     bool reverse = false);
    // Starts the current animation again from its first frame (last when reverse). Throws when
    // there is none.
    virtual void restart();
    virtual void stop(bool reset = false);
    virtual Int getFrame(Int column = 0, Int row = 0) const;
    virtual void setFrame(Int column = 0, Int row = 0);
    virtual void randFrame();
    // Throws when no animation has that name.
    virtual void setAnimFrame(const std::string& name, Int index);
    void update() override;
    void updateBuffer(bool clearBefore = false) override;

    virtual Int get_frame() const { return _frame; }
    virtual Int set_frame(Int value);
    virtual Int get_index() const { return _anim ? _index : 0; }
    virtual Int set_index(Int value);
    virtual Int get_frameCount() const { return _frameCount; }
    virtual Int get_columns() const { return _columns; }
    virtual Int get_rows() const { return _rows; }
    virtual std::string get_currentAnim() const { return _anim ? _anim->name.value_or("") : ""; }

    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

protected:
    // The frame rectangle: the image's clip rectangle and source rectangle.
    std::shared_ptr<platform::Rectangle> _rect;
    Int _width = 0, _height = 0;
    Int _columns = 0, _rows = 0;
    Int _frameCount = 0;
    std::unordered_map<std::string, std::shared_ptr<Animation>> _anims;
    std::shared_ptr<Animation> _anim;
    Int _index = 0;
    Int _frame = 0;
    // Frame steps accumulated and not yet taken.
    Float _timer = 0;
    std::shared_ptr<atlas::TileAtlas> _atlas;

private:
    struct Prepared;
    Spritemap(Prepared prepared, Int frameWidth, Int frameHeight, Callback callback);
    static Prepared prepare(const TileType& source, Int frameWidth, Int frameHeight);
    // The animation's frame at index, 0 outside its list.
    static Int frameAt(const Animation& anim, Int index) { return anim.frames->get(index); }
    static const PropertyTable<Spritemap>& properties();
};

}  // namespace com::quorvel::graphics
