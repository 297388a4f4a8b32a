#pragma once
// A source of assets by id. The program registers its library with the Assets registry, which
// asks `exists` and `isLocal` before every lookup. This base holds nothing and answers nothing;
// its asynchronous loads call the synchronous lookups and hand the result over at once.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AssetType.hpp"

namespace platform {

class BitmapData;
class ByteArray;
class Font;
class MovieClip;
class Sound;

class AssetLibrary {
public:
    // Told "change" by a library whose list of assets changed; the registry installs it.
    using EventCallback = std::function<void(AssetLibrary& library, const std::string& event)>;
    template <class T>
    using Handler = std::function<void(T)>;

    AssetLibrary() = default;
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;
    virtual ~AssetLibrary() = default;

    EventCallback eventCallback;

    // Whether the library holds id as that kind; no kind asks whether it holds id at all.
    virtual bool exists(const std::string& id, std::optional<AssetType> type) const;
    virtual std::shared_ptr<BitmapData> getBitmapData(const std::string& id);
    virtual std::shared_ptr<ByteArray> getBytes(const std::string& id);
    virtual std::shared_ptr<Font> getFont(const std::string& id);
    // Movie clips are not supported: always null.
    virtual std::shared_ptr<MovieClip> getMovieClip(const std::string& id);
    virtual std::shared_ptr<Sound> getMusic(const std::string& id);
    virtual std::optional<std::string> getPath(const std::string& id) const;
    virtual std::shared_ptr<Sound> getSound(const std::string& id);
    // The bytes of id as UTF-8 text; none when there are no bytes.
    virtual std::optional<std::string> getText(const std::string& id);
    virtual bool isLocal(const std::string& id, std::optional<AssetType> type) const;
    virtual std::vector<std::string> list(std::optional<AssetType> type) const;

    // Calls handler with this library.
    virtual void load(const Handler<AssetLibrary&>& handler);
    virtual void loadBitmapData(const std::string& id, Handler<std::shared_ptr<BitmapData>> handler);
    virtual void loadBytes(const std::string& id, Handler<std::shared_ptr<ByteArray>> handler);
    virtual void loadFont(const std::string& id, Handler<std::shared_ptr<Font>> handler);
    // Calls handler with null.
    virtual void loadMovieClip(const std::string& id, Handler<std::shared_ptr<MovieClip>> handler);
    virtual void loadMusic(const std::string& id, Handler<std::shared_ptr<Sound>> handler);
    virtual void loadSound(const std::string& id, Handler<std::shared_ptr<Sound>> handler);
    virtual void loadText(const std::string& id, Handler<std::optional<std::string>> handler);
    virtual void unload() {}
};

}  // namespace platform
