/*
 * Starts timers on the running Application, which polls them from its loop.
 */
#include "platform/system/Timer.hpp"

#include <algorithm>

#include "platform/core/Error.hpp"
#include "platform/system/Application.hpp"

namespace platform {

std::shared_ptr<Timer> Timer::start(Int periodMs, std::function<void()> run) {
    Application* app = Application::instance();
    if (!app) throw Error("Timer: no application is running");
    // Periods below 1 become 1, and _last starts at now, so the first call comes a full period
    // after start.
    std::shared_ptr<Timer> timer(new Timer(std::max<Int>(1, periodMs), std::move(run), app->now()));
    app->addTimer(timer);
    return timer;
}

void Timer::poll(Int now) {
    if (!_running || now - _last < _period) return;
    _last = now;
    // Keeps the timer alive while the callback runs, even when the callback drops the last other
    // reference.
    auto keep = shared_from_this();
    _run();
}

}  // namespace platform
