#include "platform/system/Application.hpp"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.hpp"
#include "platform/display/HitTest.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/render/DrawListBuilder.hpp"
#include "platform/render/RenderBackend.hpp"
#include "platform/render/RendererChoice.hpp"
#include "platform/system/DisplayWatch.hpp"
#include "platform/system/JoystickEvent.hpp"
#include "platform/system/KeyMap.hpp"
#include "platform/system/KeyboardEvent.hpp"
#include "platform/system/MouseEvent.hpp"
#include "platform/system/Multitouch.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "platform/system/SdlHandle.hpp"
#include "platform/system/SlotTable.hpp"
#include "platform/system/Timer.hpp"
#include "platform/system/TouchEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/WindowFlags.hpp"

namespace platform {

namespace {
Application* g_instance = nullptr;

// How long OpenGL's answer may take: a child process starts and loads a driver, which a machine
// busy many times over can slow tenfold. Without an answer the compositor draws.
constexpr std::chrono::seconds OPENGL_PROBE_PATIENCE{30};

// A software OpenGL driver allocates its vertex uploads afresh every frame and frees them again;
// glibc then hands the top of the heap back to the kernel each time and takes it back page by page
// through faults, which cost SDL's renderer about a third of its main thread at 5,000 sprites under
// llvmpipe. Keeping some freed memory in the process ends that churn.
void keepFreedHeap() {
#ifdef __GLIBC__
    static constexpr int KEPT_BYTES = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
#endif
}

// What the window is made with for the chosen kind of back end: its flags, and how SDL shows its
// surface (set before the video subsystem starts).
Uint32 prepareWindowFor(const RendererChoice& choice, bool hardware) {
    switch (choice.kind) {
        case RendererKind::CPU:
            // Left to itself, SDL shows a window surface through an OpenGL texture, which on a
            // software rasteriser costs about 4 ms a frame at 1280 x 720; the window system's
            // shared-memory image costs under 1 ms. Only a hardware OpenGL is worth the texture
            // path. SDL's environment variable of the same hint still wins over this.
            if (!choice.hardwareOpenGl) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            return 0;
        case RendererKind::GPU:
            return hardware ? SDL_WINDOW_OPENGL : 0;
        case RendererKind::COUNT:  // not a kind
            break;
    }
    return 0;
}
}  // namespace

// The SDL objects behind the application; each is released in the destructor, in reverse order.
struct Application::Window {
    SdlOwner<SDL_Window> window;
    SdlOwner<SDL_Renderer> renderer;
    bool displayWatched = false;  // DisplayWatch::prepare ran
    bool videoInitialised = false;
    bool joystickInitialised = false;
    // Open pads by SDL instance id, their slots, and each slot's current axis values.
    std::map<SDL_JoystickID, SDL_Joystick*> joysticks;
    SlotTable pads;
    std::map<Int, std::vector<Float>> padAxes;
    // Fingers by touch device and finger id.
    SlotTable fingers;

    ~Window() {
        for (auto& [id, joystick] : joysticks) SDL_JoystickClose(joystick);
        if (joystickInitialised) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        // Before the video subsystem goes, which the owners' own destruction would follow.
        renderer.reset();
        window.reset();
        if (displayWatched) DisplayWatch::release();
        if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Application::Application(const WindowConfig& config)
    : _config(config), _window(std::make_unique<Window>()), _headless(config.headless) {
    if (g_instance) throw Error("An application is already running");
    Int width = std::max<Int>(1, config.width), height = std::max<Int>(1, config.height);
    if (!_headless) {
        keepFreedHeap();
        DisplayWatch::prepare();
        _window->displayWatched = true;
        // Chosen before the window exists, so that a window for SDL's OpenGL renderer is made for
        // OpenGL at once (the renderer would otherwise make it again, under another id). The
        // question to OpenGL is skipped when the environment already decides.
        const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const RendererChoice choice = chooseRenderer(std::getenv("TESSALINES_RENDERER"), false, [drivers] {
            return probeOpenGlRenderer(drivers ? drivers : "", OPENGL_PROBE_PATIENCE, ProcessGuard::quitSignalled);
        });
        const bool hardware = (config.flags & WindowFlags::HARDWARE) != 0;
        // Made hidden and shown once watched: showing waits for the window system, which must not
        // wait forever on a window destroyed from outside meanwhile.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | prepareWindowFor(choice, hardware);
        // A quit during the OpenGL question stops the start before it connects to the display.
        ProcessGuard::leaveStartOnQuit();
        // SDL reads it as its video starts, which asks the session's screensaver to stay off under it.
        SDL_SetHint(SDL_HINT_APP_NAME, config.name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            // The connect does not retry a wait that a quit signal interrupted: the user's quit.
            if (ProcessGuard::quitSignalled()) throw QuitDuringStart();
            throw Error(std::string("cannot open a window: could not open the display: ") + SDL_GetError());
        }
        _window->videoInitialised = true;
        if (config.flags & WindowFlags::FULLSCREEN) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (config.flags & WindowFlags::BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
        if (config.flags & WindowFlags::RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
        _window->window.reset(SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               width, height, flags));
        if (!_window->window) throw Error(std::string("cannot open a window: ") + SDL_GetError());
        DisplayWatch::watch(_window->window.get());
        // Before the window is shown, while no one has seen it on the screen (see createBackend).
        createBackend(choice);
        SDL_ShowWindow(_window->window.get());
        SDL_GetWindowSize(_window->window.get(), &width, &height);
        // Pads are optional: without the subsystem the game simply sees none.
        _window->joystickInitialised = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // A refusal during the start, while the window still exists, is a fault.
        DisplayWatch::check();
    } else {
        createBackend(chooseRenderer(std::getenv("TESSALINES_RENDERER"), true, {}));
    }
    _startTicks = SDL_GetTicks64();
    _stage = std::make_shared<Stage>(width, height, config.color, config.frameRate, this);
    if (!_headless && (config.flags & WindowFlags::FULLSCREEN))
        _stage->hostDisplayStateChanged(StageDisplayState::FULL_SCREEN);
    _root = std::make_shared<Sprite>();
    _stage->addChild(_root);
    // Headless, tests inject fingers as events, so touch input is always there.
    Multitouch::supportsTouchEvents = _headless || SDL_GetNumTouchDevices() > 0;
    Multitouch::inputMode = MultitouchInputMode::NONE;
    g_instance = this;
}

Application::~Application() {
    g_instance = nullptr;
    _stage->detachHost();
    _timers.clear();
    _backend.reset();
}

void Application::createBackend(const RendererChoice& choice) {
    RendererKind kind = choice.kind;
    switch (kind) {
        case RendererKind::CPU:
            break;
        case RendererKind::GPU: {
            // SDL's OpenGL renderer crashes when made for a window that is gone (it reads the
            // attributes of the window without looking whether the lookup failed): not at all when
            // the window has gone already, and the compositor draws for the moment the program
            // needs to end. A GPU renderer that cannot be made leaves the compositor too, which
            // always works.
            if (DisplayWatch::windowDestroyedNow()) {
                kind = RendererKind::CPU;
                break;
            }
            Uint32 rendererFlags =
                (_config.flags & WindowFlags::HARDWARE) ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
            if (_config.flags & WindowFlags::VSYNC) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
            _window->renderer.reset(SDL_CreateRenderer(_window->window.get(), -1, rendererFlags));
            if (!_window->renderer) kind = RendererKind::CPU;
            break;
        }
        case RendererKind::COUNT:  // not a kind
            assert(false);
            kind = RendererKind::CPU;
            break;
    }
    _backend = makeBackend(kind, _window->window.get(), _window->renderer.get());
    assert(_backend);
    // Standard output carries the game's trace alone; which renderer draws is a diagnostic.
    if (!_headless)
        ProcessGuard::writeError(std::string("Drawing with ") + rendererKindInfo(kind).description + ": " +
                                 choice.reason + "\n");
}

Application* Application::instance() { return g_instance; }

Int Application::now() const {
    if (_clock) return _clock();
    return static_cast<Int>(SDL_GetTicks64() - _startTicks);
}

void Application::addTimer(const std::shared_ptr<Timer>& timer) { _timers.push_back(timer); }

namespace {

std::optional<MouseButton> mouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        default:
            return std::nullopt;
    }
}

Float axisValue(Sint16 value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

std::string fingerKey(const SDL_TouchFingerEvent& e) {
    return std::to_string(e.touchId) + ":" + std::to_string(e.fingerId);
}

}  // namespace

void Application::pollWindowEvents() {
    if (_headless) return;
    // A hang-up and a window that the window system destroyed end the program as closing it does.
    DisplayWatch::check();
    if (ProcessGuard::quitSignalled() || DisplayWatch::windowDestroyed()) post(QuitRequested{});
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                post(QuitRequested{});
                break;
            case SDL_MOUSEMOTION:
                post(MouseMoved{static_cast<Float>(e.motion.x), static_cast<Float>(e.motion.y)});
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        post(WindowResized{e.window.data1, e.window.data2});
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        post(FocusGained{});
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        post(FocusLost{});
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        post(QuitRequested{});
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const SDL_Keysym& k = e.key.keysym;
                KeyStroke stroke =
                    KeyMap::translate(k.scancode, k.sym, (k.mod & KMOD_SHIFT) != 0, (k.mod & KMOD_CAPS) != 0);
                if (stroke.keyCode == 0) break;
                bool shift = (k.mod & KMOD_SHIFT) != 0, ctrl = (k.mod & KMOD_CTRL) != 0, alt = (k.mod & KMOD_ALT) != 0;
                // Auto-repeat comes as further key-downs, as the input layer expects.
                if (e.type == SDL_KEYDOWN)
                    post(KeyDown{stroke.keyCode, stroke.charCode, shift, ctrl, alt});
                else
                    post(KeyUp{stroke.keyCode, stroke.charCode, shift, ctrl, alt});
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (auto button = mouseButton(e.button.button)) {
                    post(MouseMoved{static_cast<Float>(e.button.x), static_cast<Float>(e.button.y)});
                    if (e.type == SDL_MOUSEBUTTONDOWN)
                        post(MouseButtonDown{*button});
                    else
                        post(MouseButtonUp{*button});
                }
                break;
            case SDL_MOUSEWHEEL: {
                Int delta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (delta != 0) post(MouseWheel{delta});  // sideways scrolling has no vertical notch
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives fingers 0 … 1 across the window and 64-bit ids; the stage wants pixels
                // and small ids.
                Float x = e.tfinger.x * _stage->get_stageWidth(), y = e.tfinger.y * _stage->get_stageHeight();
                std::string key = fingerKey(e.tfinger);
                if (e.type == SDL_FINGERDOWN) {
                    post(TouchBegin{_window->fingers.acquire(key), x, y});
                } else if (e.type == SDL_FINGERMOTION) {
                    if (auto id = _window->fingers.find(key)) post(TouchMove{*id, x, y});
                } else if (auto id = _window->fingers.release(key)) {
                    post(TouchEnd{*id, x, y});
                }
                break;
            }
            case SDL_JOYDEVICEADDED: {
                SDL_Joystick* joystick = SDL_JoystickOpen(e.jdevice.which);
                if (!joystick) break;
                SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
                if (_window->joysticks.count(instance)) {
                    SDL_JoystickClose(joystick);  // announced twice: keep the one handle
                    break;
                }
                _window->joysticks[instance] = joystick;
                char guid[33] = {};
                SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
                Int slot = _window->pads.acquire(std::to_string(instance), guid);
                _window->padAxes[slot].assign(static_cast<size_t>(std::max(0, SDL_JoystickNumAxes(joystick))), 0.0);
                break;
            }
            case SDL_JOYDEVICEREMOVED: {
                auto it = _window->joysticks.find(e.jdevice.which);
                if (it == _window->joysticks.end()) break;
                SDL_JoystickClose(it->second);
                _window->joysticks.erase(it);
                _window->pads.release(std::to_string(e.jdevice.which));
                break;
            }
            case SDL_JOYAXISMOTION:
                if (auto slot = _window->pads.find(std::to_string(e.jaxis.which))) {
                    auto& axes = _window->padAxes[*slot];
                    if (e.jaxis.axis >= axes.size()) axes.resize(e.jaxis.axis + 1u, 0.0);
                    axes[e.jaxis.axis] = axisValue(e.jaxis.value);
                    post(JoyAxisMoved{*slot, axes});
                }
                break;
            case SDL_JOYBALLMOTION:
                if (auto slot = _window->pads.find(std::to_string(e.jball.which)))
                    post(JoyBallMoved{*slot, e.jball.ball, static_cast<Float>(e.jball.xrel),
                                      static_cast<Float>(e.jball.yrel)});
                break;
            case SDL_JOYHATMOTION:
                if (auto slot = _window->pads.find(std::to_string(e.jhat.which))) {
                    Uint8 v = e.jhat.value;
                    Float x = ((v & SDL_HAT_RIGHT) ? 1 : 0) - ((v & SDL_HAT_LEFT) ? 1 : 0);
                    Float y = ((v & SDL_HAT_DOWN) ? 1 : 0) - ((v & SDL_HAT_UP) ? 1 : 0);
                    post(JoyHatMoved{*slot, e.jhat.hat, x, y});
                }
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                if (auto slot = _window->pads.find(std::to_string(e.jbutton.which))) {
                    if (e.type == SDL_JOYBUTTONDOWN)
                        post(JoyButtonDown{*slot, e.jbutton.button});
                    else
                        post(JoyButtonUp{*slot, e.jbutton.button});
                }
                break;
            default:
                break;
        }
    }
}

void Application::dispatchEvents() {
    while (!_queue.empty()) {
        SystemEvent event = _queue.front();
        _queue.pop_front();
        handle(event);
    }
}

void Application::handle(const SystemEvent& event) {
    std::visit(
        [this, &event](const auto& e) {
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
            } else {
                dispatchInput(event);
            }
        },
        event);
}

namespace {

const char* buttonEventType(MouseButton button, bool down) {
    switch (button) {
        case MouseButton::MIDDLE:
            return down ? MouseEvent::MIDDLE_MOUSE_DOWN : MouseEvent::MIDDLE_MOUSE_UP;
        case MouseButton::RIGHT:
            return down ? MouseEvent::RIGHT_MOUSE_DOWN : MouseEvent::RIGHT_MOUSE_UP;
        default:
            return down ? MouseEvent::MOUSE_DOWN : MouseEvent::MOUSE_UP;
    }
}

}  // namespace

// The device events become stage events; below the stage only a click reaches the object under
// the pointer (HitTest).
void Application::dispatchInput(const SystemEvent& event) {
    Stage& stage = *_stage;
    ClickTracker& clicks = _clicks;
    std::visit(
        [&stage, &clicks](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, KeyDown> || std::is_same_v<T, KeyUp>) {
                KeyboardEvent ev(std::is_same_v<T, KeyDown> ? KeyboardEvent::KEY_DOWN : KeyboardEvent::KEY_UP,
                                 e.charCode, e.keyCode, e.shiftKey, e.ctrlKey, e.altKey);
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, MouseButtonDown> || std::is_same_v<T, MouseButtonUp>) {
                constexpr bool down = std::is_same_v<T, MouseButtonDown>;
                MouseEvent ev(buttonEventType(e.button, down), stage.mouseStageX(), stage.mouseStageY(), down);
                stage.dispatchEvent(ev);
                if (e.button == MouseButton::LEFT) {
                    if (down)
                        clicks.pressed(stage);
                    else
                        clicks.released(stage);
                }
            } else if constexpr (std::is_same_v<T, MouseWheel>) {
                MouseEvent ev(MouseEvent::MOUSE_WHEEL, stage.mouseStageX(), stage.mouseStageY(), false, e.delta);
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, TouchBegin> || std::is_same_v<T, TouchMove> ||
                                 std::is_same_v<T, TouchEnd>) {
                if (Multitouch::inputMode != MultitouchInputMode::TOUCH_POINT) return;
                const char* type = std::is_same_v<T, TouchBegin>  ? TouchEvent::TOUCH_BEGIN
                                   : std::is_same_v<T, TouchMove> ? TouchEvent::TOUCH_MOVE
                                                                  : TouchEvent::TOUCH_END;
                TouchEvent ev(type, e.id, e.x, e.y);
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, JoyAxisMoved>) {
                JoystickEvent ev(JoystickEvent::AXIS_MOVE, e.device);
                ev.axis = e.axes;
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, JoyBallMoved>) {
                JoystickEvent ev(JoystickEvent::BALL_MOVE, e.device, e.ball, e.x, e.y);
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, JoyHatMoved>) {
                JoystickEvent ev(JoystickEvent::HAT_MOVE, e.device, e.hat, e.x, e.y);
                stage.dispatchEvent(ev);
            } else if constexpr (std::is_same_v<T, JoyButtonDown> || std::is_same_v<T, JoyButtonUp>) {
                JoystickEvent ev(
                    std::is_same_v<T, JoyButtonDown> ? JoystickEvent::BUTTON_DOWN : JoystickEvent::BUTTON_UP, e.device,
                    e.button);
                stage.dispatchEvent(ev);
            }
        },
        event);
}

void Application::fireTimers() {
    // Lines traced on other threads reach the trace function (the console's, say) here, on this
    // thread, before anything of this pass can trace after them.
    deliverTraces();
    Int t = now();
    // Callbacks may start or drop timers: walk a snapshot and prune afterwards.
    auto timers = _timers;
    for (auto& weak : timers)
        if (auto timer = weak.lock()) timer->poll(t);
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
    _drawList.clear();
    appendToDrawList(*_stage, _drawList);
    _backend->render(_drawList, _stage->get_stageWidth(), _stage->get_stageHeight(),
                     static_cast<std::uint32_t>(_stage->color) & 0xFFFFFF);
    _backend->present();
}

void Application::run() {
    double nextFrame = now();
    while (!_quit) {
        pollWindowEvents();
        dispatchEvents();
        if (_quit) break;
        fireTimers();
        double t = now();
        if (t >= nextFrame) {
            double interval = 1000.0 / std::max(1.0, _stage->get_frameRate());
            nextFrame += interval;
            // After a stall, start counting again from now instead of racing to catch up.
            if (nextFrame < t) nextFrame = t + interval;
            enterFrame();
            renderFrame();
        } else {
            // Sleep until the next frame or timer is due, waking early for window events.
            double wait = nextFrame - t;
            for (auto& weak : _timers)
                if (auto timer = weak.lock(); timer && timer->running())
                    wait = std::min<double>(wait, timer->dueIn(now()));
            SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(wait)));
        }
    }
    // However the loop ended (a close, a signal, the window destroyed), a display lost meanwhile or
    // a refused request is what the program ends with.
    if (!_headless) DisplayWatch::settle();
}

std::vector<std::uint32_t> Application::readPixels() const { return _backend->readPixels(); }

std::uint32_t Application::pixelAt(Int x, Int y) const { return _backend->pixelAt(x, y); }

void Application::applyDisplayState(StageDisplayState state) {
    if (!_window->window) return;
    SDL_SetWindowFullscreen(_window->window.get(),
                            state == StageDisplayState::NORMAL ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    int w = 0, h = 0;
    SDL_GetWindowSize(_window->window.get(), &w, &h);
    // The stage takes the size the window really has. Where SDL believes another (a full-screen
    // request nobody carried out), SDL is told, so that the frames it shows have that size too; a
    // window manager still busy with the request reports the final size later, as a resize.
    int realW = 0, realH = 0;
    if (DisplayWatch::windowSystemSize(_window->window.get(), realW, realH) && (realW != w || realH != h)) {
        SDL_SetWindowSize(_window->window.get(), realW, realH);
        w = realW;
        h = realH;
    }
    _stage->hostResized(w, h);
}

void Application::applyFrameRate(Float) {}

void Application::resizeWindow(Int width, Int height) {
    if (width <= 0 || height <= 0) return;
    if (_window->window) {
        SDL_SetWindowSize(_window->window.get(), width, height);
        return;
    }
    // Headless: the compositor draws the stage's new size from the next frame on.
    _stage->hostResized(width, height);
}

}  // namespace platform
