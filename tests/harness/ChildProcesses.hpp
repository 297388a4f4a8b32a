#pragma once
// What a test sees of the processes it started and of theirs: which are left, and when they end.
//
//   harness::AdoptOrphans adopt;                         // orphans of our children come back to us
//   auto left = harness::descendantsOf(program.pid());
//   EXPECT_TRUE(harness::endsWithin(left[0], harness::PATIENCE));
#include <sys/types.h>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <utility>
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

// Ignores the given signals in this process while the object lives, as nohup or a shell's
// background job would have it start: a test plays the parent of the programs it starts so.
class IgnoredSignals {
public:
    explicit IgnoredSignals(const std::vector<int>& numbers);
    ~IgnoredSignals();
    IgnoredSignals(const IgnoredSignals&) = delete;
    IgnoredSignals& operator=(const IgnoredSignals&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> _before;
};

// Waits at most limit for the process to end, through a process descriptor (no polling); reaps it
// when it is this process's child, and then gives its wait status in status. True also when there
// is no such process any more.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);
// The same wait for a process that has not ended yet, which is left unreaped: its pid, and the
// process group it leads, stay its own meanwhile. False when there is no such process.
bool endsUnreaped(pid_t pid, std::chrono::milliseconds limit);

// A signal mask of the process from its status file: field is "SigIgn" (ignored), "SigBlk"
// (blocked) or "SigCgt" (handled); bit N - 1 stands for signal N. All bits set when it cannot be read.
unsigned long long signalMask(pid_t pid, const char* field);
inline bool inMask(unsigned long long mask, int number) { return mask & (1ULL << (number - 1)); }

// The system call a thread is blocked in, as /proc shows it: its number (SYS_read, say) and its
// arguments. None while the thread runs, once it is gone, or while it sleeps outside a call. thread
// is a thread id, of this process or another: a process's id names its main thread.
struct BlockedCall {
    long number = -1;
    std::array<unsigned long long, 6> arguments{};
};
std::optional<BlockedCall> blockedCall(pid_t thread);

// Called in a child the test program has just forked, before anything else: the child then starts
// as a program started from a shell does, whatever way the test program itself was started (under
// nohup, as a background job, with signals blocked), and cannot outlive it.
// - No signal is ignored and none is blocked: a test of how a program quits, or of a write to a
//   closed pipe, gets the program it means to try.
// - It runs in a process group of its own: a hang-up or a Ctrl-C that reaches the suite's group is
//   for the suite, which decides what becomes of its tests, not for the programs they drive.
// - Standard input is /dev/null: nothing a test starts reads the terminal.
// - It gets deathSignal once the thread that forked it ends, so a test program that crashes,
//   aborts or is killed outright leaves none of its servers and programs behind.
// The group comes first, so that a signal to the suite's group that the test program ignores does
// not find the child at its defaults.
// Only system calls: safe between fork and exec. parent is the pid that the child's parent should
// have: false when the child's parent is another one, the test program having gone, and the child
// should then end at once. Only a pid read before the fork (forkOnItsOwn's) can tell that; one read
// in the child, after an exec, is whatever parent the child has by then.
bool startOnItsOwn(pid_t parent, int deathSignal = SIGKILL);
// fork(), the child started on its own as above; one whose test program has already gone ends at
// once.
pid_t forkOnItsOwn(int deathSignal = SIGKILL);

// Kills each process that is still there and reaps those that are this process's children, so that
// a failed test leaves nothing behind. Only for processes not reaped yet, whose pids no other
// process can have been given.
void endAll(const std::vector<pid_t>& pids);

}  // namespace harness
