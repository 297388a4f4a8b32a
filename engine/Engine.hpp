#pragma once
// The root of a running game: one display object on the stage that owns the frame loop, the
// timing, the current scene and the stack of requested scenes. The game subclasses it, overrides
// init() to build its first scene, and creates exactly one instance with Engine::create<T>(), which
// publishes it as QVL::engine. Scene switches take effect at a fixed point of the next update.
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ClassName.hpp"
#include "engine/RenderMode.hpp"
#include "platform/core/Int.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/EventDispatcher.hpp"

namespace platform {
class Timer;
}

namespace com::quorvel {

using platform::Float;
using platform::Int;

class Scene;

class Engine : public platform::Sprite {
    QUORVEL_CLASS_ROOT("com.quorvel.Engine")

protected:
    // Only Engine::create can make one, so no engine exists half-built.
    class ConstructionKey {
        ConstructionKey() = default;
        friend class Engine;
    };

public:
    // Builds an engine of class E (Engine or a subclass whose constructor takes a ConstructionKey),
    // fills QVL and adds the engine to the platform's root container; if that container is on the
    // stage the engine starts at once (onStage). A width or height of 0 stands for the stage's size;
    // no render mode means HARDWARE. Throws for a frame rate that is not above 0.
    template <class E = Engine>
    static std::shared_ptr<E> create(Int width = 0, Int height = 0, Float frameRate = 60, bool fixed = false,
                                     std::optional<RenderMode> renderMode = std::nullopt) {
        auto engine = std::make_shared<E>(ConstructionKey{});
        engine->construct(width, height, frameRate, fixed, renderMode);
        return engine;
    }

    explicit Engine(ConstructionKey);
    ~Engine() override;

    bool paused = false;
    // Variable step: cap in seconds on one frame's elapsed time before QVL.rate applies.
    Float maxElapsed = 0.0333;
    // Fixed step: a tick runs at most maxFrameSkip + 1 steps; read when the loop starts.
    Int maxFrameSkip = 5;
    // Fixed step: period of the repeating timer in milliseconds; read when the loop starts.
    Int tickRate = 4;

    // Hooks for subclasses: after the stage is ready (before the loop), and on focus changes.
    virtual void init() {}
    virtual void focusGained() {}
    virtual void focusLost() {}
    // One update step: lists, scene switch, tweens, the scene's update, the screen shake.
    virtual void update();
    // One render: back buffers (BUFFER mode), debug-drawing reset, the scene, the frame rate.
    virtual void render();
    virtual void setStageProperties();
    // Recomputes sizes from the stage.
    virtual void resize();
    virtual void onStage(platform::Event& event);
    virtual void onEnterFrame(platform::Event& event);
    virtual void onTimer();
    // Performs a pending scene switch.
    virtual void checkScene();
    virtual void pushScene(std::shared_ptr<Scene> value);
    // Removes the top of the stack and returns it (null when empty); switches at the next update.
    virtual std::shared_ptr<Scene> popScene();
    virtual std::shared_ptr<Scene> get_scene() const { return _scene; }
    // Requests a switch; returns value when it already is current, else the current scene.
    // Throws for a null scene.
    virtual std::shared_ptr<Scene> set_scene(std::shared_ptr<Scene> value);

    // The orientation hook installed on the stage: swaps the game size for listed orientations.
    bool onOrientation(Int orientation);

    // Read-outs for the console and tests.
    const std::list<std::shared_ptr<Scene>>& sceneStack() const { return _scenes; }
    const std::vector<Int>& frameList() const { return _frameList; }
    Float delta() const { return _delta; }
    Float stepRate() const { return _rate; }

private:
    void construct(Int width, Int height, Float frameRate, bool fixed, std::optional<RenderMode> renderMode);
    void onActivate();
    void onDeactivate();

    std::shared_ptr<Scene> _scene;
    std::list<std::shared_ptr<Scene>> _scenes;  // front is the top of the stack
    Float _delta = 0;
    Float _time = 0;
    Float _last = 0;
    std::shared_ptr<platform::Timer> _timer;
    Float _rate = 0;
    Float _skip = 0;
    Float _prev = 0;
    Float _updateTime = 0;
    Float _renderTime = 0;
    Float _gameTime = 0;
    Float _systemTime = 0;
    Float _frameLast = 0;
    Int _frameListSum = 0;
    std::vector<Int> _frameList;
    platform::ListenerId _addedListener = 0;
};

}  // namespace com::quorvel
