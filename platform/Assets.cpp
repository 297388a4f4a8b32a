#include "platform/Assets.hpp"

namespace platform {

void Assets::registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library) {
    _libraries[name] = std::move(library);
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const std::string& name) {
    auto it = _libraries.find(name);
    return it == _libraries.end() ? nullptr : it->second;
}

void Assets::resetStatics() {
    _initialized = false;
    _libraries.clear();
}

}  // namespace platform
