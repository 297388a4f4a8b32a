#pragma once
// The back ends that the render suites draw through, one list for all of them, made by walking
// RendererKind: a new kind stops the build here until it says how a test makes its back end off
// screen, and then RenderConformanceTest (every golden picture), BackendParityTest (against the
// CPU compositor) and TextureCacheContractTest run it.
//
// SDL's OpenGL renderer takes the road every real GPU takes (custom blend modes over premultiplied
// textures), which SDL's software renderer refuses, so only it exercises that road. It joins the
// list when TESSALINES_TEST_OPENGL=1, which the ctest entry platform_tests.opengl sets while it runs
// the suites on a private Xvfb server.
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/RenderBackend.hpp"
#include "platform/render/RendererChoice.hpp"
#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/sdl/SdlBackend.hpp"

namespace harness {

inline bool openGlRequested() {
    const char* value = std::getenv("TESSALINES_TEST_OPENGL");
    return value && std::string(value) == "1";
}

// The OpenGL back end, or null with the reason in why: no display, no OpenGL, or a renderer that
// refuses custom blend modes (then it would not test what it is here for).
inline std::unique_ptr<platform::SdlBackend> openGlBackend(std::string& why) {
    auto backend = platform::SdlBackend::offscreen(platform::SdlBackend::Offscreen::OPENGL, &why);
    if (!backend) {
        why = "no OpenGL renderer: " + why;
        return nullptr;
    }
    if (!backend->customBlending()) {
        why = std::string("the OpenGL renderer (") + backend->rendererName() + ") refuses custom blend modes";
        return nullptr;
    }
    return backend;
}

struct BackendFactory {
    // The test parameter's name; golden pictures' diff files carry it too.
    std::string name;
    platform::RendererKind kind;
    // Null with the reason in why when the back end cannot be had here.
    std::function<std::unique_ptr<platform::RenderBackend>(std::string& why)> make;
    // Missing is a skip, said aloud, rather than a failure: a renderer that needs a display.
    bool optional = false;
};

// What GoogleTest shows of a parameter.
inline void PrintTo(const BackendFactory& factory, std::ostream* out) { *out << factory.name; }

// The back ends of one kind that a test can make off screen.
inline std::vector<BackendFactory> backendsOfKind(platform::RendererKind kind) {
    using platform::RenderBackend;
    switch (kind) {
        case platform::RendererKind::CPU:
            return {{"cpu", kind, [](std::string&) {
                         return std::unique_ptr<RenderBackend>(std::make_unique<platform::CpuBackend>());
                     }}};
        case platform::RendererKind::GPU: {
            // SDL's software renderer, which exists headless; OpenGL where asked for.
            std::vector<BackendFactory> list = {{"sdl", kind, [](std::string& why) {
                                                     return std::unique_ptr<RenderBackend>(
                                                         platform::SdlBackend::offscreen({}, &why));
                                                 }}};
            if (openGlRequested())
                list.push_back({"opengl", kind,
                                [](std::string& why) { return std::unique_ptr<RenderBackend>(openGlBackend(why)); },
                                true});
            return list;
        }
        case platform::RendererKind::COUNT:  // not a kind
            break;
    }
    return {};
}

// Every kind's back ends, in the enum's order.
inline std::vector<BackendFactory> everyBackend() {
    std::vector<BackendFactory> list;
    for (std::size_t i = 0; i < platform::RENDERER_KIND_COUNT; ++i)
        for (BackendFactory& factory : backendsOfKind(static_cast<platform::RendererKind>(i)))
            list.push_back(std::move(factory));
    return list;
}

}  // namespace harness
