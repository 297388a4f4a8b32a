#include "platform/render/cpu/WorkerPool.hpp"

#include <sched.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system/Trace.hpp"

namespace platform {

int WorkerPool::usableCores() {
    // A process pinned to some cores (taskset, a container's CPU set) runs only there: more threads
    // than those cores would only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int threads) {
    if (threads <= 0) threads = usableCores();
    _threads.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        try {
            _threads.emplace_back([this] { work(); });
        } catch (const std::system_error& error) {
            // Out of threads or of address space for their stacks: the pool works with those it
            // has, down to none (the caller then takes every task), rather than end the program.
            TRACE("Working on " + std::to_string(_threads.size() + 1) + " of " + std::to_string(threads) +
                  " threads: could not start more (" + error.what() + ")");
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& thread : _threads) thread.join();
}

void WorkerPool::runJob(int count, TaskFunction function, void* context) {
    if (count <= 0) return;
    if (count == 1 || _threads.empty()) {
        // Waking workers for a lone task costs more than it could save: run it here.
        for (int i = 0; i < count; ++i) function(context, i);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _function = function;
        _context = context;
        _count = count;
        _next = 0;
        _busy = static_cast<int>(_threads.size());
        _failure = nullptr;
        ++_generation;
    }
    _wake.notify_all();
    drain(function, context, count);
    std::exception_ptr failure;
    {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [this] { return _busy == 0; });
        failure = std::exchange(_failure, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::drain(TaskFunction function, void* context, int count) {
    // Tasks are handed out under the lock: a job has tens of tasks, not thousands, so the lock is
    // cheap next to a task, and it keeps the hand-out trivially race-free.
    for (;;) {
        int task;
        {
            std::lock_guard lock(_mutex);
            if (_next >= count) return;
            task = _next++;
        }
        try {
            function(context, task);
        } catch (...) {
            std::lock_guard lock(_mutex);
            if (!_failure) _failure = std::current_exception();
            _next = count;
        }
    }
}

void WorkerPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        TaskFunction function;
        void* context;
        int count;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || _generation != seen; });
            if (_stopping) return;
            seen = _generation;
            function = _function;
            context = _context;
            count = _count;
        }
        drain(function, context, count);
        {
            std::lock_guard lock(_mutex);
            if (--_busy == 0) _finished.notify_one();
        }
    }
}

}  // namespace platform
