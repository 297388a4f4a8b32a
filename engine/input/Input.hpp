#pragma once
// Per-frame input state fed by the stage's keyboard, mouse, touch and pad events and polled by the
// game. The platform's events only change the state between frames; update() ends each frame.
namespace com::quorvel::utils {

class Input {
public:
    Input() = delete;
    // Registers the input handlers on QVL::stage; does nothing while there is no stage. The engine
    // calls it once, when it is added to the stage.
    static void enable();
    // Ends one input frame; the engine calls it once per frame handler run, also while paused.
    static void update();

    static bool enabled() { return _enabled; }
    static void resetStatics();

private:
    static inline bool _enabled = false;
};

}  // namespace com::quorvel::utils
