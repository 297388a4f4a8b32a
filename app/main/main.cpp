// Process entry: runs the program and turns an error that nothing handled into the "Error" box
// and a return of -1 (exit status 255). Closing the window ends the program normally (status 0).
// The program's threads and the platform end here too, before the box and before static
// destructors and exit handlers run.
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "app/ApplicationMain.hpp"
#include "app/DefaultAssetLibrary.hpp"
#include "app/ReadySignal.hpp"
#include "platform/system/FatalError.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "platform/system/System.hpp"

namespace {

// How the program's run ended: normally, or with an error that nothing handled, whose message the
// box shows when there was memory to keep it.
struct Outcome {
    bool failed = false;
    std::optional<std::string> boxMessage;
};

// The error is written to standard error at once. Nothing here may throw: out of memory, the
// message could not be copied, and the box is skipped.
void fail(Outcome& outcome, const char* message) noexcept {
    if (!message) message = "Unknown error";
    outcome.failed = true;
    platform::reportFatalError(message);
    try {
        outcome.boxMessage.emplace(message);
    } catch (...) {
    }
}

Outcome run() noexcept {
    Outcome outcome;
    try {
        ApplicationMain::main();
    } catch (const platform::QuitDuringStart&) {
        // Asked to quit while starting: no error of the program's.
    } catch (const std::bad_alloc&) {
        // Where nothing named what was being made.
        fail(outcome, "out of memory");
    } catch (const std::exception& failure) {
        fail(outcome, failure.what());
    } catch (...) {
        fail(outcome, "Unknown error");
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    platform::ProcessGuard::begin();
    ReadySignal::claim();
    platform::System::setArgs(argc, argv);
    const Outcome outcome = run();
    platform::ProcessGuard::endBegins();
    // Whichever way the program left its loop, the asset loader may be mid-load: its thread ends
    // here, before the platform does (which ends the platform's own threads).
    DefaultAssetLibrary::stopWorker();
    platform::ProcessGuard::end();
    // Only now, with no other thread left to hold a lock across its fork, the box.
    if (outcome.boxMessage) platform::showFatalErrorBox(*outcome.boxMessage);
    return outcome.failed ? -1 : 0;
}
