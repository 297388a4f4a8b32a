#pragma once
// Gives devices (game pads, fingers) small stable numbers. A device that appears takes the lowest
// free slot; one that comes back with the same identity (a pad's model and maker) takes its old
// slot again when it is still free. A slot is free while no present device holds it.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Int.hpp"

namespace platform {

class SlotTable {
public:
    // The slot of the device key (a present instance). A key already present keeps its slot.
    Int acquire(const std::string& key, const std::string& identity = "");
    // Frees the key's slot and returns it; none when the key is not present.
    std::optional<Int> release(const std::string& key);
    std::optional<Int> find(const std::string& key) const;
    void clear() { _slots.clear(); }

private:
    struct Slot {
        std::string key;
        std::string identity;
        bool used = false;
    };
    std::vector<Slot> _slots;
};

}  // namespace platform
