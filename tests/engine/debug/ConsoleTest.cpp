/*
 * Checks the console's log, watch list, trace capture, shared text format, memory read-out, layout
 * at several window sizes, enabling, hiding and showing, log scrolling, and that read-outs which
 * do not change are not drawn again. Each test builds a Rig, which registers the asset library,
 * starts the engine on a fresh scene and fetches the console. It then calls the console or QVL
 * directly and reads the console's members. Layout figures are table-driven by window size,
 * because the console switches to a narrow layout between 420 and 419 pixels wide. Tests that
 * install a trace hook reset it with setTraceFunction({}) so that later tests trace normally.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/debug/LayerList.hpp"
#include "engine/input/Key.hpp"
#include "platform/display/Stage.hpp"
#include "platform/media/AssetLibrary.hpp"
#include "platform/system/Trace.hpp"
#include "tests/engine/debug/ConsoleTestSupport.hpp"

namespace consoletest {
namespace {

using com::quorvel::debug::TraceCapture;
using com::quorvel::utils::Key;
using Op = platform::Graphics::Op;
using Lines = std::vector<std::string>;

TEST(ConsoleLog, ValuesJoinWithOneBlankAndSplitIntoEntriesAtLineFeeds) {
    struct Case {
        Lines values;
        Lines appended;
    } cases[] = {
        {{"a", "1", "null"}, {"a 1 null"}}, {{"x\ny"}, {"x", "y"}}, {{"end\n"}, {"end", ""}}, {{}, {""}},
        {{"a\n", "b"}, {"a", " b"}},
    };
    // Values join with one space and the result splits at each line feed. {"a\n", "b"} becomes
    // "a\n b", so the second entry keeps the joining blank as " b"; a trailing line feed leaves an
    // empty last entry, and no values at all give one empty entry. The console is never enabled
    // here, so LOG holds no banner line.
    for (const Case& c : cases) {
        Rig rig;
        rig.console->log(c.values);
        EXPECT_EQ(rig.console->LOG, c.appended);
    }
}

TEST(ConsoleLog, QVLLogConvertsItsValues) {
    Rig rig;
    // nullptr prints as "null", and 1 and 0.5 print as "1" and "0.5"; all four values join into
    // one entry.
    QVL::log("a", 1, nullptr, 0.5);
    EXPECT_EQ(rig.console->LOG, (Lines{"a 1 null 0.5"}));
}

TEST(ConsoleLog, WatchAddsEachNameAndAnEmptyListAddsNothing) {
    struct Case {
        Lines names;
        Lines list;
    } cases[] = {
        {{"layer"}, {"x", "y", "layer"}},
        {{"a", "b"}, {"x", "y", "a", "b"}},
        {{"x"}, {"x", "y", "x"}},
        {{}, {"x", "y"}},
    };
    // The list starts as x and y. Names append in order and a repeated x is kept, while an empty
    // list, or QVL::watch() with no names, leaves the list unchanged.
    for (const Case& c : cases) {
        Rig rig;
        rig.console->watch(c.names);
        EXPECT_EQ(rig.console->WATCH_LIST, c.list);
    }
    Rig rig;
    QVL::watch();
    EXPECT_EQ(rig.console->WATCH_LIST, (Lines{"x", "y"}));
}

TEST(ConsoleLog, TraceCaptureLogsEveryTraceLineInTheConsolesForm) {
    Rig rig;
    rig.console->enable(TraceCapture::Yes);
    // Enabling adds a banner line, which is cleared so that only the traces remain.
    rig.console->LOG.clear();
    platform::trace("3", "Player", 12);
    platform::trace("two\nlines", "PNJ", 86);
    // The hook is removed before the checks, so that a failed check cannot leave it in place for
    // later tests.
    platform::setTraceFunction({});
    // Captured traces read "Class(line): message", and a message with line feeds stays as one
    // entry, unlike with log(), which splits it.
    EXPECT_EQ(rig.console->LOG, (Lines{"Player(12): 3", "PNJ(86): two\nlines"}));
    EXPECT_EQ(com::quorvel::debug::toString(TraceCapture::Yes), "TraceCapture.Yes");
}

TEST(ConsoleLog, TracesGoBackToStandardOutputOnceTheCapturingConsoleIsGone) {
    {
        Rig rig;
        rig.console->enable(TraceCapture::Yes);
        // Once both the console and the rig are gone, traces must reach standard output again in
        // the form "Unit:3: after".
        rig.console.reset();
    }  // the harness drops QVL's console too
    // Flushing before the capture keeps earlier buffered trace output out of it.
    platform::flushTraceOutput();
    testing::internal::CaptureStdout();
    platform::trace("after", "Unit", 3);
    platform::flushTraceOutput();
    std::string out = testing::internal::GetCapturedStdout();
    platform::setTraceFunction({});
    EXPECT_EQ(out, "Unit:3: after\n");
}

TEST(ConsoleLog, WithoutTraceCaptureTracesStayOutOfTheLog) {
    Rig rig;
    rig.console->enable(TraceCapture::No);
    platform::trace("3", "Player", 12);
    // Without capture, LOG holds only the banner that enable adds.
    EXPECT_EQ(rig.console->LOG, (Lines{"-- Quorvel v2.5.6 --"}));
}

TEST(ConsoleFormat, EachCallEditsTheOneSharedFormat) {
    Rig rig;
    Console& c = *rig.console;
    // format returns a reference to one TextFormat held by the console, and every call rewrites
    // it, so a pointer taken earlier sees all later settings.
    const platform::TextFormat* first = &c.format(8, 0xAAAAAA, "right");
    EXPECT_EQ(first->align, "right");
    // With no arguments, format resets the shared format to size 16, white and left-aligned.
    const auto& f = c.format();
    EXPECT_EQ(&f, first);
    EXPECT_EQ(f.size, 16);
    EXPECT_EQ(f.color, 0xFFFFFF);
    EXPECT_EQ(f.align, "left");
    c.format(8, 0xFFFFFF, "center");
    // "middle" is not taken as an alignment, so align stays "center" while the colour is still
    // updated; leaving the alignment out, as in the next call, sets it back to "left".
    c.format(8, 0xAAAAAA, "middle");
    EXPECT_EQ(f.align, "center");
    EXPECT_EQ(f.color, 0xAAAAAA);
    c.format(8, 0xAAAAAA);
    EXPECT_EQ(f.align, "left");
}

TEST(ConsoleMemory, ReadsMegabytesToTwoDecimals) {
    struct Case {
        Float bytes;
        bool wide;
        const char* text;
    } cases[] = {
        {25165824, true, "Mem: 24MB"},
        {26214400, true, "Mem: 25MB"},
        {26000000, true, "Mem: 24.8MB"},
        {26000000, false, "24.8MB"},
        {0, true, "Mem: 0MB"},
        {1048576 * 1.006, true, "Mem: 1.01MB"},
        {1048576 * 3.125, true, "Mem: 3.13MB"},
    };
    // Bytes are divided by 1048576 and shown to at most two decimals, with trailing zeros dropped.
    // 26000000 gives 24.796…, shown as "24.8", and 1048576 × 3.125 gives "3.13"; the wide form
    // adds the "Mem: " prefix.
    for (const Case& c : cases) EXPECT_EQ(Console::memoryText(c.bytes, c.wide), c.text) << c.bytes;
}

TEST(ConsoleMemory, TheReadOutShowsThisProcesssMemory) {
    Rig rig;
    rig.console->enable();
    rig.frame();
    std::string text = rig.console->_memReadText->get_text();
    // The read-out must start with "Mem: ", and the number after those five characters must be
    // above 1 MB.
    ASSERT_EQ(text.rfind("Mem: ", 0), 0u) << text;
    EXPECT_GT(std::stod(text.substr(5)), 1.0) << text;
}

TEST(ConsoleLayout, FiguresForTheWindowWidth) {
    struct Case {
        Int width, height;
        bool wide;
        Int logLines;
        Float memX, butX, entX, debY;
        Float logTextSize;
    } cases[] = {
        // 1280: the bar sits between the timing group (ending at 195) and the entity count.
        {1280, 720, true, 40, 200, 195 + 492 - 30, 1180, 720 - 204, 16},
        {420, 720, true, 40, 200, 195 + 62 - 30, 320, 720 - 204, 16},
        {419, 720, false, 77, 84, 180, 319, 720 - 204, 8},
        {300, 400, false, 40, 84, 180, 200, 400 - 124, 8},
    };
    // The 420 row is still wide and the 419 row is narrow. The narrow layout uses 8-pixel log
    // text, takes the fps info off the console's sprite and shrinks the fps panel from 340 to 180.
    // At 1280 the bar starts at x 657, where the inspection tests click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Rig rig(c.width, c.height);
        Console& con = *rig.console;
        con.enable();
        EXPECT_TRUE(con._enabled);
        // The console's sprite is the stage's last child, so it draws above the game.
        EXPECT_EQ(rig.h.stage().children().back(), con._sprite);  // above the game
        EXPECT_EQ(con._logHeight, c.height - 60);
        EXPECT_EQ(con._logLines, c.logLines);
        // The track is 16 pixels wide and 68 shorter than the window. Its stage y of 64 is 24 plus
        // 40, the y of the log panel while paused, which the scroll tests check.
        EXPECT_EQ(con._logBar, platform::Rectangle(8, 24, 16, c.height - 68));
        EXPECT_EQ(con._logBarGlobal, platform::Rectangle(8, 64, 16, c.height - 68));
        EXPECT_EQ(con._fpsInfo->get_parent() == con._sprite.get(), c.wide);
        EXPECT_EQ(con._memReadText->get_x(), c.memX);
        EXPECT_EQ(con._butRead->get_x(), c.butX);
        EXPECT_EQ(con._entRead->get_x(), c.entX);
        EXPECT_EQ(con._debRead->get_y(), c.debY);
        EXPECT_EQ(con._logReadText1->get_defaultTextFormat().size, c.logTextSize);
        EXPECT_EQ(con._fpsRead->graphics->bounds().width, c.wide ? 340 : 180);
        EXPECT_EQ(con.LOG, (Lines{"-- Quorvel v2.5.6 --"}));
        EXPECT_TRUE(con._debug);
        EXPECT_FALSE(con._paused);
        EXPECT_FALSE(rig.engine->paused);
        // Running: the one-line log at the bottom, no background, buttons or debug panel.
        EXPECT_EQ(con._logRead->get_y(), c.height - 40);
        EXPECT_EQ(con._logReadText1->get_text(), "-- Quorvel v2.5.6 --");
        EXPECT_FALSE(con._back->visible);
        EXPECT_FALSE(con._butRead->visible);
        EXPECT_FALSE(con._debRead->visible);
        ASSERT_TRUE(con._back->bitmapData);
        EXPECT_EQ(con._back->bitmapData->get_width(), c.width);
        EXPECT_EQ(con._back->bitmapData->get_height(), c.height);
    }
}

TEST(ConsoleLayout, ASecondEnableOnlyChangesTheToggleKey) {
    Rig rig;
    Console& c = *rig.console;
    c.enable();
    c.log({"kept"});
    // The child count is taken before the second enable, which may not rebuild the display tree or
    // reset the log.
    auto children = c._sprite->get_numChildren();
    c.enable(std::nullopt, Key::F1);
    EXPECT_EQ(c.toggleKey, Key::F1);
    EXPECT_EQ(c._sprite->get_numChildren(), children);
    EXPECT_EQ(c.LOG, (Lines{"-- Quorvel v2.5.6 --", "kept"}));
}

TEST(ConsoleLayout, AMissingIconLeavesTheConsoleDisabledAndQuiet) {
    Rig rig;
    // Registering an empty library as "default" takes the icons away. enable then leaves the
    // sprite off the stage, set_paused refuses with false, and the toggle key has no effect, so
    // the engine keeps running.
    platform::Assets::registerLibrary("default", std::make_shared<platform::AssetLibrary>());
    Console& c = *rig.console;
    c.enable();
    EXPECT_FALSE(c._enabled);
    EXPECT_EQ(c._sprite->get_parent(), nullptr);
    EXPECT_FALSE(c.set_paused(true));
    EXPECT_FALSE(rig.engine->paused);
    rig.tap(Key::TILDE);
    EXPECT_FALSE(rig.engine->paused);
    // With the icons back, enabling works.
    platform::Assets::registerLibrary("default", std::make_shared<DefaultAssetLibrary>());
    c.enable();
    EXPECT_TRUE(c._enabled);
}

TEST(ConsoleLayout, AWindowTooShortForTheLogTrackStaysFinite) {
    // These heights give a track height of height − 68, which is zero or less, and leave no room
    // for any log line.
    for (Int height : {68, 40, 10}) {
        SCOPED_TRACE(height);
        Rig rig(640, height);
        Console& c = *rig.console;
        c.enable();
        EXPECT_EQ(c._logLines, 0);
        c.set_debug(false);
        c.set_paused(true);
        for (int i = 0; i < 3; ++i) c.log({"line"});
        // A press on where the track would be, then a drag.
        c._scrolling = true;
        rig.drag(10, 64, 10, 100);
        EXPECT_TRUE(std::isfinite(c._logScroll));
        EXPECT_GE(c._logScroll, 0);
        EXPECT_LE(c._logScroll, 1);
        EXPECT_EQ(c._logReadText1->get_text(), "");
        for (const auto& cmd : c._logRead->graphics->commands())
            for (Float v : cmd.v) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(ConsoleLayout, TheBackgroundFollowsTheWindowsSize) {
    Rig rig(320, 200);
    Console& c = *rig.console;
    c.enable();
    // Black (inverted white) at half opacity away from the logo.
    std::uint32_t corner = c._back->bitmapData->getPixel32(0, 0);
    // The colour bits must be zero and the alpha must be within one step of 0x80, allowing for
    // rounding.
    EXPECT_EQ(corner & 0xFFFFFF, 0u);
    EXPECT_NEAR(corner >> 24, 0x80, 1);
    // A resize event and then one frame rebuild the background at the new size.
    rig.h.post(platform::WindowResized{500, 300});
    rig.frame();
    EXPECT_EQ(c._back->bitmapData->get_width(), 500);
    EXPECT_EQ(c._back->bitmapData->get_height(), 300);
}

TEST(ConsoleLayout, ShowAfterHidePutsTheOverlayBackOnTop) {
    Rig rig;
    Console& c = *rig.console;
    c.enable();
    c.hide();
    // Hiding twice is allowed and leaves the sprite off the stage.
    c.hide();
    EXPECT_EQ(c._sprite->get_parent(), nullptr);
    auto later = std::make_shared<platform::Sprite>();
    rig.h.stage().addChild(later);
    // show adds the sprite back as the last child, above the sprite that was added while the
    // console was hidden.
    c.show();
    EXPECT_EQ(rig.h.stage().children().back(), c._sprite);
    // Off the stage it ignores its key.
    c.hide();
    rig.tap(Key::TILDE);
    EXPECT_FALSE(c._paused);
}

TEST(ConsoleLog, ThePausedPanelShowsTheWindowTheScrollPositionPicks) {
    struct Case {
        int entries;
        Float scroll;
        int first, last;  // shown entries, inclusive
        bool thumb;
    } cases[] = {
        {40, 1, 7, 39, true},
        {40, 0.5, 4, 36, true},
        {40, 0, 0, 32, true},
        {10, 1, 0, 9, false},
        {33, 1, 0, 32, false},
        // Positions set by hand outside 0 … 1 still show entries that exist.
        {40, 2, 7, 39, true},
        {40, -1, 0, 32, true},
    };
    // With 33 visible lines and 40 entries, seven entries are out of view. A scroll of 1 starts at
    // e7 and 0.5 starts at e4, while 2 and −1 behave like 1 and 0. With 33 entries or fewer
    // everything shows and only the track is drawn, with no thumb.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " @ " + std::to_string(c.scroll));
        Rig rig;
        Console& con = *rig.console;
        con.enable();
        // _logLines is overridden after enable, so the case table, not the window, sets how many
        // lines fit.
        con._logLines = 33;
        con.LOG.clear();
        for (int i = 0; i < c.entries; ++i) con.LOG.push_back("e" + std::to_string(i));
        con._logScroll = c.scroll;
        con.set_debug(false);
        con.set_paused(true);
        std::string expected;
        for (int i = c.first; i <= c.last; ++i) expected += "e" + std::to_string(i) + "\n";
        // Each shown entry ends with a line feed, the last one included.
        EXPECT_EQ(con._logReadText1->get_text(), expected);
        EXPECT_EQ(con._logRead->get_y(), 40);
        // The track, and the thumb only when the log does not fit.
        EXPECT_EQ(countOps(*con._logRead->graphics, Op::RoundRect), c.thumb ? 2 : 1);
    }
}

TEST(ConsoleLog, DraggingOnTheTrackScrollsAndAPressElsewhereDoesNot) {
    Rig rig;
    Console& c = *rig.console;
    c.enable();
    for (int i = 0; i < 100; ++i) c.log({"e" + std::to_string(i)});
    c.set_debug(false);
    c.set_paused(true);
    // A press at x 300 is off the track, which spans x 8 … 24, so the scroll position stays at 0.
    rig.drag(300, 300, 300, 100);  // off the track
    EXPECT_EQ(c._logScroll, 0);
    // Track: y 64 … 716 on the stage; half way is 390.
    rig.drag(12, 100, 12, 390);
    EXPECT_NEAR(c._logScroll, 0.5, 0.01);
    EXPECT_FALSE(c._scrolling);
    // A drag far below the track's end clamps the position to 1.
    rig.drag(12, 390, 12, 2000);
    EXPECT_EQ(c._logScroll, 1);
    // 101 entries (the version line first), 40 shown: the last 40.
    EXPECT_EQ(c._logReadText1->get_text().substr(0, 4), "e60\n");
}

TEST(ConsoleLog, ALoggedLineShowsAtOnceWhileRunning) {
    Rig rig;
    rig.console->enable();
    // No frame runs between the call and the check, so the running log panel must update during
    // QVL::log itself.
    QVL::log("score", 12);
    EXPECT_EQ(rig.console->_logReadText1->get_text(), "score 12");
}

// Every picture the running console shows, by name: its text fields' bitmaps and its panels' rasters.
std::vector<std::pair<std::string, const platform::BitmapData*>> pictures(Console& c) {
    // The five text fields come first, in a fixed order, so that index 4 is the log text; the
    // three panels follow.
    std::vector<std::pair<std::string, const platform::BitmapData*>> all;
    for (auto [name, field] : {std::pair{"fps", c._fpsReadText.get()},
                               {"update", c._fpsInfoText0.get()},
                               {"system", c._fpsInfoText1.get()},
                               {"entities", c._entReadText.get()},
                               {"log", c._logReadText1.get()}})
        all.emplace_back(name, field->bitmapData.get());
    for (auto [name, panel] : {std::pair{"fps panel", c._fpsRead.get()},
                               {"entity panel", c._entRead.get()},
                               {"log panel", c._logRead.get()}}) {
        Float x = 0, y = 0;
        // Only the raster of each panel's first segment is collected, and it is compared by
        // pointer and version.
        all.emplace_back(name, panel->graphics->segment(0).raster(x, y));
    }
    return all;
}

TEST(ConsoleCost, NothingIsDrawnAgainWhileNoReadOutChanges) {
    Rig rig;  // the harness clock: every frame 16 ms, every timing 0 ms
    rig.add(100, 100);
    Console& c = *rig.console;
    c.enable();
    // Twelve frames let every read-out settle before the pictures are recorded.
    rig.h.frames(12);
    auto before = pictures(c);
    std::vector<std::uint64_t> versions;
    for (auto& [name, picture] : before) {
        ASSERT_TRUE(picture) << name;
        versions.push_back(picture->version());
    }
    rig.h.frames(5);
    auto after = pictures(c);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The same pointer with the same version means the picture was neither replaced nor
        // redrawn during the five frames.
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
        EXPECT_EQ(after[i].second->version(), versions[i]) << before[i].first;
    }
    // A change does reach the picture.
    QVL::log("new");
    // versions[4] belongs to the log text, and a single QVL::log call must change it without a
    // frame.
    EXPECT_NE(c._logReadText1->bitmapData->version(), versions[4]);
}

}  // namespace
}  // namespace consoletest
