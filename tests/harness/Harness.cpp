/*
 * Ties each test to the platform's statics: construction resets them, makes Lib headless and gives
 * it a clock reading _now, and destruction undoes all three. Time moves only through advance and
 * frame, which add to _now before running the application's steps.
 */
#include "tests/harness/Harness.hpp"

#include "platform/core/Error.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/system/Lib.hpp"

namespace harness {

using platform::Lib;

void Harness::resetStatics() { platform::StaticReset::all(); }

Harness::Harness(Options options) : _options(options), _now(options.startTime) {
    resetStatics();
    Lib::setHeadless(true);
    // The clock reads this harness's _now through the captured this; the destructor clears it
    // before the harness is gone.
    Lib::setClock([this] { return _now; });
    if (options.open) Lib::create(nullptr, options.width, options.height, options.frameRate, options.color, 0, "test");
}

Harness::~Harness() {
    resetStatics();
    Lib::setClock(nullptr);
    Lib::setHeadless(false);
}

platform::Application& Harness::app() {
    auto* app = Lib::application();
    if (!app) throw platform::Error("Harness: no application is open");
    return *app;
}

void Harness::advance(Int ms) {
    _now += ms;
    app().fireTimers();
}

void Harness::frame(Int ms) {
    _now += ms;
    auto& a = app();
    a.dispatchEvents();
    a.fireTimers();
    a.enterFrame();
    a.renderFrame();
}

void Harness::frames(int count, Int ms) {
    for (int i = 0; i < count; ++i) frame(ms);
}

void Harness::post(const platform::SystemEvent& event) { app().post(event); }

void Harness::deliver() { app().dispatchEvents(); }

std::uint32_t Harness::pixel(Int x, Int y) { return app().pixelAt(x, y); }

}  // namespace harness
