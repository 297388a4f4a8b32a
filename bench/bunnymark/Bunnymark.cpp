// The classic bunnymark, as the peer benchmark defines it: N copies of one 26 × 37 sprite moving
// and bouncing in a 1280 × 720 window, for 6 seconds, of which the last 4 are measured. It prints
// one line
//   bunnymark framework=tessalines mode=plain|rot n=N fps=F frame_ms=T cpu_per_wall=C threads=K
// and exits.
//
//   bunnymark N plain|rot [--headless] [--tiles | --bitmaps | --engine-hardware | --engine-buffer]
//
// Over the platform layer alone: --tiles (the default) draws every sprite as one tile of one
// Tilesheet.drawTiles batch per frame; --bitmaps gives every sprite a Bitmap of its own on the
// display list. Through the engine, as a game would: every sprite is an Entity of one Scene with an
// Image of its own, all images over one texture sheet; --engine-hardware renders them in the
// engine's HARDWARE mode (tiles queued per sheet), --engine-buffer in BUFFER mode (each image drawn
// into the screen's back buffer by the software path). Windowed it asks for an accelerated renderer
// without vsync; --headless draws off-screen.
#include <cairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/graphics/Image.hpp"
#include "engine/graphics/atlas/Atlas.hpp"
#include "engine/graphics/atlas/AtlasData.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilesheet.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Application.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/WindowFlags.hpp"

using namespace platform;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int SPRITE_W = 26, SPRITE_H = 37;
constexpr double RUN_SECONDS = 6, WARM_UP_SECONDS = 2;

// Park–Miller, seed 12345, as the peer benchmark draws its numbers.
struct Random {
    std::int64_t seed = 12345;
    double next() {
        seed = seed * 16807 % 2147483647;
        return static_cast<double>(seed) / 2147483647.0;
    }
};

struct Bunny {
    double x, y, vx, vy, angle, spin, scale;

    // The workload's draws, in its order.
    explicit Bunny(Random& random)
        : x(random.next() * (WIDTH - SPRITE_W)),
          y(random.next() * (HEIGHT - SPRITE_H)),
          vx(random.next() * 10),
          vy(random.next() * 10 - 5),
          angle(random.next() * 2 * M_PI),
          spin((random.next() - 0.5) * 0.2),
          scale(0.5 + random.next()) {}

    // One frame of the classic motion; the floor bounce draws from the shared sequence.
    void move(Random& random, bool rot) {
        constexpr double maxX = WIDTH - SPRITE_W, maxY = HEIGHT - SPRITE_H;
        x += vx;
        y += vy;
        vy += 0.5;
        if (x > maxX) {
            vx = -vx;
            x = maxX;
        } else if (x < 0) {
            vx = -vx;
            x = 0;
        }
        if (y > maxY) {
            vy *= -0.85;
            y = maxY;
            if (random.next() > 0.5) vy -= random.next() * 6;
        } else if (y < 0) {
            vy = 0;
            y = 0;
        }
        if (rot) angle += spin;
    }
};

enum class Path { Tiles, Bitmaps, EngineHardware, EngineBuffer };

// The workload's own sprite (straight RGBA), or a stand-in drawn with cairo when it is missing.
std::shared_ptr<BitmapData> loadSprite() {
    std::ifstream in(TESSALINES_BUNNY_SPRITE, std::ios::binary);
    std::vector<unsigned char> rgba(SPRITE_W * SPRITE_H * 4);
    auto bitmap = std::make_shared<BitmapData>(SPRITE_W, SPRITE_H, true, 0);
    if (in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()))) {
        for (int i = 0; i < SPRITE_W * SPRITE_H; ++i) {
            std::uint32_t argb = (std::uint32_t{rgba[i * 4 + 3]} << 24) | (std::uint32_t{rgba[i * 4]} << 16) |
                                 (std::uint32_t{rgba[i * 4 + 1]} << 8) | rgba[i * 4 + 2];
            bitmap->pixels()[i] = premultiply(argb);
        }
        bitmap->markChanged();
        return bitmap;
    }
    std::fprintf(stderr, "bunnymark: %s not found, drawing a stand-in sprite\n", TESSALINES_BUNNY_SPRITE);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap->pixels()), CAIRO_FORMAT_ARGB32, SPRITE_W, SPRITE_H, SPRITE_W * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 1);
    cairo_arc(cr, 13, 24, 11, 0, 2 * M_PI);  // body
    cairo_fill(cr);
    cairo_rectangle(cr, 6, 2, 4, 14);  // ears
    cairo_rectangle(cr, 16, 2, 4, 14);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
    cairo_arc(cr, 9, 22, 1.5, 0, 2 * M_PI);
    cairo_arc(cr, 17, 22, 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    bitmap->markChanged();
    return bitmap;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int threadCount() {
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return std::max(1, count);
}

int usage() {
    std::fprintf(stderr,
                 "usage: bunnymark N plain|rot [--headless] [--tiles | --bitmaps | --engine-hardware | "
                 "--engine-buffer]\n");
    return 2;
}

// Runs frame() for RUN_SECONDS, measures the last part and prints the one result line.
template <class Frame>
void measure(const std::string& mode, long count, const platform::Application& app, Frame&& frame) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto measureStart = start;
    double cpuStart = 0;
    long frames = 0;
    bool measuring = false;
    while (!app.quitRequested()) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= RUN_SECONDS) break;
        if (!measuring && elapsed >= WARM_UP_SECONDS) {
            measuring = true;
            measureStart = Clock::now();
            cpuStart = cpuSeconds();
            frames = 0;
        }
        frame();
        ++frames;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const double fps = measuring && wall > 0 ? frames / wall : 0;
    const double cpu = measuring && wall > 0 ? (cpuSeconds() - cpuStart) / wall : 0;
    std::printf("bunnymark framework=tessalines mode=%s n=%ld fps=%.2f frame_ms=%.3f cpu_per_wall=%.2f threads=%d\n",
                mode.c_str(), count, fps, fps > 0 ? 1000.0 / fps : 0.0, cpu, threadCount());
    std::fflush(stdout);
}

// Over the platform display list: one tile batch, or one Bitmap per sprite.
void runPlatform(const WindowConfig& config, const std::string& mode, long count, bool bitmaps) {
    const bool rot = mode == "rot";
    Application app(config);
    auto sprite = loadSprite();
    Random random;
    std::vector<Bunny> bunnies;
    bunnies.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) bunnies.emplace_back(random);

    auto layer = std::make_shared<Sprite>();
    app.root()->addChild(layer);
    Tilesheet sheet(sprite);
    std::vector<Float> tiles;
    std::vector<std::shared_ptr<Bitmap>> views;
    if (bitmaps) {
        for (std::size_t i = 0; i < bunnies.size(); ++i) {
            auto view = std::make_shared<Bitmap>(sprite, PixelSnapping::NEVER, true);
            if (rot) view->alpha = 0.8;
            layer->addChild(view);
            views.push_back(view);
        }
    }

    const double cx = SPRITE_W / 2.0, cy = SPRITE_H / 2.0;
    measure(mode, count, app, [&] {
        app.pollWindowEvents();
        app.dispatchEvents();
        for (Bunny& b : bunnies) b.move(random, rot);
        if (bitmaps) {
            for (std::size_t i = 0; i < bunnies.size(); ++i) {
                const Bunny& b = bunnies[i];
                if (!rot) {
                    views[i]->set_matrix(Matrix(1, 0, 0, 1, b.x, b.y));
                    continue;
                }
                const double c = std::cos(b.angle) * b.scale, s = std::sin(b.angle) * b.scale;
                // Turned and scaled about the sprite's centre, which stays at (x + cx, y + cy).
                views[i]->set_matrix(Matrix(c, s, -s, c, b.x + cx - (c * cx - s * cy), b.y + cy - (s * cx + c * cy)));
            }
        } else {
            tiles.clear();
            for (const Bunny& b : bunnies) {
                if (!rot) {
                    tiles.insert(tiles.end(), {b.x, b.y, 0, 0, Float(SPRITE_W), Float(SPRITE_H)});
                    continue;
                }
                const double c = std::cos(b.angle) * b.scale, s = std::sin(b.angle) * b.scale;
                tiles.insert(tiles.end(), {b.x + cx - (c * cx - s * cy), b.y + cy - (s * cx + c * cy), 0, 0,
                                           Float(SPRITE_W), Float(SPRITE_H), c, s, -s, c, 0.8});
            }
            layer->graphics->clear();
            const Int flags = Tilesheet::TILE_RECT | (rot ? Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_ALPHA : 0);
            sheet.drawTiles(*layer->graphics, tiles, true, flags);
        }
        app.renderFrame();
    });
}

namespace engine = com::quorvel;

// The software path draws a transformed image through its display bitmap, which the engine leaves
// unsmoothed; the workload samples bilinearly, so the bunny turns smoothing on there.
class BunnyImage : public engine::graphics::Image {
public:
    explicit BunnyImage(engine::ImageType source) : Image(std::move(source)) {
        if (_bitmap) _bitmap->smoothing = true;
    }
};

// One sprite of the workload as a game entity: it moves itself in its update and turns its image.
class BunnyEntity : public engine::Entity {
public:
    BunnyEntity(const Bunny& bunny, Random& random, bool rot, std::shared_ptr<BunnyImage> image)
        : Entity(bunny.x, bunny.y, image), _bunny(bunny), _random(random), _rot(rot), _image(std::move(image)) {
        // Turned and scaled about the sprite's centre, as the other paths do.
        _image->originX = _image->x = SPRITE_W / 2.0;
        _image->originY = _image->y = SPRITE_H / 2.0;
        if (_rot) {
            _image->set_scale(_bunny.scale);
            _image->set_alpha(0.8);
        }
        place();
    }

    void update() override {
        _bunny.move(_random, _rot);
        place();
    }

private:
    void place() {
        x = _bunny.x;
        y = _bunny.y;
        if (_rot) _image->angle = _bunny.angle * (-180 / M_PI);  // degrees, counter-clockwise
    }

    Bunny _bunny;
    Random& _random;
    bool _rot;
    std::shared_ptr<BunnyImage> _image;
};

// Through the engine: a scene of entities with images, in the given render mode.
void runEngine(const WindowConfig& config, const std::string& mode, long count, engine::RenderMode renderMode) {
    const bool rot = mode == "rot";
    Lib::setHeadless(config.headless);
    Lib::create(
        [&] {
            auto game = engine::Engine::create<engine::Engine>(WIDTH, HEIGHT, 60, false, renderMode);
            auto sprite = loadSprite();
            // One sheet for every image, so the tile path flushes one batch a frame.
            std::optional<engine::ImageType> source;
            if (renderMode == engine::RenderMode::HARDWARE)
                source.emplace(engine::graphics::atlas::Atlas::loadImageAsRegion(
                    engine::graphics::atlas::AtlasData::create(sprite)));
            else
                source.emplace(sprite);
            auto scene = std::make_shared<engine::Scene>();
            Random random;
            for (long i = 0; i < count; ++i) {
                const Bunny bunny(random);
                scene->add(std::make_shared<BunnyEntity>(bunny, random, rot, std::make_shared<BunnyImage>(*source)));
            }
            game->set_scene(scene);
            Application& app = *Lib::application();
            measure(mode, count, app, [&] {
                app.pollWindowEvents();
                app.dispatchEvents();
                app.fireTimers();
                app.enterFrame();
                app.renderFrame();
            });
            // Ends the window's own loop at its first pass (headless there is none).
            app.post(QuitRequested{});
        },
        config.width, config.height, 60, config.color, config.flags, config.title);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const long count = std::strtol(argv[1], nullptr, 10);
    const std::string mode = argv[2];
    if (count < 0 || count > 10'000'000 || (mode != "plain" && mode != "rot")) return usage();
    bool headless = false;
    Path path = Path::Tiles;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless"))
            headless = true;
        else if (!std::strcmp(argv[i], "--bitmaps"))
            path = Path::Bitmaps;
        else if (!std::strcmp(argv[i], "--tiles"))
            path = Path::Tiles;
        else if (!std::strcmp(argv[i], "--engine-hardware"))
            path = Path::EngineHardware;
        else if (!std::strcmp(argv[i], "--engine-buffer"))
            path = Path::EngineBuffer;
        else
            return usage();
    }

    WindowConfig config;
    config.width = WIDTH;
    config.height = HEIGHT;
    config.color = 0x1A1A1F;  // (0.1, 0.1, 0.12)
    config.flags = WindowFlags::HARDWARE;
    config.title = "bunnymark";
    config.headless = headless;
    try {
        switch (path) {
            case Path::Tiles:
            case Path::Bitmaps:
                runPlatform(config, mode, count, path == Path::Bitmaps);
                break;
            case Path::EngineHardware:
                runEngine(config, mode, count, engine::RenderMode::HARDWARE);
                break;
            case Path::EngineBuffer:
                runEngine(config, mode, count, engine::RenderMode::BUFFER);
                break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bunnymark: %s\n", e.what());
        return 1;
    }
    return 0;
}
