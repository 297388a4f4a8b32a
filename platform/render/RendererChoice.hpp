#pragma once
// Which back end draws the frames. Our CPU compositor wins wherever OpenGL is only a software
// rasteriser (virtual machines, CI runners, remote desktops) or missing; SDL's renderer is used
// where a real GPU driver exists. The environment variable TESSALINES_RENDERER (a kind's name in
// RENDERER_KINDS: "cpu" or "gpu") overrides the automatic choice; headless runs always use the CPU
// compositor. Adding a back end: docs/ARCHITECTURE.md, "A back end".
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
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

enum class RendererKind : std::uint8_t {
    CPU,  // our compositor (platform/render/cpu/)
    GPU,  // SDL's renderer (platform/render/sdl/)
    // Not a kind: the number of kinds. A new kind goes before it.
    COUNT
};
inline constexpr std::size_t RENDERER_KIND_COUNT = static_cast<std::size_t>(RendererKind::COUNT);

// Every kind in one row: its value of TESSALINES_RENDERER, and what the line the application writes at
// start calls it ("Drawing with …").
struct RendererKindInfo {
    RendererKind kind;
    const char* name;
    const char* description;
};

inline constexpr auto RENDERER_KINDS = std::to_array<RendererKindInfo>({
    {RendererKind::CPU, "cpu", "the CPU compositor"},
    {RendererKind::GPU, "gpu", "SDL's renderer"},
});
static_assert(RENDERER_KINDS.size() == RENDERER_KIND_COUNT, "every renderer kind needs its row in RENDERER_KINDS");
static_assert(
    [] {
        for (std::size_t i = 0; i < RENDERER_KINDS.size(); ++i)
            if (static_cast<std::size_t>(RENDERER_KINDS[i].kind) != i) return false;
        return true;
    }(),
    "RENDERER_KINDS rows are in the enum's order");

constexpr const RendererKindInfo& rendererKindInfo(RendererKind kind) {
    return RENDERER_KINDS[static_cast<std::size_t>(kind)];
}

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
// element is the child's argv[0]), this process's environment and the probe's variables, which hold
// videoDrivers and this process's pid. The child answers with one line on its standard output:
// "renderer: NAME" or "none: REASON". For tests, which put fake answering programs in the probe's
// place. Call it from the thread that lives longest (the main one): the program's own probe asks the
// kernel to kill it when the thread that started it ends.
OpenGlAnswer probeOpenGlRendererWith(const std::string& program, const std::vector<std::string>& argv,
                                     const std::string& videoDrivers, std::chrono::milliseconds limit,
                                     const std::function<bool()>& abandon);

// The back end of the chosen kind, so that only the rendering code knows the back ends' classes:
// the CPU compositor presents into window (null: an off-screen frame), SDL's back end draws through
// renderer. Neither handle is owned. Null when the kind needs a handle it was not given.
std::unique_ptr<RenderBackend> makeBackend(RendererKind kind, SDL_Window* window, SDL_Renderer* renderer);

}  // namespace platform
