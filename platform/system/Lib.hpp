#pragma once
// The application shell: package metadata, the one window, the root sprite and the millisecond
// clock. Static service class over the running Application.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Int.hpp"

namespace platform {

class Application;
class Sprite;

struct PackageInfo {
    std::string company;
    std::string file;
    std::string packageId;
    std::string version;
};

class Lib {
public:
    // file is the application's name, which the window's application gives SDL (WindowConfig::name):
    // set it before create.
    static void setPackage(const std::string& company, const std::string& file, const std::string& packageId,
                           const std::string& version);
    static const PackageInfo& package();

    // Opens the window and calls onReady once when the stage exists. Interactively this then runs
    // the loop and returns when the window closes; in headless mode (setHeadless) it returns right
    // after onReady and the caller steps frames through application(). icon and stageClass are
    // unused placeholders kept for the callers' argument order.
    static void create(const std::function<void()>& onReady, Int width, Int height, Float frameRate, Int color,
                       Int flags, const std::string& title, const void* icon = nullptr,
                       const void* stageClass = nullptr);

    // The root container on the stage, or null before create.
    static std::shared_ptr<Sprite> current();
    // Milliseconds of the application's clock (0 before create).
    static Int getTimer();

    // Replaces the millisecond clock of the running and of later applications (tests drive time
    // with it); an empty function restores the real clock.
    static void setClock(std::function<Int()> clock);
    static void setHeadless(bool headless);
    static bool headless();
    // The running application, or null.
    static Application* application();
    // Ends the application (destroys window and stage). The harness uses it between tests.
    static void shutdown();
};

}  // namespace platform
