#pragma once
// SDL's OpenGL renderer as a back end under test. It takes the road every real GPU takes (custom
// blend modes over premultiplied textures), which SDL's software renderer refuses, so only this
// exercises it. It joins the suites that draw through every back end when TESSALINES_TEST_OPENGL=1,
// which the ctest entry platform_tests.opengl sets while it runs them on a private Xvfb server.
#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace harness
