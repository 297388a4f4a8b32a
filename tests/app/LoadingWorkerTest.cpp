#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"
#include "tests/app/ManifestText.hpp"
#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Harness.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"

using manifesttext::record;

namespace {

class LoadingWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("poem.txt", std::string("Zuv hesite"));
        dir.write("manifest", "a" + record("poem", "poem.txt", "TEXT") + record("gone", "gone.txt", "TEXT") +
                                  record("audio/0.mp3", "audio/0.mp3", "SOUND") + "h");
        lib = std::make_shared<DefaultAssetLibrary>();
    }

    // Steps the application clock (which polls the worker's results) until done() holds, for at
    // most a minute of real time: the loads take milliseconds, but a machine loaded several times
    // over its cores may leave the worker unscheduled for seconds. The limit only catches a hang.
    template <class Done>
    bool pumpUntil(Done done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            h.advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    harness::ScopedDirectory dir;
    harness::Harness h;
    std::shared_ptr<DefaultAssetLibrary> lib;
};

TEST_F(LoadingWorkerTest, ResultsComeBackOnTheMainThreadInQueueOrder) {
    auto main = std::this_thread::get_id();
    std::vector<std::string> order;
    lib->loadBitmapData("graphics/debug/console_play.png", [&](std::shared_ptr<platform::BitmapData> bitmap) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->get_width(), 20);
        order.push_back("play");
    });
    lib->loadBitmapData("graphics/debug/console_logo.png", [&](std::shared_ptr<platform::BitmapData> bitmap) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        EXPECT_EQ(bitmap->get_width(), 256);
        order.push_back("logo");
    });
    EXPECT_EQ(DefaultAssetLibrary::loading, 2);
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    EXPECT_TRUE(order.empty());

    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"play", "logo"}));
    EXPECT_EQ(DefaultAssetLibrary::loaded, 2);
    EXPECT_NE(DefaultAssetLibrary::workerThread, nullptr);

    // With nothing outstanding the next poll stops the worker; a later load starts a fresh one.
    h.advance(1);
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    bool again = false;
    lib->loadFont("font/pixel.ttf",
                  [&](std::shared_ptr<platform::Font> font) { again = font && font->fontName == "ProggyTinyTT"; });
    ASSERT_TRUE(pumpUntil([&] { return again; }));
}

TEST_F(LoadingWorkerTest, TextBytesAndSoundsLoadAsTheirLookupsAnswer) {
    std::optional<std::string> poem, gone = "unset";
    std::shared_ptr<platform::Sound> sound;
    int delivered = 0;
    lib->loadText("poem", [&](std::optional<std::string> text) { poem = text, ++delivered; });
    lib->loadText("gone", [&](std::optional<std::string> text) { gone = text, ++delivered; });
    lib->loadSound("audio/0.mp3", [&](std::shared_ptr<platform::Sound> s) { sound = s, ++delivered; });
    // A load without a handler is served and skipped at delivery.
    lib->loadText("poem", nullptr);
    lib->loadBytes("poem", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return DefaultAssetLibrary::loaded == 5; }));
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(poem, "Zuv hesite");
    EXPECT_EQ(gone, std::nullopt);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->get_url(), "audio/0.mp3");
}

TEST_F(LoadingWorkerTest, ALoaderThatFailsHandsBackNoAssetAndTheProcessGoesOn) {
    harness::TraceCapture traces;
    bool called = false, empty = false;
    lib->_load([](const std::string&) -> std::any { throw platform::Error("the disk caught fire"); }, "doomed",
               [&](const std::any& asset) { called = true, empty = !asset.has_value(); });
    // An embedded image asked for as bytes fails inside the loader too.
    std::shared_ptr<platform::ByteArray> bytes = std::make_shared<platform::ByteArray>();
    lib->loadBytes("graphics/debug/console_play.png", [&](std::shared_ptr<platform::ByteArray> b) { bytes = b; });
    ASSERT_TRUE(pumpUntil([&] { return DefaultAssetLibrary::loaded == 2; }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(empty);
    EXPECT_EQ(bytes, nullptr);
    auto lines = traces.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Could not load asset \"doomed\": the disk caught fire"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"graphics/debug/console_play.png\": Invalid Cast"), std::string::npos) << lines[1];
}

TEST_F(LoadingWorkerTest, LiveReloadAndTheWorkerDoNotTouchTheMapsTogether) {
    // The worker looks ids up while the main thread rewrites the maps with fresh manifests; any
    // unguarded access shows up under the sanitizers as a use of freed map nodes.
    int delivered = 0, readable = 0;
    for (int i = 0; i < 300; ++i)
        lib->loadText("poem", [&](std::optional<std::string> text) { ++delivered, readable += text.has_value(); });
    for (int round = 0; round < 60; ++round) {
        std::string text = "a";
        for (int i = 0; i < 40; ++i) text += record("r" + std::to_string(round) + "-" + std::to_string(i), "x", "TEXT");
        text += "h";
        auto bytes = std::make_shared<platform::ByteArray>(std::vector<std::uint8_t>(text.begin(), text.end()));
        lib->loadManifestBytes(bytes);
        h.advance(1);
    }
    ASSERT_TRUE(pumpUntil([&] { return delivered == 300; }));
    EXPECT_EQ(readable, 300);
    EXPECT_TRUE(lib->exists("r59-39", platform::AssetType::TEXT));
}

// Returns once the main thread is blocked joining the thread `joined`: pthread_join sleeps on a futex
// that holds the id of the thread it waits for, its third argument. The loader's stop asks the
// worker to stop, then joins it: a load that ends only once this holds cannot let the worker take a
// queued load before the stop was asked, however slow the main thread.
void waitUntilTheMainThreadJoins(pid_t joined) {
    const auto joining = [joined] {
        const std::optional<harness::BlockedCall> call = harness::blockedCall(getpid());
        return call && call->number == SYS_futex && call->arguments[2] == static_cast<unsigned long long>(joined);
    };
    while (!joining()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(LoadingWorkerTest, QuittingDuringALoadWaitsForItAndStartsNoOther) {
    std::promise<pid_t> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    bool handled = false;
    lib->_load(
        [&, released](const std::string&) -> std::any {
            ++ran;
            started.set_value(gettid());
            released.wait();
            return std::string("slow");
        },
        "slow", [&](const std::any&) { handled = true; });
    lib->_load([&](const std::string&) -> std::any { return ++ran; }, "queued", nullptr);
    auto running = started.get_future();
    ASSERT_TRUE(pumpUntil([&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));

    // The program quits (its end stops the loader) while the first load still runs: the end waits
    // for that load instead of destroying a running thread, and runs nothing that was queued.
    std::thread releaser([&, worker = running.get()] {
        waitUntilTheMainThreadJoins(worker);
        release.set_value();
    });
    DefaultAssetLibrary::stopWorker();
    releaser.join();
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    EXPECT_EQ(ran, 1) << "a load queued behind the quit was run";
    EXPECT_FALSE(handled) << "a result was delivered after the quit";
}

// Run only by the test below, in a copy of this program where no thread can be started.
TEST_F(LoadingWorkerTest, DISABLED_WithoutThreads) {
    harness::TraceCapture traces;
    auto main = std::this_thread::get_id();
    std::optional<std::string> poem;
    std::shared_ptr<platform::BitmapData> play;
    lib->loadText("poem", [&](std::optional<std::string> text) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        poem = text;
    });
    lib->loadBitmapData("graphics/debug/console_play.png",
                        [&](std::shared_ptr<platform::BitmapData> bitmap) { play = bitmap; });
    ASSERT_TRUE(pumpUntil([&] { return DefaultAssetLibrary::loaded == 2; }));
    EXPECT_EQ(DefaultAssetLibrary::workerThread, nullptr);
    EXPECT_EQ(poem, "Zuv hesite");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->get_width(), 20);
    auto lines = traces.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Loading assets on the main thread: could not start a thread") !=
                                       std::string::npos;
                            }),
              1)
        << testing::PrintToString(lines);
}

TEST(LoadingWorker, WithoutThreadsTheLoadsAreDoneOnTheMainThread) {
#ifndef TESSALINES_NO_THREADS
    GTEST_SKIP() << "this build has no library that refuses threads";
#else
    // This test program again, with every thread it asks for refused (as under a resource limit),
    // running only the test above; the compositor of its off-screen stage works without threads too.
    harness::ScopedDirectory dir;
    int output = open((dir.path() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    harness::ProgramOptions options;
    options.executable = "/proc/self/exe";
    options.arguments = {"--gtest_also_run_disabled_tests", "--gtest_filter=LoadingWorkerTest.DISABLED_WithoutThreads"};
    options.output = harness::ProgramOptions::Output::Given;
    options.outputFd = output;
    harness::preload(options, TESSALINES_NO_THREADS);
    options.unset = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
    harness::ProgramProcess child(options);
    close(output);
    ASSERT_TRUE(child.started());
    auto status = child.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    std::ifstream in(dir.path() / "output");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << text << child.errorOutput();
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text << child.errorOutput();
#endif
}

// Records the loads that go to the worker's queue.
class QueueWatch : public DefaultAssetLibrary {
public:
    void _load(Loader loader, const std::string& id, AnyHandler handler) override {
        queued.push_back(id);
        DefaultAssetLibrary::_load(std::move(loader), id, std::move(handler));
    }
    std::vector<std::string> queued;
};

// What an asset that came back is and holds, in a few words, so that what a load hands back can be
// compared with what the kind's get… makes. Empty: no asset. A kind whose get… makes a class of its
// own needs its overload here (sample() below does not compile without it).
std::string describe(const std::shared_ptr<platform::BitmapData>& bitmap) {
    return bitmap ? "a bitmap of " + std::to_string(bitmap->get_width()) + " x " + std::to_string(bitmap->get_height())
                  : "";
}
std::string describe(const std::shared_ptr<platform::Font>& font) {
    return font ? "the font \"" + font->fontName + "\" of \"" + font->_fontPath + "\"" : "";
}
std::string describe(const std::shared_ptr<platform::Sound>& sound) {
    return sound ? std::string(sound->isMusic() ? "the music" : "the sound") + " of \"" + sound->get_url() + "\"" : "";
}
std::string describe(const std::optional<std::string>& text) { return text ? "the text \"" + *text + "\"" : ""; }
std::string describe(const std::shared_ptr<platform::ByteArray>& bytes) {
    return bytes ? std::to_string(bytes->get_length()) + " bytes" : "";
}

std::string fileBytes(const std::string& pathInSources) {
    std::ifstream in(std::filesystem::path(TESSALINES_SOURCE_DIR) / pathInSources, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A manifest entry of one kind, as the test writes and loads it: the file's bytes, the kind's own
// load… (which must queue the kind's get… for the worker) and that get…, each answering what came
// back in words.
struct KindSample {
    std::string bytes;
    std::function<void(DefaultAssetLibrary&, const std::string& id, std::function<void(std::string)> arrived)> load;
    std::function<std::string(DefaultAssetLibrary&, const std::string& id)> get;
    // Whether the kind is read as its bytes (loadBytes and getBytes).
    bool asBytes = false;
};

template <class Loads, class Gets, class T>
KindSample sample(std::string bytes, void (Loads::*load)(const std::string&, std::function<void(T)>),
                  T (Gets::*get)(const std::string&)) {
    return {std::move(bytes),
            [load](DefaultAssetLibrary& lib, const std::string& id, std::function<void(std::string)> arrived) {
                (lib.*load)(id, [arrived](T asset) { arrived(describe(asset)); });
            },
            [get](DefaultAssetLibrary& lib, const std::string& id) { return describe((lib.*get)(id)); },
            std::is_same_v<T, std::shared_ptr<platform::ByteArray>>};
}

// The kinds the library makes nothing of but their bytes: a movie clip (not supported) and a
// template (nothing reads one). Every other kind has a get… and a load… of its own (BINARY's are
// getBytes and loadBytes), and no new kind joins this list: docs/ARCHITECTURE.md, "An asset kind",
// steps 2 and 3.
constexpr platform::AssetType KINDS_READ_AS_BYTES[] = {platform::AssetType::MOVIE_CLIP, platform::AssetType::TEMPLATE};

// Each kind's sample: a file its get… reads (an image must decode, say), loaded through its own
// load…. A new kind stops the build here until it has its case.
KindSample sampleOf(platform::AssetType kind) {
    using platform::AssetType;
    using Library = DefaultAssetLibrary;
    switch (kind) {
        case AssetType::BINARY:
            return sample(std::string("\x89\0\xff\n", 4), &Library::loadBytes, &Library::getBytes);
        case AssetType::FONT:
            return sample(fileBytes("app/embedded/font/pixel.ttf"), &Library::loadFont, &Library::getFont);
        case AssetType::IMAGE:
            return sample(fileBytes("app/embedded/graphics/debug/console_play.png"), &Library::loadBitmapData,
                          &Library::getBitmapData);
        case AssetType::MUSIC:
            return sample(fileBytes("assets/audio/0.mp3"), &Library::loadMusic, &Library::getMusic);
        case AssetType::SOUND:
            return sample(fileBytes("assets/audio/1.mp3"), &Library::loadSound, &Library::getSound);
        case AssetType::TEXT:
            return sample("Zuv hesite", &Library::loadText, &Library::getText);
        // KINDS_READ_AS_BYTES, and no other kind.
        case AssetType::MOVIE_CLIP:
        case AssetType::TEMPLATE:
            return sample("Zuv hesite", &Library::loadBytes, &Library::getBytes);
        case AssetType::COUNT:  // not a kind
            break;
    }
    return {};
}

// A manifest entry of every kind, written from its sample, is loaded through the kind's own load…
// on the worker and hands back what the kind's get… makes of it.
TEST_F(LoadingWorkerTest, EveryKindLoadsOnTheWorker) {
    std::string manifest = "a";
    for (const auto& entry : platform::AssetTypes::table) {
        const std::string id(entry.name);
        const KindSample sample = sampleOf(entry.value);
        EXPECT_FALSE(sample.bytes.empty()) << id << " has no sample bytes: write in sampleOf a file its get… reads";
        const bool bytesAllowed = entry.value == platform::AssetType::BINARY ||
                                  std::find(std::begin(KINDS_READ_AS_BYTES), std::end(KINDS_READ_AS_BYTES),
                                            entry.value) != std::end(KINDS_READ_AS_BYTES);
        EXPECT_TRUE(!sample.asBytes || bytesAllowed)
            << id << " is read as its bytes in sampleOf: a kind needs its own get… and load… "
            << "(docs/ARCHITECTURE.md, \"An asset kind\", steps 2 and 3)";
        dir.write(id, sample.bytes);
        manifest += record(id, id, id);
    }
    dir.write("manifest", manifest + "h");
    auto watch = std::make_shared<QueueWatch>();
    std::map<std::string, std::string> arrived;
    for (const auto& entry : platform::AssetTypes::table) {
        const std::string id(entry.name);
        ASSERT_TRUE(watch->exists(id, entry.value)) << id;
        const KindSample sample = sampleOf(entry.value);
        ASSERT_TRUE(sample.load) << id;
        sample.load(*watch, id, [&arrived, id](std::string what) { arrived[id] = what; });
        EXPECT_EQ(watch->queued.size(), 1u) << id << " was not queued for the worker";
        watch->queued.clear();
    }
    ASSERT_TRUE(pumpUntil([&] { return arrived.size() == platform::AssetTypes::table.size(); }));
    for (const auto& entry : platform::AssetTypes::table) {
        const std::string id(entry.name);
        const std::string made = sampleOf(entry.value).get(*watch, id);
        EXPECT_NE(arrived[id], "") << id << ": its load handed nothing back";
        EXPECT_EQ(arrived[id], made) << id << ": its load handed back another asset than its get… makes";
    }
}

// What exit()'s handlers find in the death test's child below.
std::atomic<int> g_loadsRun{0};
std::atomic<bool> g_loadMayEnd{false};
std::atomic<bool> g_workerEnded{false};

// Made on the worker by the first load: its destructor runs as the worker's thread ends.
struct WorkerEnd {
    ~WorkerEnd() { g_workerEnded = true; }
};

// Registered once the worker runs, so it runs before the library's exit handler: the load under way
// ends only after exit() has begun.
void letTheLoadEnd() {
    g_loadMayEnd = true;
    g_loadMayEnd.notify_all();
}

// Registered before the first worker starts, so it runs after the library's exit handler: by then
// the worker has finished the load under way, run none of the queued ones, and ended.
void checkTheWorkerEndedFirst() {
    auto failed = [](std::string_view why, int code) {
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, why.data(), why.size());
        _exit(code);
    };
    if (!g_workerEnded) failed("the worker still ran after the exit handlers\n", 3);
    if (g_loadsRun != 1) failed("a queued load ran after exit()\n", 4);
    if (DefaultAssetLibrary::workerThread) failed("the worker was never joined\n", 5);
}

// The fixture's folder, which exit() leaves behind: no destructor of the test's runs.
std::filesystem::path g_folder;
void removeTheFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

// exit() comes while the worker is in the first of a few queued loads, held there until the exit
// handlers run.
[[noreturn]] void exitWithALoadQueued(DefaultAssetLibrary& lib, harness::Harness& h,
                                      const std::filesystem::path& folder) {
    alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(harness::PATIENCE).count()));
    g_folder = folder;
    std::atexit(removeTheFolder);
    // Exit handlers run in the reverse order of their registration, and this process (a fresh run of
    // the test alone) has started no worker yet, whose first one registers the library's.
    std::atexit(checkTheWorkerEndedFirst);
    for (int i = 0; i < 3; ++i)
        lib._load(
            [](const std::string&) {
                [[maybe_unused]] thread_local WorkerEnd end;
                ++g_loadsRun;
                g_loadMayEnd.wait(false);
                waitUntilTheMainThreadJoins(gettid());
                return std::any();
            },
            "held", nullptr);
    while (g_loadsRun == 0) {
        h.advance(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atexit(letTheLoadEnd);
    std::exit(7);
}

TEST_F(LoadingWorkerTest, ExitWithALoadQueuedEndsWithItsCode) {
    // exit() runs every exit handler of the process: a child forked from this one, after other
    // tests, would run theirs too, so the child is a fresh run of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithALoadQueued(*lib, h, dir.path()), testing::ExitedWithCode(7), "");
}

}  // namespace
