/*
 * A base library that holds nothing: every lookup answers absent, exists says no, isLocal says yes
 * and list is empty. Each loadX hands the matching getX result to its handler before returning, so
 * a subclass that overrides the getters gets working loads too. An empty handler is skipped.
 */
#include "platform/media/AssetLibrary.hpp"

#include "platform/core/ByteArray.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"

namespace platform {

namespace {

// The synchronous library answers a load at once, with what the matching get returns.
template <class T>
void deliver(const AssetLibrary::Handler<T>& handler, T asset) {
    if (handler) handler(std::move(asset));
}

}  // namespace

bool AssetLibrary::exists(const std::string&, std::optional<AssetType>) const { return false; }
std::shared_ptr<BitmapData> AssetLibrary::getBitmapData(const std::string&) { return nullptr; }
std::shared_ptr<ByteArray> AssetLibrary::getBytes(const std::string&) { return nullptr; }
std::shared_ptr<Font> AssetLibrary::getFont(const std::string&) { return nullptr; }
std::shared_ptr<MovieClip> AssetLibrary::getMovieClip(const std::string&) { return nullptr; }
std::shared_ptr<Sound> AssetLibrary::getMusic(const std::string&) { return nullptr; }
std::optional<std::string> AssetLibrary::getPath(const std::string&) const { return std::nullopt; }
std::shared_ptr<Sound> AssetLibrary::getSound(const std::string&) { return nullptr; }

// Built on getBytes, so a subclass that supplies bytes gets text as well; no bytes gives none.
std::optional<std::string> AssetLibrary::getText(const std::string& id) {
    auto bytes = getBytes(id);
    if (!bytes) return std::nullopt;
    return bytes->toString();
}

// Every id and kind is reported as local here, while exists reports all of them as absent.
bool AssetLibrary::isLocal(const std::string&, std::optional<AssetType>) const { return true; }
std::vector<std::string> AssetLibrary::list(std::optional<AssetType>) const { return {}; }

void AssetLibrary::load(const Handler<AssetLibrary&>& handler) {
    if (handler) handler(*this);
}

void AssetLibrary::loadBitmapData(const std::string& id, Handler<std::shared_ptr<BitmapData>> handler) {
    deliver(handler, getBitmapData(id));
}

void AssetLibrary::loadBytes(const std::string& id, Handler<std::shared_ptr<ByteArray>> handler) {
    deliver(handler, getBytes(id));
}

void AssetLibrary::loadFont(const std::string& id, Handler<std::shared_ptr<Font>> handler) {
    deliver(handler, getFont(id));
}

// It does not ask getMovieClip, so it answers null even when a subclass overrides that getter.
void AssetLibrary::loadMovieClip(const std::string&, Handler<std::shared_ptr<MovieClip>> handler) {
    if (handler) handler(nullptr);
}

void AssetLibrary::loadMusic(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    deliver(handler, getMusic(id));
}

void AssetLibrary::loadSound(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    deliver(handler, getSound(id));
}

void AssetLibrary::loadText(const std::string& id, Handler<std::optional<std::string>> handler) {
    deliver(handler, getText(id));
}

}  // namespace platform
