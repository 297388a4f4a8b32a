#pragma once
// A fixed set of threads that run the numbered tasks of one job at a time, with the calling thread
// taking tasks too. The CPU compositor owns one; its threads live as long as the pool and are
// stopped and joined by the destructor. Tasks must not call run() on the same pool.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

class WorkerPool {
public:
    // threads counts the caller: a pool of 1 starts no thread and runs every task in run().
    // 0 or less means one per processor core that this process may run on. Threads that cannot be
    // started are done without (one trace line says so); size() tells how many there are.
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return static_cast<int>(_threads.size()) + 1; }
    // The processor cores this process may run on (at least 1).
    static int usableCores();

    // Calls task(i) once for every i in [0, count), spread over the pool, and returns when all have
    // returned. Tasks are taken in increasing order. The first exception a task throws is thrown
    // here once every task has finished; the pool stays usable.
    template <class Task>
    void run(int count, Task&& task) {
        runJob(
            count, [](void* context, int i) { (*static_cast<std::remove_reference_t<Task>*>(context))(i); },
            const_cast<void*>(static_cast<const void*>(&task)));
    }

private:
    using TaskFunction = void (*)(void*, int);
    void runJob(int count, TaskFunction function, void* context);
    void work();
    // Takes tasks of the current job until none is left; records the first failure.
    void drain(TaskFunction function, void* context, int count);

    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    // The current job, published under _mutex with a new _generation.
    std::uint64_t _generation = 0;
    TaskFunction _function = nullptr;
    void* _context = nullptr;
    int _count = 0;
    int _next = 0;
    int _busy = 0;
    bool _stopping = false;
    std::exception_ptr _failure;
};

}  // namespace platform
