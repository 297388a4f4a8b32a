#pragma once
// Tells whoever started the program (a test, a launcher) that it is up, so they need not guess a
// delay: started with TESSALINES_READY_FD naming a descriptor it inherited, the program writes
// "ready\n" there once its first frame has been presented, then closes the descriptor. Without the
// variable, or with a value that names no inherited descriptor, nothing is written anywhere.
namespace platform {
class Stage;
}

class ReadySignal {
public:
    ReadySignal() = delete;

    // The name of the environment variable.
    static constexpr const char* VARIABLE = "TESSALINES_READY_FD";

    // Takes the descriptor named by the environment and removes the variable. Call it first thing
    // in main: a descriptor that is open before the program has opened any of its own can only be
    // the parent's, so the line never lands in a file or socket of the program's. Standard input,
    // output and error are refused. Answers whether a descriptor was taken.
    static bool claim();
    // Writes the line after the first frame the stage presents (at its second ENTER_FRAME), if a
    // descriptor was claimed.
    static void arm(platform::Stage& stage);

    // Closes a claimed descriptor unwritten; for tests between cases.
    static void resetStatics();

private:
    static void send();

    static inline int _fd = -1;
};
