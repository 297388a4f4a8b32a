#pragma once
// What a test sees of the processes it started and of theirs: which are left, and when they end.
//
//   harness::AdoptOrphans adopt;                         // orphans of our children come back to us
//   auto left = harness::descendantsOf(program.pid());
//   EXPECT_TRUE(harness::endsWithin(left[0], harness::PATIENCE));
#include <sys/types.h>

#include <chrono>
#include <vector>

namespace harness {

// The processes that pid started and has not reaped (running or ended), in the order of their pids,
// from the kernel's lists of each of its threads' children.
std::vector<pid_t> childrenOf(pid_t pid);
// Its children, theirs, and so on.
std::vector<pid_t> descendantsOf(pid_t pid);

// Makes this process the one that adopts the orphans of the processes it starts, while the object
// lives, so that a process left behind stays in sight: it can be watched ending (or not), and reaped.
class AdoptOrphans {
public:
    AdoptOrphans();
    ~AdoptOrphans();
    AdoptOrphans(const AdoptOrphans&) = delete;
    AdoptOrphans& operator=(const AdoptOrphans&) = delete;
};

// Waits at most limit for the process to end, through a process descriptor (no polling); reaps it
// when it is this process's child, and then gives its wait status in status. True also when there
// is no such process any more.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);

// Kills each process that is still there and reaps those that are this process's children, so that
// a failed test leaves nothing behind. Only for processes not reaped yet, whose pids no other
// process can have been given.
void endAll(const std::vector<pid_t>& pids);

}  // namespace harness
