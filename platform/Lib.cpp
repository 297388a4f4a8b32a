/*
 * Holds the single Application and the settings that may be made before it exists: package info,
 * headless mode and a clock. create builds the Application from the window settings, installs the
 * clock and calls onReady. Outside headless mode it then runs the loop and destroys the
 * Application when the loop returns. In headless mode it returns straight after onReady and leaves
 * the Application alive for the caller to drive. setClock reaches a live Application as well as
 * later ones.
 */
#include "platform/Lib.hpp"

#include "platform/Application.hpp"
#include "platform/Sprite.hpp"
#include "platform/WindowFlags.hpp"
#include "platform/StaticReset.hpp"

namespace platform {

namespace {
PackageInfo g_package;
bool g_headless = false;
std::function<Int()> g_clock;
std::unique_ptr<Application> g_application;
}  // namespace

void Lib::setPackage(const std::string& company, const std::string& file, const std::string& packageId,
                     const std::string& version) {
    g_package = {company, file, packageId, version};
}

const PackageInfo& Lib::package() { return g_package; }

void Lib::create(const std::function<void()>& onReady, Int width, Int height, Float frameRate, Int color, Int flags,
                 const std::string& title, const void*, const void*) {
    WindowConfig config{width, height, frameRate, color, flags, title, g_headless};
    g_application = std::make_unique<Application>(config);
    if (g_clock) g_application->setClock(g_clock);
    if (onReady) onReady();
    if (g_headless) return;
    g_application->run();
    g_application.reset();
}

std::shared_ptr<Sprite> Lib::current() { return g_application ? g_application->root() : nullptr; }

Int Lib::getTimer() { return g_application ? g_application->now() : 0; }

void Lib::setClock(std::function<Int()> clock) {
    g_clock = std::move(clock);
    if (g_application) g_application->setClock(g_clock);
}

void Lib::setHeadless(bool headless) { g_headless = headless; }
bool Lib::headless() { return g_headless; }
Application* Lib::application() { return g_application.get(); }
void Lib::shutdown() { g_application.reset(); }

}  // namespace platform

namespace {
// Registers shutdown with the APPLICATION reset group, so resets destroy the Application.
platform::StaticReset::Registrar resetRegistration(platform::StaticReset::APPLICATION, &platform::Lib::shutdown);
}  // namespace
