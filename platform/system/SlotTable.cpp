/*
 * A slot is chosen in this order: the key's own slot, then a free slot last held by the same
 * identity, then the lowest free slot, then a new slot at the end.
 */
#include "platform/system/SlotTable.hpp"

namespace platform {

Int SlotTable::acquire(const std::string& key, const std::string& identity) {
    if (auto slot = find(key)) return *slot;
    std::optional<size_t> chosen;
    for (size_t i = 0; i < _slots.size() && !chosen; ++i)
        if (!_slots[i].used && _slots[i].identity == identity) chosen = i;
    for (size_t i = 0; i < _slots.size() && !chosen; ++i)
        if (!_slots[i].used) chosen = i;
    if (!chosen) {
        chosen = _slots.size();
        _slots.emplace_back();
    }
    _slots[*chosen] = Slot{key, identity, true};
    return static_cast<Int>(*chosen);
}

std::optional<Int> SlotTable::release(const std::string& key) {
    auto slot = find(key);
    // The slot keeps its key and identity after release, which lets acquire hand it back when a
    // device with that identity returns.
    if (slot) _slots[static_cast<size_t>(*slot)].used = false;
    return slot;
}

std::optional<Int> SlotTable::find(const std::string& key) const {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].used && _slots[i].key == key) return static_cast<Int>(i);
    return std::nullopt;
}

}  // namespace platform
