/*
 * Builds a layer-list row from two eye bitmaps and a fixed-size text field. Exactly one of the
 * bitmaps is a child at a time, mirroring display. The row's own clicks go to the virtual onClick,
 * so subclasses can extend it. Rows are made through create(), or listen() is called once the row
 * is held by a shared_ptr.
 */
#include "engine/debug/VisibleLabel.hpp"

#include "platform/media/Assets.hpp"
#include "platform/system/MouseEvent.hpp"

namespace com::quorvel::debug {

std::shared_ptr<VisibleLabel> VisibleLabel::create(const platform::TextFormat& format) {
    auto row = std::make_shared<VisibleLabel>(format);
    row->listen();
    return row;
}

VisibleLabel::VisibleLabel(const platform::TextFormat& format)
    : active(std::make_shared<platform::Bitmap>(platform::Assets::getBitmapData("graphics/debug/console_visible.png"))),
      inactive(
          std::make_shared<platform::Bitmap>(platform::Assets::getBitmapData("graphics/debug/console_hidden.png"))),
      label(std::make_shared<platform::TextField>()) {
    label->set_defaultTextFormat(format);
    label->selectable = false;
    label->set_width(150);
    label->set_height(14);
    label->set_x(24);
    label->set_y(2);
    set_x(6);
    addChild(active);
    addChild(label);
}

void VisibleLabel::listen() {
    // shared_from_this needs an owning shared_ptr, which is why the constructor cannot register
    // the listener.
    auto self = std::static_pointer_cast<VisibleLabel>(shared_from_this());
    // The final true makes the listener weak, so the registration does not keep the row alive.
    addEventListener(
        platform::MouseEvent::CLICK, self, [](VisibleLabel& row, platform::Event& e) { row.onClick(e); }, false, 0,
        true);
}

bool VisibleLabel::set_display(bool value) {
    // Returning early on an unchanged value keeps the code from removing a bitmap that is not a
    // child.
    if (value == display) return value;
    display = value;
    if (value) {
        removeChild(inactive.get());
        addChild(active);
    } else {
        removeChild(active.get());
        addChild(inactive);
    }
    return value;
}

void VisibleLabel::onClick(platform::Event&) { set_display(!display); }

}  // namespace com::quorvel::debug
