#pragma once
// The last row of the console's layer list, "Masks": a click turns the drawing of entity masks in
// the console's outlines off or on.
#include "engine/debug/VisibleLabel.hpp"

namespace com::quorvel::debug {

class MaskLabel : public VisibleLabel {
    QUORVEL_CLASS("com.quorvel.debug.MaskLabel")

public:
    static std::shared_ptr<MaskLabel> create(const platform::TextFormat& format);

    explicit MaskLabel(const platform::TextFormat& format);

    void onClick(platform::Event& event) override;
};

}  // namespace com::quorvel::debug
