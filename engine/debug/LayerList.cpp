/*
 * Builds the layer panel. The constructor makes a black clip sprite that masks the panel to its
 * size, and a faint background. set() tears down every layer row and recreates one per layer with
 * a positive count, ordered by layerSort. It then places the single mask row under them. Rows are
 * 20 pixels apart, starting at y 5.
 */
#include "engine/debug/LayerList.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/QVL.hpp"
#include "engine/Scene.hpp"
#include "engine/debug/ConsoleFont.hpp"

namespace com::quorvel::debug {

LayerList::LayerList(platform::Int width, platform::Int height) {
    auto clip = std::make_shared<platform::Sprite>();
    clip->graphics->beginFill(0x000000, 1);
    clip->graphics->drawRect(0, 0, width, height);
    clip->graphics->endFill();
    addChild(clip);
    // The clip is both a child and the mask, so rows lying below the given height are cut off.
    mask = clip;
    graphics->beginFill(0x000000, 0.15);
    graphics->drawRect(0, 0, width, height);
    graphics->endFill();
    _textFormat = platform::TextFormat(consoleFontName(), 16, 0xFFFFFF);
}

// The difference saturates, so layers far apart (say the lowest and highest Int) still sort in
// order instead of wrapping round.
platform::Int LayerList::layerSort(platform::Int a, platform::Int b) {
    std::int64_t d = std::int64_t{a} - std::int64_t{b};
    return static_cast<platform::Int>(std::clamp<std::int64_t>(d, QVL::INT_MIN_VALUE, QVL::INT_MAX_VALUE));
}

void LayerList::set(const std::map<platform::Int, platform::Int>& layers) {
    for (const auto& [layer, row] : _labels) removeChild(row.get());
    _labels.clear();

    std::vector<platform::Int> shown;
    for (const auto& [layer, count] : layers)
        if (count > 0) shown.push_back(layer);
    // Ordered by the sign of layerSort, so layers 2, -3 and 0 come out as -3, 0, 2.
    std::sort(shown.begin(), shown.end(), [this](platform::Int a, platform::Int b) { return layerSort(a, b) < 0; });

    auto scene = QVL::get_scene();
    platform::Int i = 0;
    for (platform::Int layer : shown) {
        auto row = LayerLabel::create(layer, _textFormat);
        _labels[layer] = row;
        row->set_count(layers.at(layer));
        // Without a scene every row shows the open eye.
        row->set_display(!scene || scene->layerVisible(layer));
        row->set_y(5 + 20 * i);
        addChild(row);
        ++i;
    }
    if (!_maskLabel) {
        _maskLabel = MaskLabel::create(_textFormat);
        addChild(_maskLabel);
    }
    // With three layer rows the mask row lands at y 5 + 20 × 3 = 65; with none, at 5.
    _maskLabel->set_y(5 + 20 * i);
}

}  // namespace com::quorvel::debug
