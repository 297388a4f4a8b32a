#pragma once
// The engine's debug overlay: a tree of display objects laid over the game on the stage, with
// frame-rate, timing, memory and entity-count read-outs, a log, buttons that pause, resume and
// single-step the engine, a layer list, and a debug mode in which the entities on screen are
// outlined and can be selected, moved and inspected and the camera panned. QVL creates the one
// console when its `console` property is first read (so it is owned by a shared_ptr) and the
// engine calls update() every frame while it exists; it shows nothing until enable(). The game
// never creates it. Main thread only.
//
// Read-outs only set a text when its value changed, and backgrounds are redrawn with the same
// commands, which the platform's vector cache does not raster again: an open console costs a
// frame little while nothing it shows changes.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/debug/TraceCapture.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Rectangle.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/TextField.hpp"
#include "platform/media/TextFormat.hpp"

namespace com::quorvel {
class Entity;
}
namespace com::quorvel::utils {
class InputType;
}

namespace com::quorvel::debug {

using platform::Float;
using platform::Int;

class LayerList;

class Console : public std::enable_shared_from_this<Console> {
public:
    // The window width (stage pixels) from which the wide layout is used.
    static constexpr Int BIG_WIDTH_THRESHOLD = 420;

    using Entities = std::vector<std::shared_ptr<Entity>>;

    // Builds the display objects and defines the named input "_ARROWS"; puts nothing on the stage.
    Console();
    virtual ~Console() = default;

    // --- set-up, log, showing -------------------------------------------------------------------
    // Creates the objects (called by the constructor).
    virtual void init();
    // The trace function while trace capture is on: appends "Unit(line): message" to the log as
    // one entry and prints it on standard output.
    virtual void traceLog(const std::string& message, const std::string& unit, Int line);
    // Appends the values, joined by one blank, as log entries split at "\n" (an empty list gives
    // one empty entry). Values are already text; an absent value is "null" (QVL::log converts).
    virtual void log(const std::vector<std::string>& values);
    // Appends the names to the watch list; an empty list appends nothing.
    virtual void watch(const std::vector<std::string>& names);
    // Puts the overlay on the stage (above everything there) / takes it off.
    virtual void show();
    virtual void hide();
    // Opens the console: loads its icons (returning quietly, still disabled, when one is missing),
    // lays out the panels for the window's width, starts running in debug mode, and with
    // TraceCapture::Yes takes over the trace function. Later calls only change toggleKey.
    virtual void enable(std::optional<TraceCapture> trace = std::nullopt, Int toggleKey = 192);
    // Redraws the background picture for the window's size (the stage's "resize" handler).
    virtual void onResize();

    // --- properties -------------------------------------------------------------------------------
    virtual bool get_visible() const;
    virtual bool set_visible(bool value);
    // Stores the value, refreshes the on-screen list and redraws the outlines.
    virtual bool set_debugDraw(bool value);
    virtual bool get_paused() const { return _paused; }
    // Pauses or resumes the console and the engine together; false and nothing changes before
    // enable.
    virtual bool set_paused(bool value);
    virtual bool get_debug() const { return _debug; }
    // Debug mode (true) or output mode; false and nothing changes before enable.
    virtual bool set_debug(bool value);
    // The window size in stage pixels (QVL.windowWidth, QVL.windowHeight).
    virtual Int get_width() const;
    virtual Int get_height() const;

    // --- per frame, pause and panels --------------------------------------------------------------
    virtual void update();
    // One engine update step and one render step, whatever the engine's pause flag.
    virtual void stepFrame();
    virtual void updateButtons();
    virtual void updateLog();
    virtual void startScrolling();
    virtual void updateScrolling();
    virtual void updateFPSRead();
    virtual void updateDebugRead();
    virtual void updateEntityCount();
    // The shared text format with its size, colour and (when a known name) alignment set: the same
    // object every call, so callers copy it at once.
    // The memory read-out for a byte count: megabytes to two decimals ("Mem: " before it in the
    // wide layout), "Mem: 24.8MB".
    static std::string memoryText(Float bytes, bool wide);
    virtual const platform::TextFormat& format(Int size = 16, Int color = 0xFFFFFF, const std::string& align = "left");

    // --- entity inspection --------------------------------------------------------------------------
    virtual void startDragging();
    virtual void updateDragging();
    // Moves the selection by (dx, dy) world pixels through the entities' x and y properties.
    virtual void moveSelected(Int dx, Int dy);
    virtual void startPanning();
    virtual void updatePanning();
    virtual void panCamera(Int dx, Int dy);
    virtual void setCamera(Int x, Int y);
    virtual void startSelection();
    virtual void updateSelection();
    // Selects (or with Control toggles) the on-screen entities whose position falls in r, a
    // rectangle in the outline layer's pixels of any sign; r is normalised in place.
    virtual void selectEntities(platform::Rectangle& r);
    // Selects every entity on screen, or none when as many are selected as are on screen.
    virtual void selectAll();
    virtual void updateKeyMoving();
    virtual void updateKeyPanning();
    // With fetch, reads the scene's entities and layer counts anew (and hands the counts to the
    // layer list); always recomputes which of them are on screen.
    virtual void updateEntityLists(bool fetch = true);
    virtual void renderEntities();

    // --- state ----------------------------------------------------------------------------------------
    Int toggleKey = 0;
    bool debugDraw = true;
    bool _enabled = false;
    bool _visible = false;
    bool _paused = false;
    bool _debug = false;
    bool _scrolling = false;
    bool _selecting = false;
    bool _dragging = false;
    bool _panning = false;

    std::shared_ptr<platform::Sprite> _sprite;
    platform::TextFormat _format;
    std::shared_ptr<platform::Bitmap> _back;
    std::shared_ptr<platform::Sprite> _fpsRead;
    std::shared_ptr<platform::TextField> _fpsReadText;
    std::shared_ptr<platform::Sprite> _fpsInfo;
    std::shared_ptr<platform::TextField> _fpsInfoText0;
    std::shared_ptr<platform::TextField> _fpsInfoText1;
    std::shared_ptr<platform::TextField> _memReadText;
    std::shared_ptr<LayerList> _layerList;
    std::shared_ptr<platform::Sprite> _logRead;
    std::shared_ptr<platform::TextField> _logReadText0;
    std::shared_ptr<platform::TextField> _logReadText1;
    Int _logHeight = 0;
    // The scroll track in the output panel's space and in stage pixels (zero until enable).
    platform::Rectangle _logBar;
    platform::Rectangle _logBarGlobal;
    // 0 shows the oldest lines, 1 the newest.
    Float _logScroll = 0;
    std::shared_ptr<platform::Sprite> _entRead;
    std::shared_ptr<platform::TextField> _entReadText;
    std::shared_ptr<platform::Sprite> _debRead;
    std::shared_ptr<platform::TextField> _debReadText0;
    std::shared_ptr<platform::TextField> _debReadText1;
    std::shared_ptr<platform::Sprite> _butRead;
    std::shared_ptr<platform::Bitmap> _butDebug;
    std::shared_ptr<platform::Bitmap> _butOutput;
    std::shared_ptr<platform::Bitmap> _butPlay;
    std::shared_ptr<platform::Bitmap> _butPause;
    std::shared_ptr<platform::Bitmap> _butStep;
    std::shared_ptr<platform::Bitmap> _bmpLogo;
    std::shared_ptr<platform::Sprite> _entScreen;
    std::shared_ptr<platform::Sprite> _entSelect;
    // The selection rectangle; while dragging or panning, its x and y hold the last mouse point.
    platform::Rectangle _entRect;
    // Log lines that fit the log area; never negative.
    Int _logLines = 33;
    std::vector<std::string> LOG;
    std::map<Int, Int> LAYER_LIST;
    Entities ENTITY_LIST;
    Entities SCREEN_LIST;
    Entities SELECT_LIST;
    std::vector<std::string> WATCH_LIST;

private:
    // The first log entry shown by the full panel and the number shown, for the scroll position.
    void visibleLogRange(std::size_t& first, std::size_t& count) const;
    // The title tab shared by the output and debug panels, w0 pixels wide.
    static void drawTitleTab(platform::Graphics& g, Float w0);
    // Sets a text only when it differs, so an unchanged read-out is not laid out and drawn again.
    static void setText(platform::TextField& field, const std::string& text);
    void setSelectable(bool value);
    bool isSelected(const Entity& e) const;
    // The arrow keys' offset in QVL.point (x: right − left, y: down − up) as test answers for each
    // key; whether it is not zero.
    static bool arrowOffset(bool (*test)(const utils::InputType&));
    // After the camera moved: render the world, refetch the entities, redraw the outlines.
    void showCameraMove();

    std::string _logText;  // reused by updateLog
};

}  // namespace com::quorvel::debug
