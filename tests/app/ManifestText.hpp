#pragma once
// Pieces of a serialized asset manifest, for tests that write their own manifests.
//
//   dir.write("manifest", "a" + manifesttext::record("poem", "poem.txt", "TEXT") + "h");
#include <string>

namespace manifesttext {

// A text token of the manifest format (for texts without "%" or "+").
inline std::string y(const std::string& text) { return "y" + std::to_string(text.size()) + ":" + text; }

// One asset's entry.
inline std::string record(const std::string& id, const std::string& path, const std::string& type) {
    return "o" + y("id") + y(id) + y("path") + y(path) + y("type") + y(type) + "g";
}

}  // namespace manifesttext
