/*
 * Implements the Masks row: a click flips its eye, passes the new state to the console as
 * debugDraw, and calls the console's update straight away.
 */
#include "engine/debug/MaskLabel.hpp"

#include "engine/QVL.hpp"
#include "engine/debug/Console.hpp"

namespace com::quorvel::debug {

std::shared_ptr<MaskLabel> MaskLabel::create(const platform::TextFormat& format) {
    auto row = std::make_shared<MaskLabel>(format);
    row->listen();
    return row;
}

MaskLabel::MaskLabel(const platform::TextFormat& format) : VisibleLabel(format) { label->set_text("Masks"); }

void MaskLabel::onClick(platform::Event& event) {
    VisibleLabel::onClick(event);
    const auto& console = QVL::get_console();
    console->set_debugDraw(display);
    console->update();
}

}  // namespace com::quorvel::debug
