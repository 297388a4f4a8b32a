// Process entry: runs the program and turns an error that nothing handled into the "Error" box
// and a return of -1 (exit status 255). Closing the window ends the program normally (status 0).
// The program's threads and the platform end here too, before static destructors and exit handlers
// run.
#include <exception>
#include <new>

#include "app/ApplicationMain.hpp"
#include "app/DefaultAssetLibrary.hpp"
#include "app/ReadySignal.hpp"
#include "platform/system/FatalError.hpp"
#include "platform/system/ProcessGuard.hpp"
#include "platform/system/System.hpp"

namespace {
int run() {
    try {
        ApplicationMain::main();
    } catch (const std::bad_alloc&) {
        // Where nothing named what was being made.
        platform::showFatalError("out of memory");
        return -1;
    } catch (const std::exception& error) {
        platform::showFatalError(error.what());
        return -1;
    } catch (...) {
        platform::showFatalError("Unknown error");
        return -1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    platform::ProcessGuard::begin();
    ReadySignal::claim();
    platform::System::setArgs(argc, argv);
    int status = run();
    // Whichever way the program left its loop, the asset loader may be mid-load: its thread ends
    // here, before the platform does (which ends the platform's own threads).
    DefaultAssetLibrary::stopWorker();
    platform::ProcessGuard::end();
    return status;
}
