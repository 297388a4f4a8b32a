/*
 * Supplies a library that holds no assets: every getter gives null, nullopt or false, list is
 * empty and isLocal answers true. The asynchronous-style load methods call the matching getter and
 * pass its result to the handler at once, on the caller's thread, before returning. A subclass
 * that overrides only the getters therefore gets working load methods too. getText is built on
 * getBytes, so overriding getBytes also gives text.
 */
#include "platform/AssetLibrary.hpp"

#include "platform/BitmapData.hpp"
#include "platform/ByteArray.hpp"
#include "platform/Font.hpp"
#include "platform/Sound.hpp"

namespace platform {

bool AssetLibrary::exists(const std::string&, std::optional<AssetType>) const { return false; }
std::shared_ptr<BitmapData> AssetLibrary::getBitmapData(const std::string&) { return nullptr; }
std::shared_ptr<ByteArray> AssetLibrary::getBytes(const std::string&) { return nullptr; }
std::shared_ptr<Font> AssetLibrary::getFont(const std::string&) { return nullptr; }
std::shared_ptr<MovieClip> AssetLibrary::getMovieClip(const std::string&) { return nullptr; }
std::shared_ptr<Sound> AssetLibrary::getMusic(const std::string&) { return nullptr; }
std::optional<std::string> AssetLibrary::getPath(const std::string&) const { return std::nullopt; }
std::shared_ptr<Sound> AssetLibrary::getSound(const std::string&) { return nullptr; }

// Text is the bytes of the same id turned into a string, so an id with no bytes gives nullopt
// rather than an empty string.
std::optional<std::string> AssetLibrary::getText(const std::string& id) {
    auto bytes = getBytes(id);
    if (!bytes) return std::nullopt;
    return bytes->toString();
}

// Every id counts as local here, even one that exists reports false for.
bool AssetLibrary::isLocal(const std::string&, std::optional<AssetType>) const { return true; }
std::vector<std::string> AssetLibrary::list(std::optional<AssetType>) const { return {}; }

// The handler runs before load returns and receives this library itself, so nothing is ready later
// than here.
void AssetLibrary::load(const Handler<AssetLibrary&>& handler) {
    if (handler) handler(*this);
}

void AssetLibrary::loadBitmapData(const std::string& id, Handler<std::shared_ptr<BitmapData>> handler) {
    auto asset = getBitmapData(id);
    if (handler) handler(std::move(asset));
}

void AssetLibrary::loadBytes(const std::string& id, Handler<std::shared_ptr<ByteArray>> handler) {
    auto asset = getBytes(id);
    if (handler) handler(std::move(asset));
}

void AssetLibrary::loadFont(const std::string& id, Handler<std::shared_ptr<Font>> handler) {
    auto asset = getFont(id);
    if (handler) handler(std::move(asset));
}

// Unlike the other load methods, this one never consults getMovieClip, so an override of that
// getter does not reach it.
void AssetLibrary::loadMovieClip(const std::string&, Handler<std::shared_ptr<MovieClip>> handler) {
    if (handler) handler(nullptr);
}

void AssetLibrary::loadMusic(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    auto asset = getMusic(id);
    if (handler) handler(std::move(asset));
}

void AssetLibrary::loadSound(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    auto asset = getSound(id);
    if (handler) handler(std::move(asset));
}

void AssetLibrary::loadText(const std::string& id, Handler<std::optional<std::string>> handler) {
    auto asset = getText(id);
    if (handler) handler(std::move(asset));
}

}  // namespace platform
