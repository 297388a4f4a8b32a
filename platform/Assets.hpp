#pragma once
// The asset registry: libraries registered by name; lookups by "library:id" or a plain id in the
// library "default".
#include <map>
#include <memory>
#include <string>

#include "platform/AssetLibrary.hpp"

namespace platform {

class Assets {
public:
    // On its first call registers a new L under "default"; later calls do nothing.
    template <class L>
    static void initialize() {
        if (_initialized) return;
        _initialized = true;
        registerLibrary("default", std::make_shared<L>());
    }
    static void registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library);
    static std::shared_ptr<AssetLibrary> getLibrary(const std::string& name);
    // The bitmap of an IMAGE asset ("library:id" or an id of "default"); null when there is none.
    // With useCache the registry keeps and reuses what it returned.
    static std::shared_ptr<BitmapData> getBitmapData(const std::string& id, bool useCache = true);
    static void resetStatics();

private:
    static inline bool _initialized = false;
    static inline std::map<std::string, std::shared_ptr<AssetLibrary>> _libraries;
};

}  // namespace platform
