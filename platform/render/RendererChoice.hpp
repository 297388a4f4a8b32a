#pragma once
// Which back end draws the frames. Our CPU compositor wins wherever OpenGL is only a software
// rasteriser (virtual machines, CI runners, remote desktops) or missing; SDL's renderer is used
// where a real GPU driver exists. The environment variable TESSALINES_RENDERER ("cpu" or "gpu")
// overrides the automatic choice; headless runs always use the CPU compositor.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;

namespace platform {

class RenderBackend;

enum class RendererKind { CPU, GPU };

struct RendererChoice {
    RendererKind kind;
    // Why, for the one line the application writes at start.
    std::string reason;
    // Whether OpenGL was asked and answered with a hardware driver (false when not asked).
    bool hardwareOpenGl = false;
};

// What asking OpenGL gave. A question that got no answer is not a machine without OpenGL: the
// reason line names its cause, so that a probe slowed past its limit or crashed is not mistaken
// for a missing GPU.
struct OpenGlAnswer {
    enum class Kind {
        Renderer,    // OpenGL is there; detail is its renderer string
        NoOpenGl,    // asked and answered: no context could be made; detail is SDL's reason
        Unanswered,  // the question failed; detail is why (no answer in time, a crash, ...)
    };
    Kind kind = Kind::Unanswered;
    std::string detail;
};

// The one reading of TESSALINES_RENDERER (env, null when unset) and the decision. askOpenGl is
// called only when neither the environment nor a headless run decides; every answer but a
// hardware renderer gives the CPU compositor, the choice that works everywhere. An unknown env
// value is reported in the reason and the automatic choice applies.
RendererChoice chooseRenderer(const char* env, bool headless, const std::function<OpenGlAnswer()>& askOpenGl);

// True for renderer strings of software OpenGL implementations.
bool isSoftwareOpenGl(std::string_view glRenderer);

// Asks OpenGL what it runs on from a short-lived child process (this program, started again), so
// that nothing the question loads stays in this one: the driver's threads, its memory, a driver
// that crashes. videoDrivers is the list of SDL video drivers the child may use (SDL's hint format).
// Unanswered when the child cannot be started, does not answer within limit, ends without an
// answer or gives one that is empty or not understood, or as soon as abandon() turns true (checked
// a few times a second: a quit signal, say). The child is gone and reaped on return either way.
OpenGlAnswer probeOpenGlRenderer(const std::string& videoDrivers, std::chrono::milliseconds limit,
                                 const std::function<bool()>& abandon);

// probeOpenGlRenderer with the answering program given: program is started with argv (its first
// element is the child's argv[0]), this process's environment and the probe's variable, which
// holds videoDrivers. The child answers with one line on its standard output: "renderer: NAME" or
// "none: REASON". For tests, which put fake answering programs in the probe's place.
OpenGlAnswer probeOpenGlRendererWith(const std::string& program, const std::vector<std::string>& argv,
                                     const std::string& videoDrivers, std::chrono::milliseconds limit,
                                     const std::function<bool()>& abandon);

// The back end of the chosen kind, so that only the rendering code knows the back ends' classes:
// the CPU compositor presents into window (null: an off-screen frame), SDL's back end draws through
// renderer. Neither handle is owned.
std::unique_ptr<RenderBackend> makeBackend(RendererKind kind, SDL_Window* window, SDL_Renderer* renderer);

}  // namespace platform
