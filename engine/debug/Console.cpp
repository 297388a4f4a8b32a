/*
 * Builds and drives a debug overlay on the stage: frame-rate, timing and memory read-outs, an
 * entity count, a log panel, a debug panel showing watched fields of a selected entity, a layer
 * list, and play, pause and step buttons. The constructor and init create the display objects, and
 * enable loads the icons and lays them out once; update runs each frame and, depending on _paused
 * and _debug, refreshes read-outs, scrolls the log, or lets the user select, drag and pan entities
 * while the engine is paused. LOG holds every logged line. ENTITY_LIST is fetched from the current
 * scene, SCREEN_LIST keeps its on-camera entities on visible layers, SELECT_LIST holds those the
 * user picked, and renderEntities draws boxes for SCREEN_LIST. Several steps reuse QVL's shared
 * matrix, rect and point as scratch values.
 */
#include "engine/debug/Console.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.hpp"
#include "engine/Entity.hpp"
#include "engine/Graphic.hpp"
#include "engine/Mask.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/Screen.hpp"
#include "engine/debug/ConsoleFont.hpp"
#include "engine/debug/LayerList.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/Key.hpp"
#include "platform/core/ColorTransform.hpp"
#include "platform/core/Error.hpp"
#include "platform/display/Stage.hpp"
#include "platform/media/Assets.hpp"
#include "platform/render/BlendMode.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/System.hpp"
#include "platform/system/Trace.hpp"

namespace com::quorvel::debug {

using platform::toInt;
using utils::Input;
using utils::Key;

namespace {

// round() of the console's figures: halves go up.
Float roundHalfUp(Float x) { return std::floor(x + 0.5); }

// A read-out number: plain decimal for whole values, "%.15g" otherwise.
std::string number(Float value) { return platform::floatToString(value); }

// Whether the mouse, in the bitmap's own space, lies on its picture (near edges in, far edges out).
bool mouseOn(const platform::Bitmap& button) {
    // A bitmap with no picture never counts as hovered.
    if (!button.bitmapData) return false;
    Float x = button.get_mouseX(), y = button.get_mouseY();
    // For a picture 16 wide, x 0 and x 15.9 are on it and x 16 is not.
    return x >= 0 && y >= 0 && x < button.bitmapData->get_width() && y < button.bitmapData->get_height();
}

// Clears first, so a repeated call replaces the backing shape instead of stacking another one on
// it.
void fillRoundRect(platform::Graphics& g, Float alpha, Float x, Float y, Float w, Float h) {
    g.clear();
    g.beginFill(0x000000, alpha);
    g.drawRoundRect(x, y, w, h, 40, 40);
    g.endFill();
}

void place(platform::TextField& field, const platform::TextFormat& format, Float w, Float h, Float x, Float y) {
    field.set_defaultTextFormat(format);
    field.set_width(w);
    field.set_height(h);
    field.set_x(x);
    field.set_y(y);
}

}  // namespace

// debugDraw starts true, so mask outlines are drawn. init must run before enable can lay anything
// out. "_ARROWS" groups the four arrow keys that key panning and key moving test.
Console::Console() {
    debugDraw = true;
    init();
    Input::define("_ARROWS", {Key::RIGHT, Key::LEFT, Key::DOWN, Key::UP});
}

// Replaces every display object and empties all lists. The watch list restarts with x and y.
// _logLines of 33 is used only until enable derives it from the window height.
void Console::init() {
    _sprite = std::make_shared<platform::Sprite>();
    _format = platform::TextFormat(consoleFontName(), 8, 0xFFFFFF);
    _back = std::make_shared<platform::Bitmap>();
    _fpsRead = std::make_shared<platform::Sprite>();
    _fpsReadText = std::make_shared<platform::TextField>();
    _fpsInfo = std::make_shared<platform::Sprite>();
    _fpsInfoText0 = std::make_shared<platform::TextField>();
    _fpsInfoText1 = std::make_shared<platform::TextField>();
    _memReadText = std::make_shared<platform::TextField>();
    _layerList = std::make_shared<LayerList>();
    _logRead = std::make_shared<platform::Sprite>();
    _logReadText0 = std::make_shared<platform::TextField>();
    _logReadText1 = std::make_shared<platform::TextField>();
    _logScroll = 0;
    _logLines = 33;
    _entRead = std::make_shared<platform::Sprite>();
    _entReadText = std::make_shared<platform::TextField>();
    _debRead = std::make_shared<platform::Sprite>();
    _debReadText0 = std::make_shared<platform::TextField>();
    _debReadText1 = std::make_shared<platform::TextField>();
    _butRead = std::make_shared<platform::Sprite>();
    _entScreen = std::make_shared<platform::Sprite>();
    _entSelect = std::make_shared<platform::Sprite>();
    _entRect = platform::Rectangle(0, 0, 0, 0);
    LOG.clear();
    LAYER_LIST.clear();
    ENTITY_LIST.clear();
    SCREEN_LIST.clear();
    SELECT_LIST.clear();
    WATCH_LIST = {"x", "y"};
}

// --- log ------------------------------------------------------------------------------------------

void Console::traceLog(const std::string& message, const std::string& unit, Int line) {
    std::string entry = unit + "(" + std::to_string(line) + "): " + message;
    LOG.push_back(entry);
    entry += '\n';
    // Straight to standard output: the trace function is this very function.
    platform::writeTraceOutput(entry);
    // LOG grows even while the console is hidden or disabled, so the entry appears the next time
    // updateLog runs.
    if (_enabled && _sprite->visible) updateLog();
}

// Values are joined with single spaces and then split at newlines, one LOG entry per line: {"a",
// "b\nc"} becomes "a b" and "c". A trailing newline adds an empty last entry.
void Console::log(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += ' ';
        text += values[i];
    }
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        LOG.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (_enabled && _sprite->visible) updateLog();
}

// Names are appended after those already present and duplicates are kept, so a name given twice is
// shown twice.
void Console::watch(const std::vector<std::string>& names) {
    // An empty list names nothing; there is no first element to add.
    WATCH_LIST.insert(WATCH_LIST.end(), names.begin(), names.end());
}

// --- showing ----------------------------------------------------------------------------------------

void Console::show() {
    // show and hide only attach or detach the root sprite; _visible records that, separately from
    // the sprite's own flag that get_visible reads. Without a stage only the flag changes.
    if (_visible) return;
    if (QVL::stage) QVL::stage->addChild(_sprite);
    _visible = true;
}

void Console::hide() {
    if (!_visible) return;
    if (QVL::stage) QVL::stage->removeChild(_sprite.get());
    _visible = false;
}

bool Console::get_visible() const { return _sprite->visible; }

// Making it visible redraws the log, so entries logged while hidden appear.
bool Console::set_visible(bool value) {
    _sprite->visible = value;
    if (_enabled && value) updateLog();
    return _sprite->visible;
}

// fetch is false: the entities already held are re-filtered into SCREEN_LIST, then the boxes and
// mask outlines are redrawn.
bool Console::set_debugDraw(bool value) {
    debugDraw = value;
    updateEntityLists(false);
    renderEntities();
    return value;
}

Int Console::get_width() const { return QVL::windowWidth; }
Int Console::get_height() const { return QVL::windowHeight; }

// Changes the one shared _format and answers it, so each call overwrites the size and colour of
// the previous result. An alignment other than the four listed keeps the current one.
const platform::TextFormat& Console::format(Int size, Int color, const std::string& align) {
    _format.size = size;
    _format.color = color;
    if (align == "left" || align == "right" || align == "center" || align == "justify") _format.align = align;
    return _format;
}

// --- enable -------------------------------------------------------------------------------------------

void Console::enable(std::optional<TraceCapture> trace, Int key) {
    // The key is stored even when the console is already enabled, so a second call can change it.
    toggleKey = key;
    if (_enabled) return;

    // A missing icon leaves the console disabled, and a later enable tries again.
    struct Icon {
        const char* name;
        std::shared_ptr<platform::Bitmap>& into;
    };
    Icon icons[] = {{"graphics/debug/console_logo.png", _bmpLogo},     {"graphics/debug/console_debug.png", _butDebug},
                    {"graphics/debug/console_output.png", _butOutput}, {"graphics/debug/console_play.png", _butPlay},
                    {"graphics/debug/console_pause.png", _butPause},   {"graphics/debug/console_step.png", _butStep}};
    // An exception or a null picture ends enable before _enabled is set; icons loaded earlier stay
    // assigned.
    for (Icon& icon : icons) {
        std::shared_ptr<platform::BitmapData> data;
        try {
            data = platform::Assets::getBitmapData(icon.name);
        } catch (const platform::Error&) {
            return;
        }
        if (!data) return;
        icon.into = std::make_shared<platform::Bitmap>(data);
    }
    // With no stage nothing is attached and the console stays disabled.
    if (!QVL::stage) return;

    _enabled = true;
    _visible = true;
    QVL::stage->addChild(_sprite);
    const Int w = get_width(), h = get_height();
    // wide selects the larger text sizes and the extra timing panel.
    const bool wide = w >= BIG_WIDTH_THRESHOLD;

    _sprite->addChild(_back);
    _sprite->addChild(_entScreen);
    _entScreen->addChild(_entSelect);

    // The entity count, right-aligned in a field 100 wide, sits flush with the right edge; its
    // backing begins 20 above the window, so only the lower rounded corners show.
    place(*_entReadText, format(16, 0xFFFFFF, "right"), 100, 20, 0, 0);
    _entRead->set_x(w - _entReadText->get_width());
    _entRead->set_y(0);
    fillRoundRect(*_entRead->graphics, 0.5, 0, -20, _entReadText->get_width() + 20, 40);
    _entRead->addChild(_entReadText);
    _sprite->addChild(_entRead);

    // The frame-rate backing is 340 wide in wide mode so it also lies behind the timing columns at
    // x 75.
    place(*_fpsReadText, format(16), 70, 20, 2, 1);
    _fpsRead->set_x(0);
    _fpsRead->set_y(0);
    fillRoundRect(*_fpsRead->graphics, 0.75, -20, -20, wide ? 340 : 180, 40);
    _fpsRead->addChild(_fpsReadText);
    _sprite->addChild(_fpsRead);

    _sprite->addChild(_layerList);

    // Two timing columns 60 wide side by side; they are only shown in wide mode.
    place(*_fpsInfoText0, format(8, 0xAAAAAA), 60, 20, 0, 0);
    place(*_fpsInfoText1, format(8, 0xAAAAAA), 60, 20, 60, 0);
    _fpsInfo->addChild(_fpsInfoText0);
    _fpsInfo->addChild(_fpsInfoText1);
    _fpsInfo->set_x(75);
    if (wide) _sprite->addChild(_fpsInfo);

    // With both columns 60 wide, infoRight is 75 + 60 + 60 = 195 and the memory text starts at
    // 200; in narrow mode it takes x 84 instead.
    const Float infoRight = _fpsInfo->get_x() + _fpsInfoText0->get_width() + _fpsInfoText1->get_width();
    place(*_memReadText, format(16), 110, 20, wide ? infoRight + 5 : _fpsInfo->get_x() + 9, 1);
    _memReadText->embedFonts = true;
    _fpsRead->addChild(_memReadText);

    place(*_logReadText0, format(16, 0xFFFFFF), 80, 20, 2, 3);
    _logReadText0->selectable = false;
    _logReadText0->set_text("OUTPUT:");
    _logReadText1->set_defaultTextFormat(wide ? format(16, 0xFFFFFF) : format(8, 0xFFFFFF));
    _logReadText1->set_width(w);
    _logRead->addChild(_logReadText0);
    _logRead->addChild(_logReadText1);
    _sprite->addChild(_logRead);
    // The log spans the window height less 60. _logBar is in the log sprite's own space;
    // _logBarGlobal is the same track moved down 40, the y the log takes while paused, so stage
    // mouse positions can be tested against it.
    _logHeight = h - 60;
    _logBar = platform::Rectangle(8, 24, 16, _logHeight - 8);
    _logBarGlobal = _logBar;
    _logBarGlobal.y += 40;
    // A window too short for any log line fits none, never a negative number of them.
    _logLines = std::max(0, toInt(_logHeight / (wide ? 16.5 : 8.5)));

    place(*_debReadText0, format(16, 0xFFFFFF), 80, 20, 2, 3);
    _debReadText0->selectable = false;
    _debReadText0->set_text("DEBUG:");
    // The debug text is a quarter of the window high, and the panel's y places its bottom at the
    // window's bottom: y = h − (24 + h / 4).
    place(*_debReadText1, format(8, 0xFFFFFF), 160, std::max(0, toInt(h * 0.25)), 2, 24);
    _debRead->set_y(h - (_debReadText1->get_y() + _debReadText1->get_height()));
    _debRead->addChild(_debReadText0);
    _debRead->addChild(_debReadText1);
    _sprite->addChild(_debRead);

    // Debug and output share x 0 and play and pause share x 20; updateButtons shows only one of
    // each pair.
    _butDebug->set_x(0);
    _butOutput->set_x(0);
    _butPlay->set_x(20);
    _butPause->set_x(20);
    _butStep->set_x(40);
    for (const auto& button : {_butDebug, _butOutput, _butPlay, _butPause, _butStep}) _butRead->addChild(button);
    _butRead->set_y(0);
    updateButtons();
    fillRoundRect(*_butRead->graphics, 0.75, -20, -20, 100, 40);
    _sprite->addChild(_butRead);

    // The console starts in debug mode, which also fetches the entity lists.
    set_debug(true);

    // Both the resize listener and the trace function hold only a weak pointer, so they do not
    // keep the console alive; once it is gone, resizes are ignored and traces go to the default
    // output. If the console is not owned by a shared_ptr the weak pointer is empty from the
    // start.
    std::weak_ptr<Console> self = weak_from_this();
    QVL::stage->addEventListener(platform::Event::RESIZE, [self](platform::Event&) {
        if (auto console = self.lock()) console->onResize();
    });
    // Builds the background at the current size at once, without waiting for a resize.
    onResize();

    // Starts unpaused, which hides the paused-only parts and clears the entity lists.
    set_paused(false);

    // Traces reach traceLog only when asked for; traceLog then writes them to standard output
    // itself.
    if (trace == TraceCapture::Yes) {
        platform::setTraceFunction([self](std::string_view message, std::string_view unit, int line) {
            if (auto console = self.lock())
                console->traceLog(std::string(message), std::string(unit), line);
            else
                platform::defaultTrace(message, unit, line);
        });
    }

    LOG.push_back(std::string("-- Quorvel v") + QVL::VERSION + " --");
    if (_enabled && _sprite->visible) updateLog();
}

// Disposes the old background and makes one the window's size; negative sizes are clamped to 0.
void Console::onResize() {
    if (_back->bitmapData) _back->bitmapData->dispose();
    const Int w = std::max(0, get_width()), h = std::max(0, get_height());
    auto picture = QVL::createBitmap(w, h, true, static_cast<Int>(0xFFFFFFFF));
    _back->bitmapData = picture;

    // The logo is centred and multiplied onto white, which leaves its own colours; an empty window
    // skips it.
    if (_bmpLogo && _bmpLogo->bitmapData && w > 0 && h > 0) {
        const auto& logo = *_bmpLogo->bitmapData;
        QVL::matrix.identity();
        // An 800×600 window and a 200×100 logo give an offset of (300, 250); a logo larger than
        // the window is placed at 0.
        QVL::matrix.translate(std::max<Float>(0, (w - logo.get_width()) * 0.5),
                              std::max<Float>(0, (h - logo.get_height()) * 0.5));
        QVL::matrix.scale(std::min<Float>(1, static_cast<Float>(w) / picture->get_width()),
                          std::min<Float>(1, static_cast<Float>(h) / picture->get_height()));
        picture->draw(logo, &QVL::matrix, nullptr, platform::BlendMode::MULTIPLY);
    }
    // Inverted (white becomes black, the logo's colours flip) and half transparent, in one pass.
    picture->colorTransform(picture->get_rect(), platform::ColorTransform(-1, -1, -1, 0.5, 255, 255, 255, 0));
    updateLog();
}

// --- pause and modes ----------------------------------------------------------------------------------

bool Console::set_paused(bool value) {
    // A disabled console ignores the call and answers false.
    if (!_enabled) return false;
    _paused = value;
    // Console and engine pause together here, but the play button can later resume the engine
    // while the console stays paused.
    if (QVL::engine) QVL::engine->paused = value;
    _back->visible = value;
    _entScreen->visible = value;
    _butRead->visible = value;
    // Pausing redraws whichever panel the mode shows; resuming shows the log bar, hides the debug
    // panel and drops every entity list, so the console holds no entities while the game runs.
    if (value) {
        if (_debug)
            set_debug(true);
        else
            updateLog();
    } else {
        _debRead->visible = false;
        _logRead->visible = true;
        updateLog();
        ENTITY_LIST.clear();
        SCREEN_LIST.clear();
        SELECT_LIST.clear();
    }
    return _paused;
}

// The debug and log panels are never shown together: one is visible exactly when the other is not.
bool Console::set_debug(bool value) {
    if (!_enabled) return false;
    _debug = value;
    _debRead->visible = value;
    _logRead->visible = !value;
    if (value)
        updateEntityLists();
    else
        updateLog();
    renderEntities();
    return _debug;
}

// Runs one engine update and render even while paused, then refreshes the count, the lists and the
// boxes.
void Console::stepFrame() {
    if (QVL::engine) {
        QVL::engine->update();
        QVL::engine->render();
    }
    updateEntityCount();
    updateEntityLists();
    renderEntities();
}

// --- per frame --------------------------------------------------------------------------------------

void Console::update() {
    // Tests _visible (attached to the stage), not the sprite's own visible flag.
    if (!_enabled || !_visible) return;
    const bool enginePaused = QVL::engine && QVL::engine->paused;

    // Right-anchored parts are re-placed each frame so they follow window resizes.
    _entRead->set_x(get_width() - _entReadText->get_width());
    _layerList->set_x(get_width() - _layerList->get_width() - 20);
    _layerList->set_y((get_height() - _layerList->get_height()) * 0.5);
    _layerList->visible = enginePaused && _debug;

    if (_butRead->visible) updateButtons();

    if (_paused && _debug) {
        auto scene = QVL::get_scene();
        // The scene is fetched again only when its entity count differs from the list held; the
        // same count with different entities goes unnoticed.
        updateEntityLists(scene && scene->get_count() != static_cast<Int>(ENTITY_LIST.size()));
        // The buttons may have resumed the engine just now.
        if (QVL::engine && QVL::engine->paused) {
            if (Input::mousePressed) {
                const Int mx = Input::get_mouseStageX(), my = Input::get_mouseStageY();
                // The play area is below the 20-pixel top bar and either right of the debug text
                // or above the debug panel. With the text 160 wide and the panel's top at 400, a
                // press at (100, 450) is ignored and one at (100, 300) counts.
                const bool inPlayArea = my > 20 && (mx > _debReadText1->get_width() || my < _debRead->get_y());
                if (inPlayArea) {
                    // Shift drags the selection, or pans the camera when nothing is selected; a
                    // plain press starts a selection rectangle.
                    if (Input::check(Key::SHIFT)) {
                        if (!SELECT_LIST.empty())
                            startDragging();
                        else
                            startPanning();
                    } else {
                        startSelection();
                    }
                }
            } else {
                // In frames without a new press, whichever gesture is under way is carried on.
                if (_selecting) updateSelection();
                if (_dragging) updateDragging();
                if (_panning) updatePanning();
            }
            // A toggles between every on-screen entity and none; see selectAll.
            if (Input::pressed(Key::A)) selectAll();
            if (Input::check(Key::SHIFT)) {
                if (!SELECT_LIST.empty()) {
                    // Moving uses pressed, one step per key press; panning uses check, one step
                    // every frame the keys are held.
                    if (Input::pressed("_ARROWS")) updateKeyMoving();
                } else if (Input::check("_ARROWS")) {
                    updateKeyPanning();
                }
            }
        } else {
            // The engine is running inside debug mode, so boxes, read-outs and the count follow
            // the game each frame.
            renderEntities();
            updateFPSRead();
            updateEntityCount();
        }
        updateDebugRead();
    }

    if (_paused && !_debug) {
        // In log mode a press may grab the scroll bar, and later frames drag it.
        if (_scrolling)
            updateScrolling();
        else if (Input::mousePressed)
            startScrolling();
    }

    if (!_paused) {
        updateFPSRead();
        updateEntityCount();
    }

    // The toggle key is read last, after this frame's work for the current mode.
    if (Input::pressed(toggleKey)) set_paused(!_paused);
}

// In wide mode the buttons sit midway between the timing columns and the entity count, less 30; in
// narrow mode at x 180.
void Console::updateButtons() {
    if (get_width() >= BIG_WIDTH_THRESHOLD) {
        const Float a = _fpsInfo->get_x() + _fpsInfoText0->get_width() + _fpsInfoText1->get_width();
        _butRead->set_x(a + toInt((_entRead->get_x() - a) * 0.5) - 30);
    } else {
        _butRead->set_x(180);
    }
    const bool enginePaused = QVL::engine && QVL::engine->paused;
    // The debug button shows in log mode and the output button in debug mode.
    _butDebug->visible = _paused && !_debug;
    _butOutput->visible = _paused && _debug;
    _butPlay->visible = enginePaused;
    _butPause->visible = !enginePaused;
    _butStep->visible = _paused;

    // Only _butDebug's area is tested; _butOutput lies on the same spot, so a press there switches
    // the mode either way.
    if (mouseOn(*_butDebug)) {
        _butOutput->alpha = _butDebug->alpha = 1;
        if (Input::mousePressed) set_debug(!_debug);
    } else {
        _butOutput->alpha = _butDebug->alpha = 0.5;
    }
    if (mouseOn(*_butPlay)) {
        _butPause->alpha = _butPlay->alpha = 1;
        // Play and pause share the spot at x 20, so this press flips the engine in both
        // directions.
        if (Input::mousePressed && QVL::engine) {
            QVL::engine->paused = !QVL::engine->paused;
            renderEntities();
        }
    } else {
        _butPause->alpha = _butPlay->alpha = 0.5;
    }
    if (mouseOn(*_butStep)) {
        _butStep->alpha = 1;
        if (Input::mousePressed) stepFrame();
    } else {
        _butStep->alpha = 0.5;
    }
}

// A rectangle w0 − 20 wide, then a curved corner that closes the tab at w0.
void Console::drawTitleTab(platform::Graphics& g, Float w0) {
    g.drawRect(0, 0, w0 - 20, 20);
    g.moveTo(w0, 20);
    g.lineTo(w0 - 20, 20);
    g.lineTo(w0 - 20, 0);
    g.curveTo(w0, 0, w0, 20);
}

// With 100 entries, 33 lines and scroll 0.5, first is round(67 × 0.5) = 34 (33.5 rounds up) and
// count is 33.
void Console::visibleLogRange(std::size_t& first, std::size_t& count) const {
    const std::size_t n = LOG.size();
    const std::size_t lines = static_cast<std::size_t>(std::max(0, _logLines));
    first = 0;
    if (n > lines) first = static_cast<std::size_t>(std::max(0, toInt(roundHalfUp((n - lines) * _logScroll))));
    // count never exceeds n, so n − count below never goes negative.
    count = std::min(lines, n);
    // A scroll position outside 0 … 1 (set by hand) still shows entries that exist.
    if (first > n - count) first = n - count;
}

// Heights are recomputed on every call, so a resize is picked up here.
void Console::updateLog() {
    const Float w0 = _logReadText0->get_width();
    const Int W = get_width(), H = get_height();
    _logHeight = H - 60;
    _logBar.height = _logHeight - 8;
    auto& g = *_logRead->graphics;

    if (_paused) {
        _logRead->set_y(40);
        g.clear();
        g.beginFill(0x000000, 0.75);
        drawTitleTab(g, w0);
        g.drawRect(0, 20, W, _logHeight);
        g.endFill();
        g.beginFill(0x202020, 1);
        g.drawRoundRect(_logBar.x, _logBar.y, _logBar.width, _logBar.height, 16, 16);
        g.endFill();
        // The thumb shows only when the log overflows; its y runs from the track top + 2 to the
        // top + 2 + height − 16.
        if (static_cast<Int>(LOG.size()) > _logLines) {
            g.beginFill(0xFFFFFF, 1);
            g.drawRoundRect(_logBar.x + 2, toInt(_logBar.y + 2 + (_logBar.height - 16) * _logScroll), 12, 12, 12, 12);
            g.endFill();
        }
        std::size_t first = 0, count = 0;
        visibleLogRange(first, count);
        _logText.clear();
        for (std::size_t i = first; i < first + count; ++i) {
            _logText += LOG[i];
            _logText += '\n';
        }
        setText(*_logReadText1, _logText);
        _logReadText1->set_height(std::max(0, _logHeight));
        _logReadText1->set_x(32);
        _logReadText1->set_y(24);
        setSelectable(true);
    } else {
        // Unpaused, the log is one 20-pixel bar at the window bottom showing the last entry.
        _logRead->set_y(H - 40);
        _logReadText1->set_height(20);
        g.clear();
        g.beginFill(0x000000, 0.75);
        drawTitleTab(g, w0);
        g.drawRect(0, 20, W, 20);
        g.endFill();
        setText(*_logReadText1, LOG.empty() ? std::string() : LOG.back());
        _logReadText1->set_x(2);
        _logReadText1->set_y(21);
        _logReadText1->selectable = false;
        _debReadText0->selectable = false;
        setSelectable(false);
    }
}

// The read-outs can be selected only while the paused log is shown.
void Console::setSelectable(bool value) {
    for (auto* field : {_fpsReadText.get(), _fpsInfoText0.get(), _fpsInfoText1.get(), _memReadText.get(),
                        _entReadText.get(), _debReadText1.get()})
        field->selectable = value;
}

// A drag starts only when the log overflows and the press falls on the track.
void Console::startScrolling() {
    if (static_cast<Int>(LOG.size()) > _logLines)
        _scrolling = _logBarGlobal.contains(Input::get_mouseStageX(), Input::get_mouseStageY());
}

void Console::updateScrolling() {
    // Scrolling ends on the first frame the button is up.
    _scrolling = Input::mouseDown;
    // A track of no height (a very short window) has no positions to map onto.
    if (_logBarGlobal.height > 0)
        _logScroll =
            QVL::scaleClamp(Input::get_mouseStageY(), _logBarGlobal.y, _logBarGlobal.y + _logBarGlobal.height, 0, 1);
    updateLog();
}

void Console::updateFPSRead() {
    // Whole frames per second.
    setText(*_fpsReadText, "FPS: " + std::to_string(toInt(QVL::frameRate)));
    setText(*_fpsInfoText0, "Update: " + number(QVL::_updateTime) + "ms\nRender: " + number(QVL::_renderTime) + "ms");
    setText(*_fpsInfoText1, "System: " + number(QVL::_systemTime) + "ms\nGame: " + number(QVL::_gameTime) + "ms");
    setText(*_memReadText, memoryText(platform::System::totalMemory(), get_width() >= BIG_WIDTH_THRESHOLD));
}

// 1,572,864 bytes is 1.5 MB, so wide mode shows "Mem: 1.5MB"; the value is rounded to two
// decimals.
std::string Console::memoryText(Float bytes, bool wide) {
    const Float megabytes = roundHalfUp(bytes / 1024 / 1024 * 100) / 100;
    return std::string(wide ? "Mem: " : "") + number(megabytes) + "MB";
}

void Console::updateEntityCount() {
    // No scene counts as 0 entities.
    auto scene = QVL::get_scene();
    setText(*_entReadText, std::to_string(scene ? scene->get_count() : 0) + " Entities");
}

void Console::updateDebugRead() {
    const Float w0 = _debReadText0->get_width();
    const Int H = get_height();
    auto scene = QVL::get_scene();
    std::string text = "Mouse: " + std::to_string(scene ? scene->get_mouseX() : 0) + ", " +
                       std::to_string(scene ? scene->get_mouseY() : 0) + "\nCamera: " + number(QVL::camera->x) + ", " +
                       number(QVL::camera->y);
    // Several selected shows only their count; one shows its class name and each watched field
    // that getField answers for it.
    if (SELECT_LIST.size() > 1) {
        text += "\n\nSelected: " + std::to_string(SELECT_LIST.size());
    } else if (SELECT_LIST.size() == 1) {
        Entity& e = *SELECT_LIST.front();
        text += "\n\n- " + std::string(e.className()) + " -\n";
        for (const std::string& name : WATCH_LIST)
            if (auto value = e.getField(name, Access::Plain)) text += "\n" + name + ": " + number(*value);
    }
    auto& field = *_debReadText1;
    // The format is reapplied only when the text changed.
    if (field.get_text() != text) {
        field.set_text(text);
        field.setTextFormat(format(get_width() >= BIG_WIDTH_THRESHOLD ? 16 : 8));
    }
    // The panel is at least as wide as its title, grows with the text, and is moved so its bottom
    // meets the window's.
    field.set_width(std::max(_debReadText0->get_width(), field.get_textWidth() + 4));
    field.set_height(field.get_y() + field.get_textHeight() + 4);
    _debRead->set_y(toInt(H - field.get_height()));

    auto& g = *_debRead->graphics;
    g.clear();
    g.beginFill(0x000000, 0.75);
    drawTitleTab(g, w0);
    g.drawRoundRect(-20, 20, field.get_width() + 40, H - _debRead->get_y(), 40, 40);
    g.endFill();
}

// Skips the set when the text is already the same.
void Console::setText(platform::TextField& field, const std::string& text) {
    if (field.get_text() != text) field.set_text(text);
}

// --- entity inspection ----------------------------------------------------------------------------------

void Console::updateEntityLists(bool fetch) {
    // fetch pulls the entities from the scene and recounts them per layer; otherwise only
    // SCREEN_LIST is rebuilt from those held. Layer counts are zeroed, not erased, so a layer
    // emptied since stays listed with 0.
    auto scene = QVL::get_scene();
    if (fetch) {
        ENTITY_LIST.clear();
        if (scene) scene->getAll(ENTITY_LIST);
        for (auto& [layer, count] : LAYER_LIST) count = 0;
    }
    SCREEN_LIST.clear();
    for (const auto& e : ENTITY_LIST) {
        // Kept when on camera and on a visible layer; with no scene, being on camera is enough.
        if (e->get_onCamera() && (!scene || scene->layerVisible(e->get_layer()))) SCREEN_LIST.push_back(e);
        if (fetch) ++LAYER_LIST[e->get_layer()];
    }
    if (fetch) _layerList->set(LAYER_LIST);
}

bool Console::isSelected(const Entity& e) const {
    // Matches by address, not by value.
    return std::any_of(SELECT_LIST.begin(), SELECT_LIST.end(), [&e](const auto& s) { return s.get() == &e; });
}

void Console::renderEntities() {
    const auto& screen = QVL::screen;
    // The overlay always follows the screen's position; boxes are drawn only in debug mode.
    _entScreen->visible = _debug;
    if (screen) {
        _entScreen->set_x(screen->x);
        _entScreen->set_y(screen->y);
    }
    if (!_debug) return;
    auto& g = *_entScreen->graphics;
    g.clear();
    const Float sx = screen ? screen->fullScaleX : 1, sy = screen ? screen->fullScaleY : 1;
    const Float cx = QVL::camera->x, cy = QVL::camera->y;
    for (const auto& e : SCREEN_LIST) {
        const auto& graphic = e->get_graphic();
        const Float fx = graphic ? graphic->scrollX : 1, fy = graphic ? graphic->scrollY : 1;
        const bool selected = isSelected(*e);
        const Int boxColor = selected ? 0xFFFFFF : 0xFF0000;
        const Int originColor = selected ? 0xFFFFFF : 0x00FF00;
        const Float x = e->get_x(), y = e->get_y();
        // An entity of zero width or height gets only its origin circle.
        if (e->width != 0 && e->height != 0) {
            g.lineStyle(1, boxColor);
            // Screen x is (x − originX − camera x × scroll) × scale: x 100, origin 0, camera 40,
            // scroll 1 and scale 2 give 120.
            g.drawRect((x - e->originX - cx * fx) * sx, (y - e->originY - cy * fy) * sy, e->width * sx, e->height * sy);
            if (debugDraw && e->get_mask()) {
                g.lineStyle(1, 0x0000FF);
                e->get_mask()->debugDraw(g, sx, sy);
            }
        }
        g.lineStyle(1, originColor);
        g.drawCircle((x - cx * fx) * sx, (y - cy * fy) * sy, 3);
    }
}

void Console::startSelection() {
    _selecting = true;
    // The rectangle starts at the press point with zero size.
    _entRect = platform::Rectangle(Input::get_mouseStageX(), Input::get_mouseStageY(), 0, 0);
}

void Console::updateSelection() {
    _entRect.width = Input::get_mouseStageX() - _entRect.x;
    _entRect.height = Input::get_mouseStageY() - _entRect.y;
    auto& g = *_entSelect->graphics;
    // The rectangle is applied on release; until then only its outline is drawn.
    if (Input::mouseReleased) {
        selectEntities(_entRect);
        renderEntities();
        _selecting = false;
        g.clear();
    } else {
        g.clear();
        g.lineStyle(1, 0xFFFFFF);
        g.drawRect(_entRect.x, _entRect.y, _entRect.width, _entRect.height);
    }
}

// Negative sizes are flipped (x 50, width −30 becomes x 20, width 30) and a zero size becomes 1,
// so a simple click can still hit. Each on-screen entity is tested with a 6×6 probe centred on its
// position; Control keeps the selection and toggles the entities hit.
void Console::selectEntities(platform::Rectangle& r) {
    auto normalise = [](Float& at, Float& size) {
        if (size < 0) {
            size = -size;
            at -= size;
        } else if (size == 0) {
            size = 1;
        }
    };
    normalise(r.x, r.width);
    normalise(r.y, r.height);
    platform::Rectangle& probe = QVL::rect;
    probe.width = probe.height = 6;
    if (!Input::check(Key::CONTROL)) SELECT_LIST.clear();
    const Float sx = QVL::screen ? QVL::screen->fullScaleX : 1, sy = QVL::screen ? QVL::screen->fullScaleY : 1;
    for (const auto& e : SCREEN_LIST) {
        probe.x = (e->get_x() - QVL::camera->x) * sx - 3;
        probe.y = (e->get_y() - QVL::camera->y) * sy - 3;
        if (!r.intersects(probe)) continue;
        auto at = std::find(SELECT_LIST.begin(), SELECT_LIST.end(), e);
        if (at == SELECT_LIST.end())
            SELECT_LIST.push_back(e);
        else
            SELECT_LIST.erase(at);
    }
}

// When as many are selected as are on screen the selection is cleared; otherwise all on-screen
// entities are selected.
void Console::selectAll() {
    const std::size_t n = SELECT_LIST.size();
    SELECT_LIST.clear();
    if (n != SCREEN_LIST.size()) SELECT_LIST = SCREEN_LIST;
    renderEntities();
}

void Console::startDragging() {
    _dragging = true;
    // Dragging follows the mouse in scene space, not stage space.
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::updateDragging() {
    // Each frame moves by the mouse change since the last frame, made whole by toInt.
    moveSelected(toInt(Input::get_mouseX() - _entRect.x), toInt(Input::get_mouseY() - _entRect.y));
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
    if (Input::mouseReleased) _dragging = false;
}

void Console::moveSelected(Int dx, Int dy) {
    for (const auto& e : SELECT_LIST) {
        e->set_x(e->get_x() + dx);
        e->set_y(e->get_y() + dy);
    }
    // The engine does not render while paused, so the moved entities are drawn here.
    if (QVL::engine) QVL::engine->render();
    renderEntities();
    updateEntityLists();
}

void Console::updateKeyMoving() {
    // arrowOffset leaves the step in QVL::point.
    if (arrowOffset(&Input::pressed)) moveSelected(toInt(QVL::point.x), toInt(QVL::point.y));
}

void Console::startPanning() {
    _panning = true;
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::updatePanning() {
    if (Input::mouseReleased) _panning = false;
    // The camera moves against the mouse, so dragging right by 10 moves it left by 10 and the
    // world follows the pointer.
    panCamera(toInt(_entRect.x - Input::get_mouseX()), toInt(_entRect.y - Input::get_mouseY()));
    _entRect.x = Input::get_mouseX();
    _entRect.y = Input::get_mouseY();
}

void Console::panCamera(Int dx, Int dy) {
    QVL::camera->x += dx;
    QVL::camera->y += dy;
    showCameraMove();
}

void Console::setCamera(Int x, Int y) {
    QVL::camera->x = x;
    QVL::camera->y = y;
    showCameraMove();
}

void Console::showCameraMove() {
    // The engine does not render while paused: draw the moved world now.
    if (QVL::engine) QVL::engine->render();
    updateEntityLists();
    renderEntities();
}

void Console::updateKeyPanning() {
    if (arrowOffset(&Input::check)) panCamera(toInt(QVL::point.x), toInt(QVL::point.y));
}

bool Console::arrowOffset(bool (*test)(const utils::InputType&)) {
    // RIGHT with UP gives (1, −1); RIGHT with LEFT gives 0 on x, and with no vertical key the call
    // answers false.
    QVL::point.x = (test(Key::RIGHT) ? 1 : 0) - (test(Key::LEFT) ? 1 : 0);
    QVL::point.y = (test(Key::DOWN) ? 1 : 0) - (test(Key::UP) ? 1 : 0);
    return QVL::point.x != 0 || QVL::point.y != 0;
}

}  // namespace com::quorvel::debug
