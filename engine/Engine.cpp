/*
 * Sets up the global QVL state, attaches the engine to the stage, and drives the game loop in one
 * of two modes. In the first, a per-frame listener uses a variable, capped elapsed time; in the
 * second, a fast repeating timer runs fixed steps from an accumulated time budget. Each step
 * updates lists, applies any pending scene switch, and runs the global tweens, the scene's tweens
 * and the scene; the console and input follow. Each render draws the scene and keeps a ten-frame
 * average for QVL::frameRate. Scene requests only change the stack, and checkScene applies its top
 * inside update.
 */
#include "engine/Engine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/debug/Console.hpp"
#include "engine/graphics/Draw.hpp"
#include "engine/input/Input.hpp"
#include "platform/core/Error.hpp"
#include "platform/display/Stage.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Lib.hpp"
#include "platform/system/Timer.hpp"

namespace com::quorvel {

using platform::Event;
using platform::Lib;

// Starts with an empty Scene, so _scene is never null; set_scene and pushScene refuse null.
Engine::Engine(ConstructionKey) : _scene(std::make_shared<Scene>()) {}

Engine::~Engine() {
    // The timer's callback only holds a weak reference, but stopping it ends the ticks themselves.
    if (_timer) _timer->stop();
}

void Engine::construct(Int width, Int height, Float frameRate, bool fixed, std::optional<RenderMode> renderMode) {
    // A rate of 0 or less would make every step length infinite or negative.
    if (!(frameRate > 0))
        throw platform::Error("Engine frame rate must be greater than 0, got " + platform::floatToString(frameRate));
    QVL::bounds = platform::Rectangle(0, 0, width, height);
    QVL::fixed = fixed;
    // shared_from_this needs the engine to be owned by a shared_ptr already, which create
    // guarantees by building with make_shared first.
    QVL::engine = std::static_pointer_cast<Engine>(shared_from_this());
    QVL::assignedFrameRate = frameRate;
    QVL::width = width;
    QVL::height = height;
    QVL::set_renderMode(renderMode.value_or(RenderMode::HARDWARE));
    // A seed of 0 is taken as unset and replaced by a random one.
    if (QVL::get_randomSeed() == 0) QVL::randomizeSeed();
    QVL::entity = std::make_shared<Entity>();
    // Lib::getTimer is in milliseconds; QVL::_time holds seconds.
    QVL::_time = Lib::getTimer() / 1000.0;
    maxElapsed = 0.0333;
    paused = false;
    maxFrameSkip = 5;
    tickRate = 4;
    _frameList.clear();
    _systemTime = _delta = 0;
    _frameLast = 0;
    _frameListSum = 0;
    // The listener id is kept so onStage can remove exactly this listener.
    _addedListener = addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) { onStage(e); });
    // If the root container is already on the stage, this addChild fires ADDED_TO_STAGE and
    // onStage runs before construct returns.
    if (auto root = Lib::current()) root->addChild(shared_from_this());
}

void Engine::onStage(Event&) {
    // Removed first so a later re-add to the stage does not start a second loop.
    removeEventListener(Event::ADDED_TO_STAGE, _addedListener);
    QVL::stage = std::static_pointer_cast<platform::Stage>(get_stage()->shared_from_this());
    setStageProperties();
    utils::Input::enable();
    // Scenes requested before the stage was ready are switched to before init(); scenes that
    // init() requests wait for the first update.
    checkScene();
    utils::Draw::init();
    init();
    // Milliseconds per step: 60 fps gives about 16.67.
    _rate = 1000 / QVL::assignedFrameRate;
    std::weak_ptr<Engine> self = std::static_pointer_cast<Engine>(shared_from_this());
    if (QVL::fixed) {
        // Caps the time budget one tick may spend: at 60 fps with maxFrameSkip 5 it is 100 ms,
        // which is six steps.
        _skip = _rate * (maxFrameSkip + 1);
        _last = _prev = Lib::getTimer();
        // Captures a weak_ptr so the timer does not keep the engine alive.
        _timer = platform::Timer::start(tickRate, [self] {
            if (auto engine = self.lock()) engine->onTimer();
        });
    } else {
        _last = Lib::getTimer();
        // Like the timer, the frame listener holds the engine weakly, so a destroyed engine makes
        // it do nothing.
        QVL::stage->addEventListener(Event::ENTER_FRAME, [self](Event& e) {
            if (auto engine = self.lock()) engine->onEnterFrame(e);
        });
    }
}

void Engine::setStageProperties() {
    auto& stage = *QVL::stage;
    stage.set_frameRate(QVL::assignedFrameRate);
    stage.align = platform::StageAlign::TOP_LEFT;
    stage.quality = platform::StageQuality::HIGH;
    stage.scaleMode = platform::StageScaleMode::NO_SCALE;
    stage.set_displayState(platform::StageDisplayState::NORMAL);
    QVL::windowWidth = stage.get_stageWidth();
    QVL::windowHeight = stage.get_stageHeight();
    resize();
    std::weak_ptr<Engine> self = std::static_pointer_cast<Engine>(shared_from_this());
    stage.addEventListener(Event::RESIZE, [self](Event&) {
        if (auto engine = self.lock()) engine->resize();
    });
    stage.addEventListener(Event::ACTIVATE, [self](Event&) {
        if (auto engine = self.lock()) engine->onActivate();
    });
    stage.addEventListener(Event::DEACTIVATE, [self](Event&) {
        if (auto engine = self.lock()) engine->onDeactivate();
    });
    stage.shouldRotateInterface = [self](Int orientation) {
        auto engine = self.lock();
        return engine && engine->onOrientation(orientation);
    };
}

void Engine::resize() {
    auto& stage = *QVL::stage;
    // A game size of 0 is replaced by the stage size once, on the first resize; later resizes keep
    // it.
    if (QVL::width == 0) QVL::width = stage.get_stageWidth();
    if (QVL::height == 0) QVL::height = stage.get_stageHeight();
    QVL::windowWidth = stage.get_stageWidth();
    QVL::windowHeight = stage.get_stageHeight();
    // Scales the screen to fill the stage: a 1280-wide stage over a 640-wide game gives scaleX 2.
    QVL::screen->set_scaleX(static_cast<Float>(stage.get_stageWidth()) / QVL::width);
    QVL::screen->set_scaleY(static_cast<Float>(stage.get_stageHeight()) / QVL::height);
    QVL::resize(stage.get_stageWidth(), stage.get_stageHeight());
}

void Engine::onActivate() {
    QVL::focused = true;
    focusGained();
    _scene->focusGained();
}

void Engine::onDeactivate() {
    QVL::focused = false;
    focusLost();
    _scene->focusLost();
}

bool Engine::onOrientation(Int orientation) {
    // Rotations to orientations that are not listed are refused, and the size is kept.
    if (std::find(QVL::orientations.begin(), QVL::orientations.end(), orientation) == QVL::orientations.end())
        return false;
    // A listed rotation swaps the game's width and height before sizes are recomputed.
    std::swap(QVL::width, QVL::height);
    resize();
    return true;
}

void Engine::onEnterFrame(Event&) {
    _time = _gameTime = Lib::getTimer();
    // _systemTime holds when the previous frame's work ended, so this measures the time spent
    // outside the engine between frames.
    QVL::_systemTime = _time - _systemTime;
    _updateTime = _time;
    QVL::elapsed = (_time - _last) / 1000;
    // The cap applies before QVL::rate: a 100 ms stall becomes 0.0333 s, then scales.
    if (QVL::elapsed > maxElapsed) QVL::elapsed = maxElapsed;
    QVL::elapsed *= QVL::rate;
    _last = _time;

    if (!paused) update();
    // The console and input keep updating while paused, so the game can be unpaused.
    if (QVL::consoleEnabled()) QVL::get_console()->update();
    utils::Input::update();

    _time = _renderTime = Lib::getTimer();
    QVL::_updateTime = _time - _updateTime;
    if (paused)
        _frameLast = _time;  // the pause must not count as one long frame
    else
        render();

    _time = _systemTime = Lib::getTimer();
    QVL::_renderTime = _time - _renderTime;
    QVL::_gameTime = _time - _gameTime;
}

void Engine::onTimer() {
    _time = Lib::getTimer();
    // Time accumulates across ticks. With a 4 ms tick and a 16.67 ms step, most ticks return below
    // without stepping.
    _delta += _time - _last;
    _last = _time;
    if (_delta < _rate) return;
    // Truncates to Int, unlike the Float start times of the other phases.
    _gameTime = platform::toInt(_time);
    QVL::_systemTime = _time - _systemTime;
    // Drops any backlog beyond _skip, so a long stall runs at most maxFrameSkip + 1 steps instead
    // of catching up fully.
    if (_delta > _skip) _delta = _skip;
    while (_delta >= _rate) {
        // Every fixed step gets the same elapsed time: 16.67 ms * rate 1 * 0.001 ≈ 0.0167 s.
        QVL::elapsed = _rate * QVL::rate * 0.001;
        _updateTime = _time;
        _delta -= _rate;
        _prev = _time;
        if (!paused) update();
        if (QVL::consoleEnabled()) QVL::get_console()->update();
        utils::Input::update();
        _time = Lib::getTimer();
        QVL::_updateTime = _time - _updateTime;
    }
    _renderTime = _time;
    // Renders once after all the steps of this tick.
    if (!paused) render();
    _time = _systemTime = Lib::getTimer();
    QVL::_renderTime = _time - _renderTime;
    QVL::_gameTime = _time - _gameTime;
}

void Engine::update() {
    // Applies pending adds and removes before a switch, so a scene ending this step sees its final
    // lists.
    _scene->updateLists();
    // Runs before any tweens or scene update, so the step runs on the newly switched scene.
    checkScene();
    if (QVL::tweener->active && QVL::tweener->get_hasTween()) QVL::tweener->updateTweens();
    // The scene may have been replaced by the switch above: hold the current one for the step.
    std::shared_ptr<Scene> scene = _scene;
    if (scene->active) {
        if (scene->get_hasTween()) scene->updateTweens();
        scene->update();
    }
    _scene->updateLists(false);
    QVL::screen->update();
}

void Engine::checkScene() {
    if (!_scene || _scenes.empty() || _scenes.front() == _scene) return;
    std::shared_ptr<Scene> old = _scene;
    old->end();
    old->updateLists();
    // Tweens are cleared only for scenes that ask for it through autoClear.
    if (old->autoClear && old->get_hasTween()) old->clearTweens();
    // The old sprite is only removed if it is still a child, since it may have been detached
    // elsewhere.
    if (contains(old->sprite.get())) removeChild(old->sprite.get());

    _scene = _scenes.front();
    addChild(_scene->sprite);
    // The global camera now follows the new scene's camera object.
    QVL::camera = _scene->camera;
    // The lists are flushed before and after begin(), so entities added inside begin() are in
    // place for the first update.
    _scene->updateLists();
    _scene->begin();
    _scene->updateLists();
}

void Engine::pushScene(std::shared_ptr<Scene> value) {
    if (!value) throw platform::Error("Cannot push a null scene");
    // Stacks on top; the switch happens at the next update's checkScene.
    _scenes.push_front(std::move(value));
}

std::shared_ptr<Scene> Engine::popScene() {
    if (_scenes.empty()) return nullptr;
    auto top = _scenes.front();
    _scenes.pop_front();
    return top;
}

std::shared_ptr<Scene> Engine::set_scene(std::shared_ptr<Scene> value) {
    // A null scene would only fail at the next frame, far from the caller: refuse it here.
    if (!value) throw platform::Error("Cannot switch to a null scene");
    if (_scene == value) return value;
    // Replaces the top instead of stacking: stack [A, B] with set_scene(C) becomes [C, B].
    if (!_scenes.empty()) _scenes.pop_front();
    _scenes.push_front(std::move(value));
    // Still returns the old current scene, because the switch waits for checkScene.
    return _scene;
}

void Engine::render() {
    // A pending resize is applied before drawing, with the current window size.
    if (QVL::screen->needsResize) QVL::resize(QVL::windowWidth, QVL::windowHeight);
    Float t = Lib::getTimer();
    // On the first render, the frame measured below is 0 ms long.
    if (_frameLast == 0) _frameLast = t;
    if (QVL::get_renderMode() == RenderMode::BUFFER) {
        QVL::screen->swap();
        QVL::screen->refresh();
    }
    utils::Draw::resetTarget();
    {
        // The scene's pictures are composited into the back buffer together, over every core.
        std::optional<platform::BitmapData::Batch> batch;
        // The batch only exists in BUFFER mode with a buffer, and it ends at the closing brace,
        // before redraw reads the buffer.
        if (QVL::get_renderMode() == RenderMode::BUFFER && QVL::buffer) batch.emplace(*QVL::buffer);
        if (_scene->visible) _scene->render();
    }
    if (QVL::get_renderMode() == RenderMode::BUFFER) QVL::screen->redraw();

    t = Lib::getTimer();
    Int frame = platform::toInt(t - _frameLast);
    _frameList.push_back(frame);
    // Wrapping arithmetic keeps the running sum defined even if it overflows; the subtraction
    // below undoes the same wrap.
    _frameListSum = platform::wrapAdd(_frameListSum, frame);
    // Keeps the last ten frame times, dropping the oldest from both the list and the sum.
    if (_frameList.size() > 10) {
        _frameListSum = platform::wrapSub(_frameListSum, _frameList.front());
        _frameList.erase(_frameList.begin());
    }
    // 1000 divided by the mean frame time: ten frames summing to 167 ms give about 59.9 fps.
    QVL::frameRate = 1000 / (static_cast<Float>(_frameListSum) / static_cast<Float>(_frameList.size()));
    _frameLast = t;
}

}  // namespace com::quorvel
