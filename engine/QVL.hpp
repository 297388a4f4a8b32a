#pragma once
// The engine's static service class: the shared state that the engine keeps current (game and
// window size, elapsed time, frame rate, camera, render mode, screen, the global tweener), the
// seeded random generator and the numeric, angle, distance and array utilities. Never instantiated.
// Main thread only; nothing is locked.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/MultiVarTween.hpp"
#include "engine/RenderMode.hpp"
#include "engine/TweenOptions.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Matrix.hpp"
#include "platform/core/Point.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Trace.hpp"

namespace com::quorvel {

namespace debug {
class Console;
}
class Engine;
class Entity;
class Scene;
class Screen;
class Tweener;
namespace tweens::misc {
class Alarm;
}

using platform::Float;
using platform::Int;

class QVL {
public:
    QVL() = delete;

    static constexpr const char* VERSION = "2.5.6";
    static constexpr Int INT_MIN_VALUE = std::numeric_limits<Int>::min();
    static constexpr Int INT_MAX_VALUE = std::numeric_limits<Int>::max();
    static constexpr Int blackColor = 0;

    // Game area in game pixels; window (stage) size in window pixels.
    static inline Int width = 0, height = 0;
    static inline Int windowWidth = 0, windowHeight = 0;
    static inline bool fixed = false;
    // Measured frames per second (ten-frame average) and the requested rate.
    static inline Float frameRate = 0;
    static inline Float assignedFrameRate = 0;
    // Seconds of game time covered by the step being run; `rate` scales it.
    static inline Float elapsed = 0;
    static inline Float rate = 1;
    static inline std::shared_ptr<Screen> screen;
    // The back buffer being drawn in BUFFER mode.
    static inline std::shared_ptr<platform::BitmapData> buffer;
    static inline platform::Rectangle bounds;
    static inline std::string defaultFont = "font/pixel.ttf";
    // The current scene's own camera point (the same object), replaced at every scene switch.
    static inline std::shared_ptr<platform::Point> camera = std::make_shared<platform::Point>();
    static std::shared_ptr<Tweener> tweener;
    static inline bool focused = false;
    static inline Float halfWidth = 0, halfHeight = 0;
    static inline std::vector<Int> orientations;
    static inline std::shared_ptr<platform::Stage> stage;
    static inline std::shared_ptr<Engine> engine;

    // Scratch objects: any engine function may overwrite them; never keep a value across a call.
    static inline platform::Point point, point2;
    static inline const platform::Point zero{0, 0};
    static inline platform::Rectangle rect;
    static inline platform::Matrix matrix;
    static inline std::shared_ptr<platform::Sprite> sprite = std::make_shared<platform::Sprite>();
    static inline std::shared_ptr<Entity> entity;

    // Frame timing in milliseconds, written by the engine's frame handlers.
    static inline Float _updateTime = 0, _renderTime = 0, _gameTime = 0, _systemTime = 0;
    // Time stamp of the last timeFlag call, in seconds.
    static inline Float _time = 0;
    static inline Int _seed = 0;
    static inline Float _volume = 1, _pan = 0;

    // --- properties -------------------------------------------------------------------------
    static RenderMode get_renderMode() { return _renderMode; }
    // Stores the mode, then re-initialises the screen or creates it.
    static RenderMode set_renderMode(RenderMode value);
    static std::shared_ptr<Scene> get_scene();
    // Asks the engine to switch at its next update; returns what the engine's setter returns.
    static std::shared_ptr<Scene> set_scene(std::shared_ptr<Scene> value);
    static std::shared_ptr<Scene> get_world() { return get_scene(); }
    static std::shared_ptr<Scene> set_world(std::shared_ptr<Scene> value) { return set_scene(std::move(value)); }
    static bool get_fullscreen();
    static bool set_fullscreen(bool value);
    static Float get_volume() { return _volume; }
    // Below 0 becomes 0; no upper limit.
    static Float set_volume(Float value);
    static Float get_pan() { return _pan; }
    // Clamped to -1 … 1.
    static Float set_pan(Float value);
    static Float get_DEG() { return -180 / std::numbers::pi; }
    static Float get_RAD() { return std::numbers::pi / -180; }
    static Float get_NUMBER_MAX_VALUE() { return 179e306; }

    // --- size and camera ---------------------------------------------------------------------
    // Recomputes the game area from a window size and the screen's full scales.
    static void resize(Int width, Int height);
    // Asks the stage for a new window size, then resizes the game area to it.
    static void resizeStage(Int width, Int height);
    static void setCamera(Float x = 0, Float y = 0);
    static void resetCamera();

    // --- random numbers (Park-Miller minimal standard on _seed) -------------------------------
    static Int get_randomSeed() { return _randomSeed; }
    // Clamps to 1 … 2147483646 and stores into both the seed and the state.
    static Int set_randomSeed(Int value);
    static void randomizeSeed();
    // Draws the next number, in (0, 1).
    static Float get_random();
    // One draw scaled to 0 … amount − 1 (truncated toward zero).
    static Int rand(Int amount);
    // One random value of those given; throws on none.
    template <class T>
    static T choose(std::initializer_list<T> values) {
        return _choose(std::vector<T>(values));
    }
    // A random element of the array; throws on an empty array.
    template <class T>
    static T _choose(const std::vector<T>& values) {
        if (values.empty()) throw platform::Error("Can't choose a random element on an empty array");
        return values[static_cast<size_t>(rand(static_cast<Int>(values.size())))];
    }
    template <class T>
    static void shuffle(std::vector<T>& a) {
        for (Int i = static_cast<Int>(a.size()) - 1; i > 0; --i) {
            Int j = rand(i + 1);
            std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
        }
    }

    // --- numbers ------------------------------------------------------------------------------
    static Float clamp(Float value, Float min, Float max);
    static Float scale(Float value, Float min, Float max, Float min2, Float max2);
    static Float scaleClamp(Float value, Float min, Float max, Float min2, Float max2);
    static Int sign(Float value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
    static Float approach(Float value, Float target, Float amount);
    static Float lerp(Float a, Float b, Float t = 1) { return a + (b - a) * t; }
    // Rounded to precision decimals, halves upward; the intermediate is an Int.
    static Float round(Float num, Int precision);

    // --- angles and geometry (degrees, 0 along +x, 90 up the screen) --------------------------
    static Float angle(Float x1, Float y1, Float x2, Float y2);
    static Float angleDifference(Float angle1, Float angle2);
    // The template functions below take any object with numeric x and y fields (a Position),
    // read and written as stored.
    template <class P>
    static void angleXY(P& object, Float angle, Float length = 1, Float x = 0, Float y = 0) {
        Float r = angle * get_RAD();
        object.x = std::cos(r) * length + x;
        object.y = std::sin(r) * length + y;
    }
    template <class P, class A>
    static void rotateAround(P& object, const A& anchor, Float angle = 0, bool relative = true) {
        if (relative) angle += QVL::angle(anchor.x, anchor.y, object.x, object.y);
        Float d = distance(anchor.x, anchor.y, object.x, object.y);
        Float r = angle * get_RAD();
        object.x = anchor.x + std::cos(r) * d;
        object.y = anchor.y + std::sin(r) * d;
    }
    template <class P, class A>
    static void anchorTo(P& object, const A& anchor, Float distance = 0) {
        point.x = object.x - anchor.x;
        point.y = object.y - anchor.y;
        if (point.get_length() > distance) point.normalize(distance);
        object.x = anchor.x + point.x;
        object.y = anchor.y + point.y;
    }
    template <class P>
    static void stepTowards(P& object, Float x, Float y, Float distance = 1) {
        point.x = x - object.x;
        point.y = y - object.y;
        if (point.get_length() <= distance) {
            object.x = x;
            object.y = y;
            return;
        }
        point.normalize(distance);
        object.x += point.x;
        object.y += point.y;
    }
    template <class P>
    static void clampInRect(P& object, Float x, Float y, Float width, Float height, Float padding = 0) {
        object.x = clamp(object.x, x + padding, x + width - padding);
        object.y = clamp(object.y, y + padding, y + height - padding);
    }
    static Float distance(Float x1, Float y1, Float x2 = 0, Float y2 = 0);
    static Float distanceSquared(Float x1, Float y1, Float x2 = 0, Float y2 = 0);
    static Float distanceRects(Float x1, Float y1, Float w1, Float h1, Float x2, Float y2, Float w2, Float h2);
    static Float distanceRectPoint(Float px, Float py, Float rx, Float ry, Float rw, Float rh);

    // --- arrays -------------------------------------------------------------------------------
    template <class T>
    static Int indexOf(const std::vector<T>& a, const T& v) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] == v) return static_cast<Int>(i);
        return -1;
    }
    // The element after current (wrapping with loop); an empty array gives T{}.
    template <class T>
    static T next(const T& current, const std::vector<T>& options, bool loop = true) {
        Int n = static_cast<Int>(options.size());
        if (n == 0) return T{};
        Int i = indexOf(options, current);
        if (loop) return options[static_cast<size_t>((i + 1) % n)];
        return options[static_cast<size_t>(std::min(i + 1, n - 1))];
    }
    // The element before current (wrapping with loop); an empty array gives T{}.
    template <class T>
    static T prev(const T& current, const std::vector<T>& options, bool loop = true) {
        Int n = static_cast<Int>(options.size());
        if (n == 0) return T{};
        Int i = indexOf(options, current);
        if (loop) return options[static_cast<size_t>(((i + n - 1) % n + n) % n)];
        return options[static_cast<size_t>(std::max(i - 1, 0))];
    }
    template <class T>
    static T swap(const T& current, const T& a, const T& b) {
        return current == a ? b : a;
    }
    template <class T>
    static void clear(std::vector<T>& a) {
        a.clear();
    }
    // Inserts key into the list sorted by compare (negative: a before b) unless an equal key is
    // there. compare may answer std::optional<Int>; no value ends the call without inserting.
    template <class T, class Compare>
    static void insertSortedKey(std::vector<T>& list, const T& key, Compare compare) {
        Int min = 0, max = static_cast<Int>(list.size()) - 1, mid = 0, r = 0;
        while (max >= min) {
            mid = min + platform::toInt((max - min) * 0.5);
            auto answer = compare(list[static_cast<size_t>(mid)], key);
            if constexpr (std::is_same_v<decltype(answer), std::optional<Int>>) {
                if (!answer) return;
                r = *answer;
            } else {
                r = static_cast<Int>(answer);
            }
            if (r > 0) max = mid - 1;
            if (r < 0) min = mid + 1;
            if (r == 0) return;
        }
        Int at = r > 0 ? mid : mid + 1;
        if (at > static_cast<Int>(list.size())) at = static_cast<Int>(list.size());
        list.insert(list.begin() + at, key);
    }

    // Seconds since the previous call.
    static Float timeFlag();
    static Float set_time(Float value) { return _time = value; }

    // --- tweens -------------------------------------------------------------------------------
    // Starts a MultiVarTween of the named numeric properties of object towards values over duration
    // and answers it. Defaults: OneShot, no callback, no easing, added to object itself when it is a
    // Tweener, else to QVL::tweener; options override them. With a delay, clears options->delay,
    // starts an alarm on QVL::tweener that makes the same call with the same options when it
    // completes, and answers null. Throws the errors of MultiVarTween::tween.
    static std::shared_ptr<tweens::misc::MultiVarTween> tween(std::shared_ptr<Reflective> object,
                                                              std::optional<tweens::misc::MultiVarTween::Values> values,
                                                              Float duration,
                                                              std::shared_ptr<TweenOptions> options = nullptr);
    // Starts an alarm that calls complete after delay (seconds, or steps in fixed-step mode) and
    // answers it. Defaults: OneShot, on QVL::tweener.
    static std::shared_ptr<tweens::misc::Alarm> alarm(Float delay, TweenCallback complete,
                                                      std::optional<TweenType> type = std::nullopt,
                                                      std::shared_ptr<Tweener> tweener = nullptr);

    // --- bitmaps and the console --------------------------------------------------------------
    // The cached bitmap of an asset name, loaded through the asset registry on first use; null
    // (and nothing cached) when no asset has that name.
    static std::shared_ptr<platform::BitmapData> getBitmap(const std::string& name);
    // A new bitmap of that size filled with color; opaque unless transparent. Not cached. A negative
    // size throws.
    static std::shared_ptr<platform::BitmapData> createBitmap(Int width, Int height, bool transparent = false,
                                                              Int color = 0);
    // Disposes and forgets the cached bitmap of that name; true if there was one.
    static bool removeBitmap(const std::string& name);
    // Replaces (disposing) the cached bitmap of that name by data; true if an old one was removed.
    static bool overwriteBitmapCache(const std::string& name, std::shared_ptr<platform::BitmapData> data);

    // --- colours (0xRRGGBB, or 0xAARRGGBB where alpha matters; Float results in 0 … 1) ----------
    // r << 16 | g << 8 | b, unmasked: a value above 255 spills into the next channel.
    static Int getColorRGB(Int r = 0, Int g = 0, Int b = 0);
    // 0xRRGGBB from hue, saturation and value in 0 … 1 (whole degrees of hue; a hue of 1 is red).
    static Int getColorHSV(Float h, Float s, Float v);
    static Float getColorHue(Int color);
    static Float getColorSaturation(Int color);
    static Float getColorValue(Int color);
    static Int getRed(Int color) { return (color >> 16) & 0xFF; }
    static Int getGreen(Int color) { return (color >> 8) & 0xFF; }
    static Int getBlue(Int color) { return color & 0xFF; }
    // Channel by channel, alpha included; t ≤ 0 gives fromColor and t ≥ 1 toColor.
    static Int colorLerp(Int fromColor, Int toColor, Float t = 1);

    // from, stepping by skip + 1 toward to, both ends included. Throws on a negative skip, whose
    // step would never reach the end.
    static std::vector<Int> frames(Int from, Int to, Int skip = 0);
    // The debug console, created on first read.
    static const std::shared_ptr<debug::Console>& get_console();
    static bool consoleEnabled() { return _console != nullptr; }
    // Passes the values (as text) to the console's log when a console exists.
    template <class... Values>
    static void log(const Values&... values) {
        if (_console) logTexts({toText(values)...});
    }
    template <class... Names>
    static void watch(const Names&... names) {
        if (_console) watchNames({std::string(names)...});
    }

    // Puts every static back to its program-start value (the test harness calls it).
    static void resetStatics();

private:
    static void logTexts(const std::vector<std::string>& texts);
    static void watchNames(const std::vector<std::string>& names);
    static std::string toText(const std::string& v) { return v; }
    static std::string toText(const char* v) { return v ? v : "null"; }
    static std::string toText(std::nullptr_t) { return "null"; }
    static std::string toText(bool v) { return v ? "true" : "false"; }
    template <class N>
    static std::string toText(const N& v) requires std::is_arithmetic_v<N> {
        if constexpr (std::is_integral_v<N>)
            return std::to_string(v);
        else
            return platform::floatToString(static_cast<double>(v));
    }

    static inline RenderMode _renderMode = RenderMode::HARDWARE;
    static inline Int _randomSeed = 0;
    static inline std::shared_ptr<debug::Console> _console;
    // The bitmap cache by asset name; it owns its bitmaps.
    static inline std::unordered_map<std::string, std::shared_ptr<platform::BitmapData>> _bitmap;
};

}  // namespace com::quorvel
