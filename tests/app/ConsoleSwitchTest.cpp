/*
 * Checks that ApplicationMain::main opens the debug console only for TESSALINES_CONSOLE set to
 * "1", and that the open console sits above the game, pauses the engine on its key and takes the
 * game's trace lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ApplicationMain.hpp"
#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/debug/Console.hpp"
#include "engine/input/Key.hpp"
#include "platform/system/SystemEvent.hpp"
#include "platform/system/Trace.hpp"
#include "tests/harness/Harness.hpp"

using com::quorvel::QVL;

TEST(ConsoleSwitch, OnlyTheValueOneOpensTheConsole) {
    for (const char* value : {static_cast<const char*>(nullptr), "0", "yes"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        harness::Harness h({.open = false});
        if (value)
            setenv("TESSALINES_CONSOLE", value, 1);
        else
            unsetenv("TESSALINES_CONSOLE");
        ApplicationMain::main();
        EXPECT_FALSE(QVL::consoleEnabled());
    }
}

TEST(ConsoleSwitch, TheConsoleOpensOverTheGameAndItsKeyPausesIt) {
    harness::Harness h({.open = false});
    setenv("TESSALINES_CONSOLE", "1", 1);
    ApplicationMain::main();
    ASSERT_TRUE(QVL::consoleEnabled());
    auto console = QVL::get_console();
    EXPECT_TRUE(console->_enabled);
    // The console's sprite is the stage's last child, so it is drawn over the game.
    EXPECT_EQ(h.stage().children().back(), console->_sprite);
    h.frame();
    h.post(platform::KeyDown{com::quorvel::utils::Key::TILDE});
    h.frame();
    EXPECT_TRUE(QVL::engine->paused);
    // The game's trace lines reach the console's log.
    TRACE("hello");
    // The console's log begins the line with the unit followed by a parenthesis, not with the
    // unit:line: form of standard output.
    EXPECT_EQ(console->LOG.back().rfind("ConsoleSwitchTest(", 0), 0u) << console->LOG.back();
    // An empty function restores the default printer, so the console's log stops receiving traces
    // once this test ends.
    platform::setTraceFunction({});
}
