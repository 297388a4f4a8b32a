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
// Runs the program; an error that nothing handled is written to standard error at once and its
// message returned, for the box.
std::optional<std::string> run() {
    std::optional<std::string> error;
    try {
        ApplicationMain::main();
    } catch (const std::bad_alloc&) {
        // Where nothing named what was being made.
        error = "out of memory";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
        error = "Unknown error";
    }
    if (error) platform::reportFatalError(*error);
    return error;
}
}  // namespace

int main(int argc, char** argv) {
    platform::ProcessGuard::begin();
    ReadySignal::claim();
    platform::System::setArgs(argc, argv);
    const std::optional<std::string> error = run();
    // Whichever way the program left its loop, the asset loader may be mid-load: its thread ends
    // here, before the platform does (which ends the platform's own threads).
    DefaultAssetLibrary::stopWorker();
    platform::ProcessGuard::end();
    // Only now, with no other thread left to hold a lock across its fork, the box.
    if (error) platform::showFatalErrorBox(*error);
    return error ? -1 : 0;
}
