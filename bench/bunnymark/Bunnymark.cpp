// The classic bunnymark, as the peer benchmark defines it: N copies of one 26 × 37 sprite moving
// and bouncing in a 1280 × 720 window, for 6 seconds, of which the last 4 are measured. It prints
// one line
//   bunnymark framework=tessalines mode=plain|rot n=N fps=F frame_ms=T cpu_per_wall=C threads=K
// and exits.
//
//   bunnymark N plain|rot [--headless] [--tiles | --bitmaps]
//
// --tiles (the default) draws every sprite as one tile of one Tilesheet.drawTiles batch per frame;
// --bitmaps gives every sprite a Bitmap of its own on the display list. Windowed it asks for an
// accelerated renderer without vsync; --headless draws off-screen with SDL's software renderer.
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

#include "platform/Application.hpp"
#include "platform/Bitmap.hpp"
#include "platform/BitmapData.hpp"
#include "platform/Sprite.hpp"
#include "platform/Tilesheet.hpp"
#include "platform/WindowFlags.hpp"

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
};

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
    std::fprintf(stderr, "usage: bunnymark N plain|rot [--headless] [--tiles | --bitmaps]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const long count = std::strtol(argv[1], nullptr, 10);
    const std::string mode = argv[2];
    if (count < 0 || count > 10'000'000 || (mode != "plain" && mode != "rot")) return usage();
    const bool rot = mode == "rot";
    bool headless = false, bitmaps = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless"))
            headless = true;
        else if (!std::strcmp(argv[i], "--bitmaps"))
            bitmaps = true;
        else if (!std::strcmp(argv[i], "--tiles"))
            bitmaps = false;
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
    Application app(config);

    auto sprite = loadSprite();
    Random random;
    std::vector<Bunny> bunnies(static_cast<std::size_t>(count));
    for (Bunny& b : bunnies) {
        b.x = random.next() * (WIDTH - SPRITE_W);
        b.y = random.next() * (HEIGHT - SPRITE_H);
        b.vx = random.next() * 10;
        b.vy = random.next() * 10 - 5;
        b.angle = random.next() * 2 * M_PI;
        b.spin = (random.next() - 0.5) * 0.2;
        b.scale = 0.5 + random.next();
    }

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

    const double maxX = WIDTH - SPRITE_W, maxY = HEIGHT - SPRITE_H;
    const double cx = SPRITE_W / 2.0, cy = SPRITE_H / 2.0;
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
        app.pollWindowEvents();
        app.dispatchEvents();

        for (Bunny& b : bunnies) {
            b.x += b.vx;
            b.y += b.vy;
            b.vy += 0.5;
            if (b.x > maxX) {
                b.vx = -b.vx;
                b.x = maxX;
            } else if (b.x < 0) {
                b.vx = -b.vx;
                b.x = 0;
            }
            if (b.y > maxY) {
                b.vy *= -0.85;
                b.y = maxY;
                if (random.next() > 0.5) b.vy -= random.next() * 6;
            } else if (b.y < 0) {
                b.vy = 0;
                b.y = 0;
            }
            if (rot) b.angle += b.spin;
        }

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
        ++frames;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const double fps = measuring && wall > 0 ? frames / wall : 0;
    const double cpu = measuring && wall > 0 ? (cpuSeconds() - cpuStart) / wall : 0;
    std::printf("bunnymark framework=tessalines mode=%s n=%ld fps=%.2f frame_ms=%.3f cpu_per_wall=%.2f threads=%d\n",
                mode.c_str(), count, fps, fps > 0 ? 1000.0 / fps : 0.0, cpu, threadCount());
    return 0;
}
