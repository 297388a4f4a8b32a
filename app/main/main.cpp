// Process entry: runs the program and turns an error that nothing handled into the "Error" box
// and exit code -1. Closing the window ends the program normally (exit code 0).
#include <exception>

#include "app/ApplicationMain.hpp"
#include "platform/FatalError.hpp"
#include "platform/System.hpp"

int main(int argc, char** argv) {
    platform::System::setArgs(argc, argv);
    try {
        ApplicationMain::main();
    } catch (const std::exception& error) {
        platform::showFatalError(error.what());
        return -1;
    } catch (...) {
        platform::showFatalError("Unknown error");
        return -1;
    }
    return 0;
}
