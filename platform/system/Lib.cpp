#include "platform/system/Lib.hpp"

#include "platform/core/StaticReset.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/WindowFlags.hpp"

namespace platform {

namespace {
PackageInfo g_package;
bool g_headless = false;
std::function<Int()> g_clock;

// The running application. The holder is never destroyed: were it a plain static, a call to exit()
// while the window is open (a library's fatal-error path) would tear the window down from a static
// destructor, over a window-system connection that may be dead. The application ends inside main
// (create, shutdown) or not at all.
std::unique_ptr<Application>& holder() {
    static auto* owner = new std::unique_ptr<Application>();
    return *owner;
}
}  // namespace

void Lib::setPackage(const std::string& company, const std::string& file, const std::string& packageId,
                     const std::string& version) {
    g_package = {company, file, packageId, version};
}

const PackageInfo& Lib::package() { return g_package; }

void Lib::create(const std::function<void()>& onReady, Int width, Int height, Float frameRate, Int color, Int flags,
                 const std::string& title, const void*, const void*) {
    WindowConfig config{width, height, frameRate, color, flags, title, g_package.file, g_headless};
    auto& app = holder();
    app = std::make_unique<Application>(config);
    if (g_clock) app->setClock(g_clock);
    if (g_headless) {
        if (onReady) onReady();
        return;
    }
    // The window closes on the way out, whether the loop ends or an error leaves it.
    struct Closer {
        ~Closer() { holder().reset(); }
    } closer;
    if (onReady) onReady();
    app->run();
}

std::shared_ptr<Sprite> Lib::current() { return holder() ? holder()->root() : nullptr; }

Int Lib::getTimer() { return holder() ? holder()->now() : 0; }

void Lib::setClock(std::function<Int()> clock) {
    g_clock = std::move(clock);
    if (holder()) holder()->setClock(g_clock);
}

void Lib::setHeadless(bool headless) { g_headless = headless; }
bool Lib::headless() { return g_headless; }
Application* Lib::application() { return holder().get(); }
void Lib::shutdown() { holder().reset(); }

}  // namespace platform

namespace {
platform::StaticReset::Registrar libResetRegistration(platform::StaticReset::APPLICATION, &platform::Lib::shutdown);
}  // namespace
