#pragma once
// Which back end draws the frames. Our CPU compositor wins wherever OpenGL is only a software
// rasteriser (virtual machines, CI runners, remote desktops) or missing; SDL's renderer is used
// where a real GPU driver exists. The environment variable TESSALINES_RENDERER ("cpu" or "gpu")
// overrides the automatic choice; headless runs always use the CPU compositor.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Window;

namespace platform {

class RenderBackend;

enum class RendererKind { CPU, GPU };

struct RendererChoice {
    RendererKind kind;
    // Why, for the one trace line the application writes at start.
    std::string reason;
};

// The decision alone. env is TESSALINES_RENDERER's value (null when unset); glRenderer is OpenGL's
// renderer string, or nullopt when no OpenGL context could be made. An unknown env value is
// reported in the reason and the automatic choice applies.
RendererChoice chooseRenderer(const char* env, bool headless, const std::optional<std::string>& glRenderer);

// True for renderer strings of software OpenGL implementations.
bool isSoftwareOpenGl(std::string_view glRenderer);

// Makes a throw-away hidden window and OpenGL context to read the renderer string; nullopt when
// there is no OpenGL. Needs SDL's video subsystem.
std::optional<std::string> probeOpenGlRenderer();

// The back end of the chosen kind, so that only the rendering code knows the back ends' classes:
// the CPU compositor presents into window (null: an off-screen frame), SDL's back end draws through
// renderer. Neither handle is owned.
std::unique_ptr<RenderBackend> makeBackend(RendererKind kind, SDL_Window* window, SDL_Renderer* renderer);

}  // namespace platform
