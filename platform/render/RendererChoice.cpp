#include "platform/render/RendererChoice.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/sdl/SdlBackend.hpp"
#include "platform/system/SdlHandle.hpp"

namespace platform {

bool isSoftwareOpenGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice chooseRenderer(const char* env, bool headless, const std::optional<std::string>& glRenderer) {
    std::string note;
    if (env && *env) {
        const std::string_view value(env);
        if (value == "cpu") return {RendererKind::CPU, "TESSALINES_RENDERER=cpu"};
        if (value == "gpu" && !headless) return {RendererKind::GPU, "TESSALINES_RENDERER=gpu"};
        if (value != "gpu") note = "unknown TESSALINES_RENDERER \"" + std::string(value) + "\" (use cpu or gpu); ";
    }
    if (headless) return {RendererKind::CPU, note + "headless"};
    if (!glRenderer) return {RendererKind::CPU, note + "no OpenGL"};
    if (isSoftwareOpenGl(*glRenderer)) return {RendererKind::CPU, note + "software OpenGL (" + *glRenderer + ")"};
    return {RendererKind::GPU, note + "OpenGL on " + *glRenderer};
}

std::optional<std::string> probeOpenGlRenderer() {
    SdlOwner<SDL_Window> window(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
    if (!window) return std::nullopt;
    std::optional<std::string> result;
    if (SDL_GLContext context = SDL_GL_CreateContext(window.get())) {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
        if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const unsigned char* name = getString(GL_RENDERER_NAME)) result = reinterpret_cast<const char*>(name);
        SDL_GL_DeleteContext(context);
    }
    return result;
}

std::unique_ptr<RenderBackend> makeBackend(RendererKind kind, SDL_Window* window, SDL_Renderer* renderer) {
    if (kind == RendererKind::CPU) return std::make_unique<CpuBackend>(window);
    return std::make_unique<SdlBackend>(renderer);
}

}  // namespace platform
