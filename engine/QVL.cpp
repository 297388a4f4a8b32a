/*
 * Holds the engine's shared static state (screen, stage, camera, the default tweener, the bitmap
 * cache, the random seed, volume and pan) and the static helpers built on it. Setters that affect
 * other parts notify them: the render mode re-inits or creates the screen, volume and pan call
 * Sfx::onGlobalUpdated, and resize updates width, height, bounds and the screen. The math, colour
 * and random helpers are pure functions of their arguments, apart from get_random, which advances
 * _seed. resetStatics restores every field, and its registration runs it with the other engine
 * resets.
 */
#include "engine/QVL.hpp"

#include <algorithm>
#include <random>

#include "engine/Alarm.hpp"
#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/Sfx.hpp"
#include "engine/TweenEvent.hpp"
#include "engine/Tweener.hpp"
#include "engine/debug/Console.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/media/Assets.hpp"
#include "platform/system/Lib.hpp"

namespace com::quorvel {

// The tweener QVL::tween and QVL::alarm use when given no other target; resetStatics replaces it
// with a new one.
std::shared_ptr<Tweener> QVL::tweener = std::make_shared<Tweener>();

RenderMode QVL::set_renderMode(RenderMode value) {
    _renderMode = value;
    // An existing screen is re-initialised in place; otherwise the first call creates it.
    if (screen)
        screen->init();
    else
        screen = std::make_shared<Screen>();
    return value;
}

std::shared_ptr<Scene> QVL::get_scene() { return engine ? engine->get_scene() : nullptr; }

std::shared_ptr<Scene> QVL::set_scene(std::shared_ptr<Scene> value) {
    if (!engine) throw platform::Error("QVL.scene needs a running engine");
    return engine->set_scene(std::move(value));
}

bool QVL::get_fullscreen() { return stage && stage->get_displayState() == platform::StageDisplayState::FULL_SCREEN; }

bool QVL::set_fullscreen(bool value) {
    if (stage)
        stage->set_displayState(value ? platform::StageDisplayState::FULL_SCREEN : platform::StageDisplayState::NORMAL);
    return value;
}

Float QVL::set_volume(Float value) {
    if (value < 0) value = 0;
    // Sfx is told only when the value changes; a negative value is stored as 0.
    if (value != _volume) {
        _volume = value;
        Sfx::onGlobalUpdated(false);
    }
    return _volume;
}

Float QVL::set_pan(Float value) {
    value = std::clamp(value, -1.0, 1.0);
    if (value != _pan) {
        _pan = value;
        // Pan is clamped to -1..1 first; Sfx is called with true here, false for volume.
        Sfx::onGlobalUpdated(true);
    }
    return _pan;
}

// The logical size is the window size divided by the screen's full scale. Example: w 640 with
// fullScaleX 2 gives width 320 and halfWidth 160.
void QVL::resize(Int w, Int h) {
    width = platform::toInt(w / screen->fullScaleX);
    height = platform::toInt(h / screen->fullScaleY);
    halfWidth = width * 0.5;
    halfHeight = height * 0.5;
    bounds.width = width;
    bounds.height = height;
    screen->resize();
}

void QVL::resizeStage(Int w, Int h) {
    if (stage) stage->resize(w, h);
    resize(w, h);
}

void QVL::setCamera(Float x, Float y) {
    camera->x = x;
    camera->y = y;
}

void QVL::resetCamera() { camera->x = camera->y = 0; }

Int QVL::set_randomSeed(Int value) {
    // Clamped to 1..2147483646, so the multiplicative step in get_random never reaches 0.
    _seed = std::clamp<Int>(value, 1, 2147483646);
    _randomSeed = _seed;
    return _randomSeed;
}

void QVL::randomizeSeed() {
    // One uniform source for the process, seeded once from std::random_device: every run draws
    // other seeds.
    static std::mt19937_64 source{std::random_device{}() ^ static_cast<std::uint64_t>(std::random_device{}()) << 32};
    Float r = std::uniform_real_distribution<Float>(0.0, 1.0)(source);
    // r lies in [0, 1), so r * 2147483647 can come to 0; set_randomSeed then raises it to 1.
    set_randomSeed(platform::toInt(r * 2147483647.0));
}

Float QVL::get_random() {
    // One multiplicative congruential step modulo 2147483647, done in Float and exact because the
    // product stays below 2^53. Example: seed 1 becomes 16807, so the result is 16807 /
    // 2147483647.
    _seed = platform::toInt(std::fmod(static_cast<Float>(_seed) * 16807.0, 2147483647.0));
    return _seed / 2147483647.0;
}

// Scales get_random() by amount and converts the product with toInt, so it advances the seed as
// well.
Int QVL::rand(Int amount) { return platform::toInt(get_random() * amount); }

Float QVL::clamp(Float value, Float min, Float max) {
    // When max is not above min the bounds are used the other way round. Example: clamp(12, 10, 0)
    // returns 10, and clamp(5, 10, 0) returns 5.
    if (max > min) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    if (value < max) return max;
    if (value > min) return min;
    return value;
}

Float QVL::scale(Float value, Float min, Float max, Float min2, Float max2) {
    // Maps value linearly from min..max onto min2..max2, with no clamping. Example: scale(5, 0,
    // 10, 100, 200) gives 150.
    return min2 + ((value - min) / (max - min)) * (max2 - min2);
}

Float QVL::scaleClamp(Float value, Float min, Float max, Float min2, Float max2) {
    Float r = scale(value, min, max, min2, max2);
    // The result is clamped to the output range in whichever order min2 and max2 are given.
    if (max2 > min2) {
        r = r < max2 ? r : max2;
        return r > min2 ? r : min2;
    }
    r = r < min2 ? r : min2;
    return r > max2 ? r : max2;
}

Float QVL::approach(Float value, Float target, Float amount) {
    // A step of amount toward target that snaps to target when within amount. Example: approach(0,
    // 10, 3) gives 3, and approach(9, 10, 3) gives 10.
    if (value < target - amount) return value + amount;
    if (value > target + amount) return value - amount;
    return target;
}

Float QVL::round(Float num, Int precision) {
    // Example: round(3.14159, 2) takes floor(314.159 + 0.5) = 314 and returns 3.14; a precision of
    // -2 turns 1234 into 1200.
    Float e = std::pow(10.0, precision);
    return platform::toInt(std::floor(num * e + 0.5)) / e;
}

Float QVL::angle(Float x1, Float y1, Float x2, Float y2) {
    Float a = std::atan2(y2 - y1, x2 - x1) * get_DEG();
    // A negative atan2 result gets 360 added, so the angle lies in [0, 360).
    return a < 0 ? a + 360 : a;
}

Float QVL::angleDifference(Float angle1, Float angle2) {
    // Reduced first, so that huge or infinite angles cannot keep the loops below running.
    Float d = std::fmod(angle2 - angle1, 360.0);
    while (d < -180) d += 360;
    while (d > 180) d -= 360;
    return d;
}

Float QVL::distance(Float x1, Float y1, Float x2, Float y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

Float QVL::distanceSquared(Float x1, Float y1, Float x2, Float y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

Float QVL::distanceRects(Float x1, Float y1, Float w1, Float h1, Float x2, Float y2, Float w2, Float h2) {
    // Overlap is strict, so rectangles that share an edge fall to the gap branches and measure 0.
    bool overlapX = x1 + w1 > x2 && x2 + w2 > x1;
    bool overlapY = y1 + h1 > y2 && y2 + h2 > y1;
    if (overlapX && overlapY) return 0;
    if (overlapX) return y1 > y2 ? y1 - (y2 + h2) : y2 - (y1 + h1);
    if (overlapY) return x1 > x2 ? x1 - (x2 + w2) : x2 - (x1 + w1);
    // When x2 < x1 this gap is negative or zero; only its square is used, so its sign does not
    // matter. Example: (0, 0, 10, 10) and (15, 0, 5, 10) overlap in y and return 15 - 10 = 5.
    Float dx = x2 < x1 ? x2 + w2 - x1 : x2 - (x1 + w1);
    Float dy = y2 < y1 ? y2 + h2 - y1 : y2 - (y1 + h1);
    return std::sqrt(dx * dx + dy * dy);
}

Float QVL::distanceRectPoint(Float px, Float py, Float rx, Float ry, Float rw, Float rh) {
    // Unlike distanceRects, the edges count as inside here, so a point on the border measures 0.
    bool insideX = px >= rx && px <= rx + rw;
    bool insideY = py >= ry && py <= ry + rh;
    if (insideX && insideY) return 0;
    if (insideX) return py > ry ? py - (ry + rh) : ry - py;
    if (insideY) return px > rx ? px - (rx + rw) : rx - px;
    Float dx = px > rx ? px - (rx + rw) : rx - px;
    Float dy = py > ry ? py - (ry + rh) : ry - py;
    return std::sqrt(dx * dx + dy * dy);
}

Float QVL::timeFlag() {
    // Returns the time between this call's getTimer() / 1000 and the previous call's; the first
    // call after a reset measures from 0.
    Float t = platform::Lib::getTimer() / 1000.0;
    Float d = t - _time;
    _time = t;
    return d;
}

std::shared_ptr<tweens::misc::MultiVarTween> QVL::tween(std::shared_ptr<Reflective> object,
                                                        std::optional<tweens::misc::MultiVarTween::Values> values,
                                                        Float duration, std::shared_ptr<TweenOptions> options) {
    // The delay is cleared from the shared options before scheduling, so the delayed call runs the
    // tween at once. The caller's options object loses its delay too, and nullptr is returned
    // because the tween does not exist yet.
    if (options && options->delay) {
        Float delay = *options->delay;
        options->delay.reset();
        alarm(delay,
              [object, values, duration, options](tweens::TweenEvent&) { tween(object, values, duration, options); });
        return nullptr;
    }
    TweenType type = TweenType::OneShot;
    TweenCallback complete;
    EaseFunction ease;
    // The target is the object itself when it is a Tweener, else QVL::tweener; options->tweener
    // overrides either.
    std::shared_ptr<Tweener> target = std::dynamic_pointer_cast<Tweener>(object);
    if (!target) target = tweener;
    if (options) {
        if (options->type) type = *options->type;
        if (options->complete) complete = options->complete;
        if (options->ease) ease = options->ease;
        if (options->tweener) target = options->tweener;
    }
    if (!target) throw platform::Error("QVL.tween needs a tweener: QVL.tweener is null");
    auto t = std::make_shared<tweens::misc::MultiVarTween>(complete, type);
    // tween() may throw for a missing container or a NaN value; the tween is then never added.
    t->tween(object, values, duration, ease);
    target->addTween(t, true);
    return t;
}

std::shared_ptr<tweens::misc::Alarm> QVL::alarm(Float delay, TweenCallback complete, std::optional<TweenType> type,
                                                std::shared_ptr<Tweener> target) {
    if (!target) target = tweener;
    if (!target) throw platform::Error("QVL.alarm needs a tweener: QVL.tweener is null");
    auto a = std::make_shared<tweens::misc::Alarm>(delay, std::move(complete), type.value_or(TweenType::OneShot));
    target->addTween(a, true);
    return a;
}

std::shared_ptr<platform::BitmapData> QVL::getBitmap(const std::string& name) {
    if (auto it = _bitmap.find(name); it != _bitmap.end()) return it->second;
    // Only a found bitmap is cached, so a missing asset is looked up again on every call.
    auto data = platform::Assets::getBitmapData(name, false);
    if (data) _bitmap[name] = data;
    return data;
}

std::shared_ptr<platform::BitmapData> QVL::createBitmap(Int w, Int h, bool transparent, Int color) {
    if (w < 0 || h < 0)
        throw platform::Error("Cannot create a bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                              ": sizes cannot be negative");
    return std::make_shared<platform::BitmapData>(w, h, transparent, static_cast<std::uint32_t>(color));
}

bool QVL::removeBitmap(const std::string& name) {
    auto it = _bitmap.find(name);
    if (it == _bitmap.end()) return false;
    // The cached bitmap is disposed before the entry is erased; a null entry is erased without it.
    if (it->second) it->second->dispose();
    _bitmap.erase(it);
    return true;
}

bool QVL::overwriteBitmapCache(const std::string& name, std::shared_ptr<platform::BitmapData> data) {
    bool removed = removeBitmap(name);
    // Stores the new data even when nothing was cached and even when it is null; a cached null
    // makes later getBitmap calls return null without asking Assets. The result tells whether an
    // old entry was removed.
    _bitmap[name] = std::move(data);
    return removed;
}

// Components are not masked: each must be 0..255. Example: (255, 128, 0) gives 0xFF8000.
Int QVL::getColorRGB(Int r, Int g, Int b) { return platform::shiftLeft(r, 16) | platform::shiftLeft(g, 8) | b; }

Int QVL::getColorHSV(Float h, Float s, Float v) {
    // h is a fraction of a turn, so 1 maps to hue 360, which falls into sector 0 again as red.
    Int hue = platform::toInt(h * 360);
    Float q = hue / 60.0;
    Int i = platform::toInt(std::floor(q)) % 6;  // C++'s % keeps the sign of hue
    Float f = q - std::floor(q);
    Float p = v * (1 - s), qq = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // Only a negative hue gives a negative sector: black.
    if (i < 0) return 0;
    const Float sectors[6][3] = {{v, t, p}, {qq, v, p}, {p, v, t}, {p, qq, v}, {t, p, v}, {v, p, qq}};
    // Example: h 0.5, s 1, v 1 give hue 180, q 3, sector 3 and f 0, so qq = v, and the result is
    // (0, 255, 255).
    Float red = sectors[i][0], green = sectors[i][1], blue = sectors[i][2];
    return getColorRGB(platform::toInt(red * 255), platform::toInt(green * 255), platform::toInt(blue * 255));
}

Float QVL::getColorHue(Int color) {
    Int r = getRed(color), g = getGreen(color), b = getBlue(color);
    Int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Grey, black and white have no hue and return 0.
    if (mx == mn) return 0;
    Float span = mx - mn, hue = 0;
    // Example: pure green (0, 255, 0) takes the g branch with hue 120 and returns 1/3.
    if (mx == r)
        hue = std::fmod((g - b) * 60 / span + 360, 360.0);
    else if (mx == g)
        hue = (b - r) * 60 / span + 120;
    else
        hue = (r - g) * 60 / span + 240;
    return hue / 360;
}

Float QVL::getColorSaturation(Int color) {
    Int r = getRed(color), g = getGreen(color), b = getBlue(color);
    Int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Black returns 0 rather than dividing by zero.
    return mx == 0 ? 0 : static_cast<Float>(mx - mn) / mx;
}

Float QVL::getColorValue(Int color) { return std::max({getRed(color), getGreen(color), getBlue(color)}) / 255.0; }

Int QVL::colorLerp(Int fromColor, Int toColor, Float t) {
    if (t <= 0) return fromColor;
    if (t >= 1) return toColor;
    Int result = 0;
    // The top byte at shift 24 is blended too, so alpha or any high bits move with the colour.
    // Example: blue 0 to 100 at t 0.5 gives 50.
    for (int shift : {24, 16, 8, 0}) {
        Int from = (fromColor >> shift) & 0xFF, to = (toColor >> shift) & 0xFF;
        result |= platform::shiftLeft(from + platform::toInt((to - from) * t), shift);
    }
    return result;
}

std::vector<Int> QVL::frames(Int from, Int to, Int skip) {
    if (skip < 0) throw platform::Error("QVL.frames needs a skip of 0 or more, not " + std::to_string(skip));
    // 64-bit steps, so a walk near the ends of the Int range cannot wrap around and go on.
    std::int64_t step = std::int64_t{skip} + 1;
    std::vector<Int> list;
    // Equal from and to take the second branch and give a one-element list.
    if (from < to)
        for (std::int64_t i = from; i <= to; i += step) list.push_back(static_cast<Int>(i));
    else
        for (std::int64_t i = from; i >= to; i -= step) list.push_back(static_cast<Int>(i));
    return list;
}

const std::shared_ptr<debug::Console>& QVL::get_console() {
    // Created on the first request only; resetStatics drops it, so the next request builds a new
    // one.
    if (!_console) _console = std::make_shared<debug::Console>();
    return _console;
}

// Uses _console as it stands, so get_console() must have created it first.
void QVL::logTexts(const std::vector<std::string>& texts) { _console->log(texts); }
void QVL::watchNames(const std::vector<std::string>& names) { _console->watch(names); }

// Puts every static back to its start-up value, including a new camera, sprite and tweener, an
// emptied bitmap cache, and HARDWARE render mode. Cached bitmaps are dropped without dispose().
void QVL::resetStatics() {
    width = height = windowWidth = windowHeight = 0;
    fixed = false;
    frameRate = assignedFrameRate = elapsed = 0;
    rate = 1;
    screen.reset();
    buffer.reset();
    bounds = {};
    defaultFont = "font/pixel.ttf";
    camera = std::make_shared<platform::Point>();
    tweener = std::make_shared<Tweener>();
    focused = false;
    halfWidth = halfHeight = 0;
    orientations.clear();
    stage.reset();
    engine.reset();
    point = point2 = {};
    rect = {};
    matrix = {};
    sprite = std::make_shared<platform::Sprite>();
    entity.reset();
    _updateTime = _renderTime = _gameTime = _systemTime = 0;
    _time = 0;
    _seed = 0;
    _volume = 1;
    _pan = 0;
    _renderMode = RenderMode::HARDWARE;
    _randomSeed = 0;
    _console.reset();
    _bitmap.clear();
}

}  // namespace com::quorvel

namespace {
// A file-scope object whose construction registers resetStatics under StaticReset::ENGINE during
// static initialisation.
platform::StaticReset::Registrar qvlResetRegistration(platform::StaticReset::ENGINE, &com::quorvel::QVL::resetStatics);
}  // namespace
