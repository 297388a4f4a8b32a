/*
 * Keeps asset libraries by name and answers asset requests by splitting each id into a library
 * name and a name within that library. Every typed lookup goes through resolve, which checks that
 * the library exists, knows the name as the wanted kind and holds it locally, tracing one line and
 * answering empty when any check fails. Bitmaps, fonts and sounds also pass through lookup, which
 * keys the registry cache by the id exactly as asked, so "boom" and "default:boom" are separate
 * entries. A library's "change" event empties that cache and is passed on through events().
 * resetStatics, registered at static initialization, returns all of this state to its starting
 * point.
 */
#include "platform/media/Assets.hpp"

#include "platform/core/ByteArray.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/LoadFailure.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/Event.hpp"
#include "platform/system/EventDispatcher.hpp"
#include "platform/system/Trace.hpp"

namespace platform {

Assets::Cache Assets::cache;
std::unique_ptr<EventDispatcher> Assets::_events;

namespace {
// Splits "library:id" at the first ":"; no prefix, or an empty one, means "default".
std::pair<std::string, std::string> split(const std::string& id) {
    // Traced cases: "fx:boom" gives ("fx", "boom"), ":boom" and "boom" give ("default", "boom"),
    // and "a:b:c" gives ("a", "b:c").
    auto colon = id.find(':');
    if (colon == std::string::npos) return {"default", id};
    std::string library = id.substr(0, colon);
    return {library.empty() ? "default" : library, id.substr(colon + 1)};
}

}  // namespace

// One lookup through the registry's cache of that kind: a hit answers at once, a miss asks the
// library and keeps what it answered.
template <class T, class Load>
std::shared_ptr<T> Assets::lookup(std::map<std::string, std::shared_ptr<T>>& map, const std::string& id, AssetType type,
                                  bool useCache, Load load) {
    // Turning off cache.enabled turns off both reading and storing for every caller, whatever it
    // passed.
    useCache = useCache && cache.enabled;
    if (useCache)
        if (auto it = map.find(id); it != map.end()) return it->second;
    // Only a miss reaches this call, since a cache hit returns above it.
    LoadFailure::begin(id);
    auto target = resolve(id, type);
    if (!target.library) return nullptr;
    std::shared_ptr<T> asset = load(*target.library, target.name);
    // Only a non-null answer is stored, so a failed load is tried again on the next request.
    if (useCache && asset) map[id] = asset;
    return asset;
}

void Assets::registerLibrary(const std::string& name, std::shared_ptr<AssetLibrary> library) {
    // A null library is still stored, and getLibrary then returns null for it, so resolve treats
    // that name as a missing library. Replacing a library leaves cached entries from the old one
    // in place.
    if (library) library->eventCallback = onLibraryEvent;
    _libraries[name] = std::move(library);
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const std::string& name) {
    auto it = _libraries.find(name);
    return it == _libraries.end() ? nullptr : it->second;
}

Assets::Target Assets::resolve(const std::string& id, AssetType type) {
    auto [libraryName, name] = split(id);
    auto library = getLibrary(libraryName);
    std::string kind(AssetTypes::name(type));
    if (!library) {
        TRACE("There is no asset library named \"" + libraryName + "\" (asked for the " + kind + " asset \"" + id +
              "\")");
        return {};
    }
    // Existence is checked before locality, so an unknown id is traced as unknown and never as not
    // local.
    if (!library->exists(name, type)) {
        TRACE("There is no " + kind + " asset with the id \"" + id + "\"");
        // An id the library should have known is missing for the reason it could not learn it.
        if (auto problem = LoadFailure::libraryProblem()) LoadFailure::record(*problem);
        return {};
    }
    if (!library->isLocal(name, type)) {
        TRACE("The " + kind + " asset \"" + id + "\" is not available locally");
        return {};
    }
    return {library, name};
}

bool Assets::exists(const std::string& id, std::optional<AssetType> type) {
    auto [libraryName, name] = split(id);
    auto library = getLibrary(libraryName);
    return library && library->exists(name, type);
}

std::shared_ptr<BitmapData> Assets::getBitmapData(const std::string& id, bool useCache) {
    return lookup(cache.bitmapData, id, AssetType::IMAGE, useCache,
                  [](AssetLibrary& library, const std::string& name) { return library.getBitmapData(name); });
}

// Bytes and text are never cached and skip LoadFailure::begin; each call asks the library again.
std::shared_ptr<ByteArray> Assets::getBytes(const std::string& id) {
    auto target = resolve(id, AssetType::BINARY);
    return target.library ? target.library->getBytes(target.name) : nullptr;
}

std::shared_ptr<Font> Assets::getFont(const std::string& id, bool useCache) {
    return lookup(cache.font, id, AssetType::FONT, useCache,
                  [](AssetLibrary& library, const std::string& name) { return library.getFont(name); });
}

// getMusic shares cache.sound with getSound, so an id cached by either call answers the other
// without resolve checking the kind again.
std::shared_ptr<Sound> Assets::getMusic(const std::string& id, bool useCache) {
    return lookup(cache.sound, id, AssetType::MUSIC, useCache,
                  [](AssetLibrary& library, const std::string& name) { return library.getMusic(name); });
}

std::optional<std::string> Assets::getPath(const std::string& id) {
    auto [libraryName, name] = split(id);
    auto library = getLibrary(libraryName);
    if (!library) {
        TRACE("There is no asset library named \"" + libraryName + "\" (asked for the path of \"" + id + "\")");
        return std::nullopt;
    }
    // The existence check accepts any kind, and locality is not checked, so a path can be returned
    // for an asset that is not held locally.
    if (!library->exists(name, std::nullopt)) {
        TRACE("There is no asset with the id \"" + id + "\"");
        return std::nullopt;
    }
    return library->getPath(name);
}

std::shared_ptr<Sound> Assets::getSound(const std::string& id, bool useCache) {
    return lookup(cache.sound, id, AssetType::SOUND, useCache,
                  [](AssetLibrary& library, const std::string& name) { return library.getSound(name); });
}

std::optional<std::string> Assets::getText(const std::string& id) {
    auto target = resolve(id, AssetType::TEXT);
    return target.library ? target.library->getText(target.name) : std::nullopt;
}

std::vector<std::string> Assets::list(std::optional<AssetType> type) {
    // Other registered libraries are never listed.
    auto library = getLibrary("default");
    return library ? library->list(type) : std::vector<std::string>{};
}

EventDispatcher& Assets::events() {
    // The dispatcher is created on first use, so it exists again after resetStatics clears it.
    if (!_events) _events = std::make_unique<EventDispatcher>();
    return *_events;
}

void Assets::onLibraryEvent(AssetLibrary&, const std::string& event) {
    // Any event other than CHANGE is ignored.
    if (event != CHANGE) return;
    // The cache is emptied before listeners hear of the change, so a listener that asks again gets
    // the library's new answer rather than a stale one.
    cache.clear();
    Event change(CHANGE);
    events().dispatchEvent(change);
}

void Assets::resetStatics() {
    // Clearing _initialized lets the next initialize register a fresh "default" library.
    _initialized = false;
    _libraries.clear();
    cache = Cache();
    _events.reset();
}

}  // namespace platform

namespace {
// Hands resetStatics to StaticReset under REGISTRIES when this file's statics are initialized.
platform::StaticReset::Registrar assetsResetRegistration(platform::StaticReset::REGISTRIES,
                                                         &platform::Assets::resetStatics);
}  // namespace
