/*
 * Wraps SDL in a single application instance. The constructor opens either a window with a
 * hardware or software renderer, or a software renderer over an off-screen surface when headless,
 * then builds the stage with this object as its host and adds a root sprite. run is the main loop:
 * it turns SDL events into queued system events, hands them to the stage, fires the platform
 * timers, and at the stage's frame rate dispatches the enter-frame event and draws. Only one
 * instance may exist at a time; a file-scope pointer is set last in the constructor and cleared in
 * the destructor.
 */
#include "platform/Application.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/Error.hpp"
#include "platform/Renderer.hpp"
#include "platform/Sprite.hpp"
#include "platform/Timer.hpp"
#include "platform/WindowFlags.hpp"

namespace platform {

namespace {
// Set only when construction succeeds, so a constructor that throws leaves no stale instance
// behind.
Application* g_instance = nullptr;
}

// The SDL objects behind the application; each is released in the destructor, in reverse order.
struct Application::Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless back buffer
    bool videoInitialised = false;

    // The renderer goes first because it draws into the window or surface; the video subsystem is
    // quit only when this object initialised it.
    ~Window() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Application::Application(const WindowConfig& config)
    : _config(config), _window(std::make_unique<Window>()), _headless(config.headless) {
    // Checked before any SDL call, so a refused second application touches nothing.
    if (g_instance) throw Error("An application is already running");
    // Sizes below 1 are raised to 1: a 0 × 600 configuration opens at 1 × 600.
    Int width = std::max<Int>(1, config.width), height = std::max<Int>(1, config.height);
    if (_headless) {
        // Off-screen: a software renderer over a plain surface needs no video driver at all.
        _window->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!_window->surface) throw Error(std::string("Cannot create the off-screen surface: ") + SDL_GetError());
        // A failed software renderer is caught by the shared check after the branch.
        _window->renderer = SDL_CreateSoftwareRenderer(_window->surface);
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw Error(std::string("Cannot open a window: ") + SDL_GetError());
        _window->videoInitialised = true;
        Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
        // Desktop fullscreen leaves the display mode as it is and gives the window the desktop
        // size.
        if (config.flags & WindowFlags::FULLSCREEN) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (config.flags & WindowFlags::BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
        if (config.flags & WindowFlags::RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
        _window->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           width, height, flags);
        if (!_window->window) throw Error(std::string("Cannot open a window: ") + SDL_GetError());
        Uint32 rendererFlags = 0;
        if (config.flags & WindowFlags::VSYNC) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
        // Hardware is tried only when asked for; a failure leaves the renderer null so that the
        // software attempt below runs.
        if (config.flags & WindowFlags::HARDWARE)
            _window->renderer = SDL_CreateRenderer(_window->window, -1, rendererFlags | SDL_RENDERER_ACCELERATED);
        // No GPU (or none asked for): SDL's software renderer draws the same display list.
        if (!_window->renderer)
            _window->renderer = SDL_CreateRenderer(_window->window, -1, rendererFlags | SDL_RENDERER_SOFTWARE);
        // Fullscreen or the window manager can change the size, so the stage is built at the size
        // SDL reports, not the one requested.
        SDL_GetWindowSize(_window->window, &width, &height);
    }
    // One check covers both branches.
    if (!_window->renderer) throw Error(std::string("Cannot create a renderer: ") + SDL_GetError());
    _renderer = std::make_unique<Renderer>(_window->renderer);
    // The origin of now(): clock readings for this application start near 0.
    _startTicks = SDL_GetTicks64();
    _stage = std::make_shared<Stage>(width, height, config.color, config.frameRate, this);
    // The stage is told it starts fullscreen so that its display state matches the window;
    // headless has no window and skips this.
    if (!_headless && (config.flags & WindowFlags::FULLSCREEN)) _stage->hostDisplayStateChanged(StageDisplayState::FULL_SCREEN);
    _root = std::make_shared<Sprite>();
    _stage->addChild(_root);
    g_instance = this;
}

Application::~Application() {
    g_instance = nullptr;
    // The stage is shared and may outlive the application, so its host link is cut before the SDL
    // objects go.
    _stage->detachHost();
    _timers.clear();
    // The renderer wrapper is released before _window, whose destructor frees the SDL renderer
    // that the wrapper uses.
    _renderer.reset();
}

Application* Application::instance() { return g_instance; }

Int Application::now() const {
    // An installed clock replaces the SDL ticks, so a caller can drive time by hand.
    if (_clock) return _clock();
    return static_cast<Int>(SDL_GetTicks64() - _startTicks);
}

void Application::addTimer(const std::shared_ptr<Timer>& timer) { _timers.push_back(timer); }

void Application::pollWindowEvents() {
    // Headless never initialised SDL events, so there is nothing to poll.
    if (_headless) return;
    SDL_Event e;
    // Each SDL event becomes a queued system event that dispatchEvents handles afterwards, in
    // order; both SDL_QUIT and a window close ask to quit.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: post(QuitRequested{}); break;
            case SDL_MOUSEMOTION: post(MouseMoved{static_cast<Float>(e.motion.x), static_cast<Float>(e.motion.y)}); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    // SDL sends SIZE_CHANGED for every size change, including ones the program
                    // makes, so a windowed resizeWindow reaches the stage this way.
                    case SDL_WINDOWEVENT_SIZE_CHANGED: post(WindowResized{e.window.data1, e.window.data2}); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: post(FocusGained{}); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: post(FocusLost{}); break;
                    case SDL_WINDOWEVENT_CLOSE: post(QuitRequested{}); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

void Application::dispatchEvents() {
    while (!_queue.empty()) {
        // The event is copied and popped before it is handled, so the handler never works on an
        // element still in the queue.
        SystemEvent event = _queue.front();
        _queue.pop_front();
        handle(event);
    }
}

void Application::handle(const SystemEvent& event) {
    // Each event type maps to one stage call; focus changes become ACTIVATE and DEACTIVATE events,
    // and a quit only sets the flag that the run loop checks.
    std::visit(
        [this](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, QuitRequested>) {
                _quit = true;
            } else if constexpr (std::is_same_v<T, WindowResized>) {
                _stage->hostResized(e.width, e.height);
            } else if constexpr (std::is_same_v<T, FocusGained>) {
                Event ev(Event::ACTIVATE);
                _stage->dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, FocusLost>) {
                Event ev(Event::DEACTIVATE);
                _stage->dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, MouseMoved>) {
                _stage->hostMouseMoved(e.x, e.y);
            }
        },
        event);
}

void Application::fireTimers() {
    // One clock reading serves every timer, so timers due together see the same instant.
    Int t = now();
    // Callbacks may start or drop timers: walk a snapshot and prune afterwards.
    auto timers = _timers;
    for (auto& weak : timers)
        if (auto timer = weak.lock()) timer->poll(t);
    // Expired and stopped timers are dropped, so a stopped timer must be added again before it is
    // polled.
    std::erase_if(_timers, [](const std::weak_ptr<Timer>& w) {
        auto t = w.lock();
        return !t || !t->running();
    });
}

void Application::enterFrame() {
    Event event(Event::ENTER_FRAME);
    _stage->dispatchEvent(event);
}

void Application::renderFrame() {
    _renderer->draw(*_stage);
    _renderer->present();
}

void Application::run() {
    // The first frame is due at once.
    double nextFrame = now();
    while (!_quit) {
        pollWindowEvents();
        dispatchEvents();
        // Checked again so that a quit handled on this pass neither fires timers nor draws another
        // frame.
        if (_quit) break;
        fireTimers();
        double t = now();
        if (t >= nextFrame) {
            // Example: at 60 frames per second the interval is about 16.67 ms; a rate below 1 is
            // treated as 1, so frames are never more than 1000 ms apart.
            double interval = 1000.0 / std::max(1.0, _stage->get_frameRate());
            // Advancing the schedule, not the current time, keeps the average rate steady when a
            // frame starts a little late.
            nextFrame += interval;
            // After a stall, start counting again from now instead of racing to catch up.
            if (nextFrame < t) nextFrame = t + interval;
            enterFrame();
            renderFrame();
        } else {
            // Sleep until the next frame or timer is due, waking early for window events.
            double wait = nextFrame - t;
            // A timer can be due before the next frame; dueIn reads the clock again, so the time
            // spent in this loop is counted.
            for (auto& weak : _timers)
                if (auto timer = weak.lock(); timer && timer->running()) wait = std::min<double>(wait, timer->dueIn(now()));
            // The wait is at least 1 ms, because a zero wait returns at once and the loop would
            // spin; the cast truncates, so 0.9 ms becomes 1.
            SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(wait)));
        }
    }
}

std::vector<std::uint32_t> Application::readPixels() const {
    return _renderer->readPixels(_stage->get_stageWidth(), _stage->get_stageHeight());
}

std::uint32_t Application::pixelAt(Int x, Int y) const {
    Int w = _stage->get_stageWidth(), h = _stage->get_stageHeight();
    // Coordinates off the stage give 0; otherwise the whole frame is read and indexed row by row,
    // so (3, 2) on a 100-wide stage is entry 203.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return readPixels()[static_cast<size_t>(y) * w + x];
}

void Application::applyDisplayState(StageDisplayState state) {
    // Headless has no window, so display-state requests change nothing.
    if (!_window->window) return;
    // NORMAL leaves fullscreen; any other state uses desktop fullscreen.
    SDL_SetWindowFullscreen(_window->window, state == StageDisplayState::NORMAL ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w = 0, h = 0;
    SDL_GetWindowSize(_window->window, &w, &h);
    // The stage gets the new size directly instead of waiting for a window event.
    _stage->hostResized(w, h);
}

// The run loop reads the stage's frame rate on every frame, so a new rate takes effect with
// nothing to do here.
void Application::applyFrameRate(Float) {}

void Application::resizeWindow(Int width, Int height) {
    // Non-positive sizes are ignored.
    if (width <= 0 || height <= 0) return;
    if (_window->window) {
        SDL_SetWindowSize(_window->window, width, height);
        return;
    }
    // Headless: the off-screen surface takes the new size at once.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    // The new surface and renderer are both made before the old ones are touched, so a failure
    // leaves the current size working.
    if (!surface) return;
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SDL_FreeSurface(surface);
        return;
    }
    // The wrapper goes first, while the SDL renderer it uses still exists.
    _renderer.reset();
    SDL_DestroyRenderer(_window->renderer);
    SDL_FreeSurface(_window->surface);
    _window->surface = surface;
    _window->renderer = renderer;
    _renderer = std::make_unique<Renderer>(renderer);
    _stage->hostResized(width, height);
}

}  // namespace platform
