#pragma once
// One row of the console's layer list: an eye icon (open while the row's object is shown, shut
// while it is hidden) and a text. A click on the row flips the icon; subclasses add what the
// click does. Made with create(), since the row listens to its own clicks (weakly, so it can go).
#include <memory>

#include "engine/ClassName.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/TextField.hpp"
#include "platform/media/TextFormat.hpp"
#include "platform/system/Event.hpp"

namespace com::quorvel::debug {

class VisibleLabel : public platform::Sprite {
    QUORVEL_CLASS_ROOT("com.quorvel.debug.VisibleLabel")

public:
    static std::shared_ptr<VisibleLabel> create(const platform::TextFormat& format);

    // Builds the row; it reacts to clicks only once listen() has run (create does it).
    explicit VisibleLabel(const platform::TextFormat& format);

    bool get_display() const { return display; }
    // Shows the icon matching value; returns value.
    virtual bool set_display(bool value);
    // The row's "click" handler: flips display.
    virtual void onClick(platform::Event& event);

    bool display = true;
    std::shared_ptr<platform::Bitmap> active;
    std::shared_ptr<platform::Bitmap> inactive;
    std::shared_ptr<platform::TextField> label;

protected:
    // Starts listening to the row's own clicks; the row must already be owned by a shared_ptr.
    void listen();
};

}  // namespace com::quorvel::debug
