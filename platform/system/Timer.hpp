#pragma once
// A repeating timer that calls back on the main thread, between frames, from the application's
// loop (or the test harness's steps). At most one call per loop pass; a late timer does not try to
// catch up with calls it missed. The application holds timers weakly: dropping the last
// reference stops it.
#include <functional>
#include <memory>

#include "platform/core/Int.hpp"

namespace platform {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    // Creates and starts a timer calling run every periodMs milliseconds (at least 1).
    static std::shared_ptr<Timer> start(Int periodMs, std::function<void()> run);
    void stop() { _running = false; }
    bool running() const { return _running; }
    Int period() const { return _period; }

    // Called by the loop with the current clock; runs the callback when a period has passed.
    void poll(Int now);
    // Milliseconds until the next call is due (0 when it is due now).
    Int dueIn(Int now) const { return now - _last >= _period ? 0 : _period - (now - _last); }

private:
    Timer(Int period, std::function<void()> run, Int now) : _period(period), _run(std::move(run)), _last(now) {}
    Int _period;
    std::function<void()> _run;
    Int _last;
    bool _running = true;
};

}  // namespace platform
