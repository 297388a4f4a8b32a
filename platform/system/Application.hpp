#pragma once
// The running program's host: one stage with its root sprite, the clock, the repeating timers, and
// either an SDL window (interactive) or an off-screen frame of the CPU compositor (headless). Exactly one
// Application exists at a time; Lib creates it. Everything it calls back runs on this thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Int.hpp"
#include "platform/display/HitTest.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/RendererChoice.hpp"
#include "platform/system/SystemEvent.hpp"

namespace platform {

class Sprite;
class Timer;
class RenderBackend;

struct WindowConfig {
    Int width = 800;
    Int height = 600;
    Float frameRate = 60;
    Int color = 0xFFFFFF;
    Int flags = 0;
    std::string title;
    // The application's name, as SDL gives it to the system (the screensaver it keeps off while
    // the window is open, the sound server); empty: SDL's own default.
    std::string name;
    bool headless = false;
};

class Application final : public StageHost {
public:
    // Opens the window (or the off-screen surface when config.headless). Throws Error when SDL
    // cannot open a window.
    explicit Application(const WindowConfig& config);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();

    Stage& stage() { return *_stage; }
    std::shared_ptr<Stage> stagePtr() { return _stage; }
    const std::shared_ptr<Sprite>& root() { return _root; }
    bool headless() const { return _headless; }
    // What the window was asked for (size, rate, colour, flags, title).
    const WindowConfig& config() const { return _config; }

    // Milliseconds since the application started, or the harness's clock when one is set.
    Int now() const;
    void setClock(std::function<Int()> clock) { _clock = std::move(clock); }

    void addTimer(const std::shared_ptr<Timer>& timer);

    // Queues a device or window event; it reaches the stage at the next dispatchEvents().
    void post(const SystemEvent& event) { _queue.push_back(event); }
    // Reads the window system's pending events into the queue (interactive only).
    void pollWindowEvents();
    // Sends the queued events to the stage, in order.
    void dispatchEvents();
    void fireTimers();
    // Sends "enterFrame" to the stage.
    void enterFrame();
    // Draws the display list into the back buffer and shows it.
    void renderFrame();
    // What draws the frames (platform-internal).
    RenderBackend& backend() { return *_backend; }
    // True once a quit was asked and handled (the window closed or destroyed, a quit signal); run()
    // then returns.
    bool quitRequested() const { return _quit; }
    // Runs the interactive loop until the window is closed.
    void run();

    // The last rendered frame's pixels as straight 0xAARRGGBB, row after row.
    std::vector<std::uint32_t> readPixels() const;
    std::uint32_t pixelAt(Int x, Int y) const;

    // StageHost
    void applyDisplayState(StageDisplayState state) override;
    void applyFrameRate(Float frameRate) override;
    void resizeWindow(Int width, Int height) override;

private:
    void handle(const SystemEvent& event);
    void dispatchInput(const SystemEvent& event);
    // The one place that settles which back end draws: it takes the kind chooseRenderer chose
    // (before the window, which is made for it), makes the SDL renderer that kind needs, falls back
    // to the CPU compositor where that cannot be made, writes the "Drawing with" line (windowed),
    // and makes the back end through makeBackend.
    void createBackend(const RendererChoice& choice);
    struct Window;
    WindowConfig _config;
    std::unique_ptr<Window> _window;
    std::unique_ptr<RenderBackend> _backend;
    DrawList _drawList;
    std::shared_ptr<Stage> _stage;
    std::shared_ptr<Sprite> _root;
    std::vector<std::weak_ptr<Timer>> _timers;
    std::deque<SystemEvent> _queue;
    ClickTracker _clicks;
    std::function<Int()> _clock;
    std::uint64_t _startTicks = 0;
    bool _headless;
    bool _quit = false;
};

}  // namespace platform
