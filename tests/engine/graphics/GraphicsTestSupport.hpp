#pragma once
// Shared fixtures of the drawable tests: an asset library of in-memory images, solid bitmaps, and
// an engine on the headless harness with one scene whose entities draw a frame on request.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "platform/core/Error.hpp"
#include "platform/media/AssetLibrary.hpp"
#include "platform/media/Assets.hpp"
#include "platform/media/Font.hpp"
#include "tests/harness/Harness.hpp"

namespace graphics_test {

using platform::Float;
using platform::Int;

// A bitmap of one straight 0xAARRGGBB colour.
inline std::shared_ptr<platform::BitmapData> solid(Int width, Int height, std::uint32_t argb) {
    return std::make_shared<platform::BitmapData>(width, height, true, argb);
}

// Runs make and expects it to throw platform::Error with exactly that message.
inline void expectError(const std::function<void()>& make, const std::string& message) {
    try {
        make();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// Images by asset id; each lookup counts as a load.
class Images : public platform::AssetLibrary {
public:
    std::map<std::string, std::shared_ptr<platform::BitmapData>> images;
    std::map<std::string, std::string> texts;
    // Font ids and the font files they stand for.
    std::map<std::string, std::string> fonts;
    int loads = 0;
    bool exists(const std::string& id, std::optional<platform::AssetType> type) const override {
        if (images.count(id)) return !type || *type == platform::AssetType::IMAGE;
        if (texts.count(id)) return !type || *type == platform::AssetType::TEXT;
        if (fonts.count(id)) return !type || *type == platform::AssetType::FONT;
        return false;
    }
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string& id) override {
        ++loads;
        auto it = images.find(id);
        return it == images.end() ? nullptr : it->second;
    }
    std::shared_ptr<platform::Font> getFont(const std::string& id) override {
        auto it = fonts.find(id);
        return it == fonts.end() ? nullptr : std::make_shared<platform::Font>(it->second);
    }
    std::optional<std::string> getText(const std::string& id) override {
        auto it = texts.find(id);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
};

// An engine of 64 × 48 game pixels on a stage of that size, in the given render mode, showing one
// scene; add entities to `scene` and call frame() to draw.
class Stage : public ::testing::Test {
protected:
    explicit Stage(com::quorvel::RenderMode mode = com::quorvel::RenderMode::BUFFER, Int width = 64, Int height = 48)
        : h(harness::Options{.width = width, .height = height, .color = 0x000000}) {
        library = std::make_shared<Images>();
        platform::Assets::registerLibrary("default", library);
        engine = h.engine(width, height, 60, false, mode);
        scene = std::make_shared<com::quorvel::Scene>();
        com::quorvel::QVL::set_scene(scene);
        h.frame(16);  // the switch to the scene
    }
    std::shared_ptr<com::quorvel::Entity> add(Float x, Float y, std::shared_ptr<com::quorvel::Graphic> g) {
        auto e = std::make_shared<com::quorvel::Entity>(x, y, std::move(g));
        scene->add(e);
        return e;
    }
    void frame() { h.frame(16); }
    std::uint32_t pixel(Int x, Int y) { return h.pixel(x, y); }

    harness::Harness h;
    std::shared_ptr<Images> library;
    std::shared_ptr<com::quorvel::Engine> engine;
    std::shared_ptr<com::quorvel::Scene> scene;
};

}  // namespace graphics_test
