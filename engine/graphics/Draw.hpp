#pragma once
// Immediate-mode debug drawing. In HARDWARE mode shapes go to an overlay sprite on top of the
// stage that the engine clears at the start of every render; in BUFFER mode they go into a target
// bitmap (by default the back buffer).
#include <memory>

#include "platform/BitmapData.hpp"
#include "platform/Graphics.hpp"
#include "platform/Point.hpp"

namespace com::quorvel::utils {

class Draw {
public:
    Draw() = delete;
    // Prepares the drawing surface; the engine calls it once, before the first scene starts.
    static void init();
    // Back to the defaults (back buffer, current camera, no blend) and clears the vector surface.
    // The engine calls it at the start of every render.
    static void resetTarget();

    static const std::shared_ptr<platform::Graphics>& graphics() { return _graphics; }
    static void resetStatics();

private:
    static inline std::shared_ptr<platform::BitmapData> _target;
    static inline std::shared_ptr<platform::Point> _camera;
    static inline std::shared_ptr<platform::Graphics> _graphics;
};

}  // namespace com::quorvel::utils
