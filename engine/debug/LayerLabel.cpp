/*
 * Implements the layer row: its text is rebuilt from the stored layer number whenever a count
 * arrives, and a click flips the eye, applies the new state to that layer of the current scene,
 * then re-renders.
 */
#include "engine/debug/LayerLabel.hpp"

#include <string>

#include "engine/Engine.hpp"
#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/debug/Console.hpp"

namespace com::quorvel::debug {

std::shared_ptr<LayerLabel> LayerLabel::create(platform::Int layer, const platform::TextFormat& format) {
    auto row = std::make_shared<LayerLabel>(layer, format);
    row->listen();
    return row;
}

LayerLabel::LayerLabel(platform::Int layer, const platform::TextFormat& format) : VisibleLabel(format), layer(layer) {
    set_count(0);
}

platform::Int LayerLabel::set_count(platform::Int value) {
    label->set_text("Layer " + std::to_string(layer) + " [" + std::to_string(value) + "]");
    return value;
}

void LayerLabel::onClick(platform::Event& event) {
    VisibleLabel::onClick(event);
    if (auto scene = QVL::get_scene()) scene->showLayer(layer, display);
    // The engine does not render while paused: show the change now.
    if (QVL::engine) QVL::engine->render();
    const auto& console = QVL::get_console();
    // Assigning debugDraw its own value is done for the side effect: the console refreshes its
    // on-screen list and redraws the outlines after the layer change.
    console->set_debugDraw(console->debugDraw);
}

}  // namespace com::quorvel::debug
