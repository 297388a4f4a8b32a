#pragma once
// A layer row of the console's layer list: "Layer N [count]". A click hides or shows the layer in
// the current scene and redraws the paused picture at once.
#include "engine/debug/VisibleLabel.hpp"
#include "platform/core/Int.hpp"

namespace com::quorvel::debug {

class LayerLabel : public VisibleLabel {
    QUORVEL_CLASS("com.quorvel.debug.LayerLabel")

public:
    static std::shared_ptr<LayerLabel> create(platform::Int layer, const platform::TextFormat& format);

    LayerLabel(platform::Int layer, const platform::TextFormat& format);

    void onClick(platform::Event& event) override;
    // Only sets the text; the count is not kept. Returns value.
    virtual platform::Int set_count(platform::Int value);

    platform::Int layer = 0;
};

}  // namespace com::quorvel::debug
