#pragma once
// Base of the texture-sheet atlases. Only the engine-wide tile smoothing default lives here so far.
namespace com::quorvel::graphics::atlas {

class Atlas {
public:
    // Smoothing of tiles queued without an explicit choice; Screen.smoothing writes it.
    static inline bool smooth = false;
};

}  // namespace com::quorvel::graphics::atlas
