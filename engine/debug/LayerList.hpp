#pragma once
// The console's layer panel: a translucent box with one row per scene layer that holds entities
// (ascending layer numbers) and the "Masks" row last. Rows that do not fit the box are cut off.
// The console builds one and hands it the entity count of each layer whenever it refetches.
#include <map>
#include <memory>

#include "engine/ClassName.hpp"
#include "engine/debug/LayerLabel.hpp"
#include "engine/debug/MaskLabel.hpp"
#include "platform/core/Int.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/media/TextFormat.hpp"

namespace com::quorvel::debug {

class LayerList : public platform::Sprite {
    QUORVEL_CLASS_ROOT("com.quorvel.debug.LayerList")

public:
    // An empty panel of that size in pixels.
    explicit LayerList(platform::Int width = 250, platform::Int height = 400);

    // a − b: ascending layer numbers.
    virtual platform::Int layerSort(platform::Int a, platform::Int b);
    // Rebuilds the layer rows from layer number → entity count (layers counting 0 get none); each
    // row's icon shows whether the current scene shows that layer. The mask row is made once and
    // keeps its state; it moves below the last layer row.
    virtual void set(const std::map<platform::Int, platform::Int>& layers);

    const std::map<platform::Int, std::shared_ptr<LayerLabel>>& labels() const { return _labels; }
    const std::shared_ptr<MaskLabel>& maskLabel() const { return _maskLabel; }

    std::map<platform::Int, std::shared_ptr<LayerLabel>> _labels;
    std::shared_ptr<MaskLabel> _maskLabel;
    platform::TextFormat _textFormat;
};

}  // namespace com::quorvel::debug
