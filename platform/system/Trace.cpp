#include "platform/system/Trace.hpp"

#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/StaticReset.hpp"
#include "platform/system/ProcessGuard.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Dynamic initialisation runs on the thread that starts the process, before main.
const std::thread::id g_mainThread = std::this_thread::get_id();

bool onMainThread() { return std::this_thread::get_id() == g_mainThread; }

// A write can wait for its reader although poll said the descriptor takes more: a terminal takes
// part of a chunk and waits for room for the rest, and a pipe polled with room can be filled by
// another writer before the write comes. This signal, sent to the writer thread alone, makes such
// a write return: its handler does nothing and is installed without SA_RESTART. It is a real-time
// signal that the program uses for nothing else.
int wakeSignal() { return SIGRTMIN + 1; }

void ignoreWake(int) {}

void installWake() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = ignoreWake;
        sigemptyset(&action.sa_mask);
        return sigaction(wakeSignal(), &action, nullptr) == 0;
    }();
    (void)installed;
}

std::string formatLine(std::string_view message, std::string_view unit, int line) {
    std::string text;
    text.reserve(unit.size() + message.size() + 16);
    text.append(unit).append(":").append(std::to_string(line)).append(": ").append(message).append("\n");
    return text;
}

// Standard output's queue and its writer. The queue is a byte string that only the writer (or,
// without a writer thread, whoever pumps under _pumping) takes from the front, while any thread
// appends whole lines at the back.
class Output {
public:
    Output() {
        // The program tests shrink the queue to see lines dropped without tracing megabytes.
        if (const char* text = std::getenv("TESSALINES_TRACE_QUEUE_BYTES")) {
            std::size_t value = 0;
            auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
            if (error == std::errc() && *end == '\0') _limit = value;
        }
    }
    ~Output() { end(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view text) {
        bool pumpHere;
        {
            std::lock_guard lock(_mutex);
            if (_mode == Mode::Unstarted) startWriter();
            // One line always fits an empty queue, whatever the limit.
            if (!_queue.empty() && _queue.size() + text.size() > _limit) {
                ++_dropped;
                return;
            }
            // The lines lost before this one are reported before it.
            if (_dropped) appendNotice();
            // The reader is asked to take something from now on.
            if (_queue.empty()) _lastProgress = Clock::now();
            _queue.append(text);
            pumpHere = _mode != Mode::Thread;
        }
        if (pumpHere)
            pumpInline(0);
        else
            _work.notify_one();
    }

    void flush() { drain(false); }

    void end() { drain(true); }

    // Without a writer thread, output moves only when someone pumps: the loop does, every pass.
    void pumpIfInline() {
        {
            std::lock_guard lock(_mutex);
            if (_mode == Mode::Thread || (_queue.empty() && !_dropped)) return;
        }
        pumpInline(0);
    }

private:
    enum class Mode { Unstarted, Thread, Inline };
    // Waits so long for a reader at the end or in a flush before taking it as stalled: a reader that
    // reads at all takes a pipe's worth of lines far sooner.
    static constexpr auto STALL = std::chrono::seconds(1);
    // Below this a line lands in a pipe in one piece, and a pipe that polls writable takes it whole.
    static constexpr std::size_t CHUNK = PIPE_BUF;

    // Caller holds _mutex.
    void startWriter() {
        installWake();
        try {
            _thread = std::thread([this] { run(); });
            _mode = Mode::Thread;
        } catch (const std::system_error& error) {
            _mode = Mode::Inline;
            _queue.append(formatLine(std::string("Trace output has no thread of its own (") + error.what() +
                                         "): lines are written as far as standard output takes them at once",
                                     "Trace", __LINE__));
        }
    }

    // Caller holds _mutex.
    void appendNotice() {
        _queue.append(formatLine(std::to_string(_dropped) + (_dropped == 1 ? " line was" : " lines were") +
                                     " dropped while standard output was not being read",
                                 "Trace", __LINE__));
        _dropped = 0;
    }

    // Writes from the front of the queue for as long as the reader takes it, waiting at most waitMs
    // each time for it to take more. Only one thread pumps at a time. Answers whether anything was
    // written.
    bool pump(int waitMs) {
        char buffer[CHUNK];
        bool wrote = false;
        for (;;) {
            std::size_t size;
            {
                std::lock_guard lock(_mutex);
                if (_queue.empty() && _dropped) appendNotice();
                if (_queue.empty()) return wrote;
                size = std::min(CHUNK, _queue.size());
                std::memcpy(buffer, _queue.data(), size);
            }
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            int ready = poll(&p, 1, waitMs);
            // Interrupted, the caller decides whether to go on: at the end it may be woken to stop.
            if (ready == 0 || (ready < 0 && errno == EINTR)) return wrote;
            ssize_t written = ready < 0 ? -1 : ::write(STDOUT_FILENO, buffer, size);
            if (written < 0 && errno == EINTR) return wrote;
            if (written < 0 && errno == EAGAIN) continue;
            {
                std::lock_guard lock(_mutex);
                if (written <= 0) {
                    // The reader is gone or the descriptor refuses (a closed pipe, a full disk): what
                    // is queued cannot be written and is dropped, as later lines will be.
                    _queue.clear();
                } else {
                    _queue.erase(0, static_cast<std::size_t>(written));
                    wrote = true;
                    _lastProgress = Clock::now();
                }
            }
            _progress.notify_all();
        }
    }

    void pumpInline(int waitMs) {
        std::unique_lock pumping(_pumping, std::try_to_lock);
        if (pumping.owns_lock()) pump(waitMs);
    }

    // The writer thread: writes while there is something to write; on the way out it keeps on only
    // while the reader takes lines.
    void run() {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignal());
        pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
        writeUntilStopped();
        {
            std::lock_guard lock(_mutex);
            _writerEnded = true;
        }
        _progress.notify_all();
    }

    void writeUntilStopped() {
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _work.wait(lock, [this] { return !_queue.empty() || _dropped || _stopping; });
                if (_queue.empty() && !_dropped) return;
                if (_stopping && stalledSince(_stopRequested)) {
                    _queue.clear();
                    _dropped = 0;
                    _progress.notify_all();
                    return;
                }
            }
            // A bounded wait, so that a stall seen at the end is noticed.
            pump(100);
        }
    }

    // Caller holds _mutex.
    bool stalledSince(Clock::time_point since) const { return Clock::now() - std::max(since, _lastProgress) > STALL; }

    // Waits until the queue is written or the reader proves stalled; with stop, then ends the
    // writer thread too.
    void drain(bool stop) {
        std::unique_lock lock(_mutex);
        // A quit signal asks for an end within a second: a reader that has taken nothing for that
        // long already is stalled now, and is not given another second.
        const auto start = stop && ProcessGuard::quitSignalled() ? Clock::time_point{} : Clock::now();
        if (_mode == Mode::Thread) {
            if (stop) {
                _stopping = true;
                _stopRequested = start;
                _work.notify_one();
                // Once the reader proves stalled, the writer may be held inside a write: it is woken
                // until it ends (a wake that comes just before the write would be lost).
                while (!_writerEnded)
                    if (!_progress.wait_for(lock, std::chrono::milliseconds(100), [this] { return _writerEnded; }) &&
                        stalledSince(start))
                        pthread_kill(_thread.native_handle(), wakeSignal());
                lock.unlock();
                _thread.join();
                lock.lock();
                _writerEnded = false;
                _stopping = false;
                _mode = Mode::Inline;
                return;
            }
            while ((!_queue.empty() || _dropped) && !stalledSince(start))
                _progress.wait_for(lock, std::chrono::milliseconds(100));
            return;
        }
        if (_mode == Mode::Unstarted) return;
        lock.unlock();
        std::unique_lock pumping(_pumping);
        while (pump(static_cast<int>(std::chrono::milliseconds(STALL).count()))) {
        }
    }

    std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _progress;
    std::mutex _pumping;
    std::string _queue;
    std::size_t _limit = std::size_t{256} << 10;
    std::uint64_t _dropped = 0;
    Mode _mode = Mode::Unstarted;
    bool _stopping = false;
    bool _writerEnded = false;
    Clock::time_point _stopRequested;
    // When the reader last took bytes, or was asked to take more after it had taken everything.
    Clock::time_point _lastProgress;
    std::thread _thread;
};

Output& output() {
    static Output instance;
    return instance;
}

TraceFunction& current() {
    static TraceFunction function;
    return function;
}

// Lines traced on other threads, waiting for the main thread. Bounded like standard output's
// queue, for a process whose main thread never delivers.
struct Pending {
    std::string message;
    std::string unit;
    int line;
};
struct PendingQueue {
    static constexpr std::size_t LIMIT = 4096;
    std::mutex mutex;
    std::vector<Pending> lines;
    std::uint64_t dropped = 0;
    std::atomic<bool> waiting{false};
};
PendingQueue& pending() {
    static PendingQueue queue;
    return queue;
}

void callFunction(std::string_view message, std::string_view unit, int line) {
    if (current())
        current()(message, unit, line);
    else
        defaultTrace(message, unit, line);
}

// Takes the waiting lines, with one of its own in front for those that were dropped.
std::vector<Pending> takePending() {
    PendingQueue& queue = pending();
    std::vector<Pending> lines;
    std::lock_guard lock(queue.mutex);
    if (queue.dropped)
        lines.push_back(
            {std::to_string(queue.dropped) +
                 (queue.dropped == 1 ? " line traced on another thread was" : " lines traced on other threads were") +
                 " dropped",
             "Trace", __LINE__});
    queue.dropped = 0;
    for (auto& entry : queue.lines) lines.push_back(std::move(entry));
    queue.lines.clear();
    queue.waiting = false;
    return lines;
}

}  // namespace

void defaultTrace(std::string_view message, std::string_view unit, int line) {
    writeTraceOutput(formatLine(message, unit, line));
}

void writeTraceOutput(std::string_view text) { output().write(text); }

void trace(std::string_view message, std::string_view unit, int line) {
    if (!onMainThread()) {
        PendingQueue& queue = pending();
        std::lock_guard lock(queue.mutex);
        if (queue.lines.size() >= PendingQueue::LIMIT) {
            ++queue.dropped;
        } else {
            queue.lines.push_back({std::string(message), std::string(unit), line});
        }
        queue.waiting = true;
        return;
    }
    // What other threads traced earlier comes first.
    if (pending().waiting) deliverTraces();
    callFunction(message, unit, line);
}

void deliverTraces() {
    if (pending().waiting)
        for (const Pending& entry : takePending()) callFunction(entry.message, entry.unit, entry.line);
    output().pumpIfInline();
}

TraceFunction setTraceFunction(TraceFunction function) { return std::exchange(current(), std::move(function)); }

void flushTraceOutput() { output().flush(); }

void endTraceOutput() {
    for (const Pending& entry : takePending()) defaultTrace(entry.message, entry.unit, entry.line);
    output().end();
}

namespace {
// Between tests, what other threads traced during the last one is not the next one's.
void discardPending() { (void)takePending(); }
StaticReset::Registrar traceResetRegistration(StaticReset::REGISTRIES, &discardPending);
}  // namespace

std::string floatToString(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

}  // namespace platform
