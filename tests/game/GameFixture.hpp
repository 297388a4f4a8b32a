#pragma once
// The game on a headless 1280 × 720 stage with a fixed seed. Assets come from the manifest next to
// the program (ctest runs in the build directory, where the build copies them).
//
//   startGame();            // Main on the stage: the title is current after the first frame
//   tap(Key::SPACE);        // one press and release, one frame each
//
// A shadow of the engine's generator lets a test replay the game's draws in their order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/DefaultAssetLibrary.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "game/G.hpp"
#include "game/Main.hpp"
#include "platform/media/Assets.hpp"
#include "platform/system/SystemEvent.hpp"
#include "tests/harness/Golden.hpp"
#include "tests/harness/Harness.hpp"

namespace gametest {

using com::quorvel::QVL;
using platform::Float;
using platform::Int;

constexpr Int SEED = 20261214;

// The Park-Miller generator as the engine steps it.
class Shadow {
public:
    explicit Shadow(Int seed) : _seed(seed) {}
    Float random() {
        _seed = static_cast<Int>(static_cast<std::int64_t>(_seed) * 16807 % 2147483647);
        return _seed / 2147483647.0;
    }
    Int rand(Int n) { return platform::toInt(random() * n); }
    Int seed() const { return _seed; }

private:
    Int _seed;
};

// The program's asset library, but each picture is decoded once per test program and every request
// gets its own copy: tests stay as independent as with a fresh decode (nothing one test draws into a
// picture reaches another), without decoding the 1920 × 1440 background for every room a test builds.
class DecodedOnceAssetLibrary : public DefaultAssetLibrary {
public:
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string& id) override {
        static std::map<std::string, std::shared_ptr<const platform::BitmapData>> decoded;
        auto it = decoded.find(id);
        if (it == decoded.end()) {
            auto picture = DefaultAssetLibrary::getBitmapData(id);
            if (!picture) return nullptr;
            it = decoded.emplace(id, std::move(picture)).first;
        }
        return it->second->clone();
    }
};

class GameFixture : public ::testing::Test {
protected:
    harness::Harness h;
    std::shared_ptr<com::quorvel::Engine> engine;

    // The whole game from Main, its generator seeded before the engine is built.
    void startGame(Int seed = SEED) {
        platform::Assets::initialize<DecodedOnceAssetLibrary>();
        QVL::set_randomSeed(seed);
        engine = h.engine<Main>();
        h.frame(16);
    }
    // A bare engine with the game's globals, for building rooms and characters by hand.
    void startEngine(Int seed = SEED) {
        platform::Assets::initialize<DecodedOnceAssetLibrary>();
        QVL::set_randomSeed(seed);
        engine = h.engine();
        G::init();
    }
    // Letters and the space bar carry their character, as the platform reports them.
    static Int charOf(Int key) { return key >= 65 && key <= 90 ? key + 32 : key == 32 ? 32 : 0; }
    void tap(Int key) {
        hold(key);
        h.frame(16);
        release(key);
        h.frame(16);
    }
    void hold(Int key) { h.post(platform::KeyDown{key, charOf(key)}); }
    void release(Int key) { h.post(platform::KeyUp{key, charOf(key)}); }
    // Frames of 16 ms for about ms milliseconds. The game updates in every one, but only the last
    // is drawn: the software compositor would otherwise spend most of a long run on pictures no
    // test reads.
    void run(Int ms) {
        Int count = ms / 16 + 1;
        if (engine && count > 1) {
            engine->visible = false;
            h.frames(count - 1, 16);
            engine->visible = true;
            h.frame(16);
        } else {
            h.frames(count, 16);
        }
    }
    // Undrawn frames of 16 ms until done() holds (checked before each) or about maxMs have passed,
    // then one drawn frame; answers whether done() held.
    bool runUntil(const std::function<bool()>& done, Int maxMs) {
        if (engine) engine->visible = false;
        bool held = false;
        for (Int t = 0; t <= maxMs && !(held = done()); t += 16) h.frame(16);
        if (engine) engine->visible = true;
        h.frame(16);
        return held;
    }
    // With TESSALINES_SHOTS set to a folder, keeps the last drawn frame there as <name>.png: how the
    // README's title, vote and ending pictures are taken (docs/TESTING.md).
    void shot(const std::string& name) {
        const char* folder = std::getenv("TESSALINES_SHOTS");
        if (!folder || !*folder) return;
        const std::string path = std::string(folder) + "/" + name + ".png";
        const auto& stage = h.stage();
        EXPECT_TRUE(harness::writePng({stage.get_stageWidth(), stage.get_stageHeight(), h.app().readPixels()}, path))
            << "cannot write " << path;
    }
    template <class T>
    std::shared_ptr<T> sceneAs() {
        return std::dynamic_pointer_cast<T>(QVL::get_scene());
    }
};

}  // namespace gametest
