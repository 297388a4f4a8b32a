#pragma once
// The asset registry: libraries registered by name, and lookups by "library:id" (the id is split
// at its first ":") or by a plain id of the library "default". Before each lookup the registry
// asks the library whether it holds the id as the kind wanted; when it does not, the registry
// traces one line naming the kind and the id and answers null, so libraries never see ids they
// do not know through it. Bitmaps, fonts and sounds can be kept in the registry's own cache.
// Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AssetLibrary.hpp"
#include "platform/media/AssetType.hpp"

namespace platform {

class BitmapData;
class ByteArray;
class EventDispatcher;
class Font;
class Sound;

class Assets {
public:
    Assets() = delete;

    // Sent by events() when a library reports that its assets changed.
    static constexpr const char* CHANGE = "change";

    // The registry's own cache, by the id as asked (library prefix included).
    struct Cache {
        bool enabled = true;
        std::map<std::string, std::shared_ptr<BitmapData>> bitmapData;
        std::map<std::string, std::shared_ptr<Font>> font;
        std::map<std::string, std::shared_ptr<Sound>> sound;
        void clear() {
            bitmapData.clear();
            font.clear();
            sound.clear();
        }
    };
    static Cache cache;

    // On its first call registers a new L under "default"; later calls do nothing.
    template <class L>
    static void initialize() {
        if (_initialized) return;
        _initialized = true;
        registerLibrary("default", std::make_shared<L>());
    }
    // Registers (or replaces) a library and installs the registry's handler of its events:
    // "change" empties the cache and sends CHANGE from events().
    static void registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library);
    static std::shared_ptr<AssetLibrary> getLibrary(const std::string& name);

    // Whether id is known with that kind (any kind when none); reports nothing.
    static bool exists(const std::string& id, std::optional<AssetType> type = std::nullopt);
    // With useCache the registry keeps what it returned and answers later requests from it.
    static std::shared_ptr<BitmapData> getBitmapData(const std::string& id, bool useCache = true);
    static std::shared_ptr<ByteArray> getBytes(const std::string& id);
    static std::shared_ptr<Font> getFont(const std::string& id, bool useCache = true);
    static std::shared_ptr<Sound> getMusic(const std::string& id, bool useCache = true);
    static std::optional<std::string> getPath(const std::string& id);
    static std::shared_ptr<Sound> getSound(const std::string& id, bool useCache = true);
    static std::optional<std::string> getText(const std::string& id);
    // Every id of the library "default" that exists with that kind (every id when none).
    static std::vector<std::string> list(std::optional<AssetType> type = std::nullopt);

    // The registry's event dispatcher (CHANGE).
    static EventDispatcher& events();
    static void resetStatics();

private:
    struct Target {
        std::shared_ptr<AssetLibrary> library;
        std::string name;
    };
    // The library and the id proper, or an empty library after reporting why.
    static Target resolve(const std::string& id, AssetType type);
    template <class T, class Load>
    static std::shared_ptr<T> lookup(std::map<std::string, std::shared_ptr<T>>& map, const std::string& id,
                                     AssetType type, bool useCache, Load load);
    static void onLibraryEvent(AssetLibrary& library, const std::string& event);

    static inline bool _initialized = false;
    static inline std::map<std::string, std::shared_ptr<AssetLibrary>> _libraries;
    static std::unique_ptr<EventDispatcher> _events;
};

}  // namespace platform
