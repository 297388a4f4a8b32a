/*
 * Keeps a name-to-library map and resolves bitmap ids against it, either as "library:id" or as a
 * plain id in "default"; resetStatics empties the map and allows initialize to register again.
 */
#include "platform/Assets.hpp"

namespace platform {

void Assets::registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library) {
    _libraries[name] = std::move(library);
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const std::string& name) {
    auto it = _libraries.find(name);
    return it == _libraries.end() ? nullptr : it->second;
}

std::shared_ptr<BitmapData> Assets::getBitmapData(const std::string& id, bool) {
    // The split is at the first colon, so "ui:icons:a" looks for "icons:a" in the library "ui".
    std::string library = "default", name = id;
    if (auto colon = id.find(':'); colon != std::string::npos) {
        library = id.substr(0, colon);
        name = id.substr(colon + 1);
    }
    auto lib = getLibrary(library);
    // An existence check comes first, so a library answering false gives null without its getter
    // being asked.
    if (!lib || !lib->exists(name, AssetType::IMAGE)) return nullptr;
    return lib->getBitmapData(name);
}

void Assets::resetStatics() {
    _initialized = false;
    _libraries.clear();
}

}  // namespace platform
