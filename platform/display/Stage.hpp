#pragma once
// The root of the display list: one per window. It carries the window's size, background colour
// and frame rate, and sends "enterFrame", "resize", "activate" and "deactivate" on the main thread.
// Its width and height are never 0: a minimised window keeps reporting its last size.
#include <functional>

#include "platform/display/DisplayObjectContainer.hpp"

namespace platform {

enum class StageAlign { TOP_LEFT, TOP, TOP_RIGHT, LEFT, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT, CENTER };
enum class StageQuality { LOW, MEDIUM, HIGH, BEST };
enum class StageScaleMode { NO_SCALE, SHOW_ALL, EXACT_FIT, NO_BORDER };
enum class StageDisplayState { NORMAL, FULL_SCREEN, FULL_SCREEN_INTERACTIVE };

// What a stage asks of the window behind it.
class StageHost {
public:
    virtual ~StageHost() = default;
    virtual void applyDisplayState(StageDisplayState state) = 0;
    virtual void applyFrameRate(Float frameRate) = 0;
    virtual void resizeWindow(Int width, Int height) = 0;
};

class Stage : public DisplayObjectContainer {
public:
    Stage(Int width, Int height, Int color, Float frameRate, StageHost* host = nullptr);

    Stage* get_stage() const override { return const_cast<Stage*>(this); }

    StageAlign align = StageAlign::TOP_LEFT;
    StageQuality quality = StageQuality::HIGH;
    StageScaleMode scaleMode = StageScaleMode::NO_SCALE;
    // 0xRRGGBB background colour.
    Int color;
    // Asked on a device rotation with the orientation code; true lets the interface turn.
    std::function<bool(Int)> shouldRotateInterface;

    Float get_frameRate() const { return _frameRate; }
    // Values of 0 or less, and NaN, are ignored: the loop keeps its rate.
    Float set_frameRate(Float value);
    StageDisplayState get_displayState() const { return _displayState; }
    StageDisplayState set_displayState(StageDisplayState value);
    Int get_stageWidth() const { return _width; }
    Int get_stageHeight() const { return _height; }
    // Asks the window for a new size; the stage follows when the window reports it.
    void resize(Int width, Int height);

    Float mouseStageX() const { return _mouseX; }
    Float mouseStageY() const { return _mouseY; }

    // Host side: records a new window size (sizes of 0 are ignored) and sends "resize" when it changed.
    void hostResized(Int width, Int height);
    void hostMouseMoved(Float x, Float y) {
        _mouseX = x;
        _mouseY = y;
    }
    void hostDisplayStateChanged(StageDisplayState state) { _displayState = state; }
    void detachHost() { _host = nullptr; }

private:
    Int _width;
    Int _height;
    Float _frameRate;
    StageDisplayState _displayState = StageDisplayState::NORMAL;
    Float _mouseX = 0, _mouseY = 0;
    StageHost* _host;
};

}  // namespace platform
