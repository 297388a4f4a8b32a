/*
 * Keeps the stage's size and frame rate, passing changes to the host window when there is one, and
 * sends "resize" when the size changes.
 */
#include "platform/display/Stage.hpp"

namespace platform {

Stage::Stage(Int width, Int height, Int color, Float frameRate, StageHost* host)
    : DisplayObjectContainer(DisplayKind::STAGE),
      color(color),
      _width(width > 0 ? width : 1),
      _height(height > 0 ? height : 1),
      _frameRate(frameRate),
      _host(host) {}

Float Stage::set_frameRate(Float value) {
    // This also catches NaN, which fails every comparison; the current rate is returned unchanged.
    if (!(value > 0)) return _frameRate;
    _frameRate = value;
    if (_host) _host->applyFrameRate(value);
    return value;
}

StageDisplayState Stage::set_displayState(StageDisplayState value) {
    _displayState = value;
    if (_host) _host->applyDisplayState(value);
    return value;
}

void Stage::resize(Int width, Int height) {
    // With a host, the size changes only when the host calls hostResized back; without one, it
    // applies at once.
    if (_host)
        _host->resizeWindow(width, height);
    else
        hostResized(width, height);
}

void Stage::hostResized(Int width, Int height) {
    if (width <= 0 || height <= 0) return;
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    Event event(Event::RESIZE);
    dispatchEvent(event);
}

}  // namespace platform
