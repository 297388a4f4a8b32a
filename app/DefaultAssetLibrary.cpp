#include "app/DefaultAssetLibrary.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "app/EmbeddedFont.hpp"
#include "app/EmbeddedImages.hpp"
#include "app/Unserializer.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/StaticReset.hpp"
#include "platform/media/Font.hpp"
#include "platform/media/LoadFailure.hpp"
#include "platform/media/Sound.hpp"
#include "platform/render/BitmapData.hpp"
#include "platform/system/System.hpp"
#include "platform/system/Timer.hpp"
#include "platform/system/Trace.hpp"

using platform::AssetType;
using platform::BitmapData;
using platform::ByteArray;
using platform::Error;
using platform::Font;
using platform::Sound;

platform::Deque<DefaultAssetLibrary::WorkerMessage> DefaultAssetLibrary::workerIncomingQueue;
platform::Deque<DefaultAssetLibrary::WorkerMessage> DefaultAssetLibrary::workerResult;
std::thread* DefaultAssetLibrary::workerThread = nullptr;
std::shared_ptr<platform::Timer> DefaultAssetLibrary::_pollTimer;

namespace {

// The manifest warnings keep the unit and line numbers that tools reading the log know them by.
constexpr const char* warningUnit = "DefaultAssetLibrary";
constexpr int missingManifestLine = 518;
constexpr int brokenManifestLine = 524;

template <class T>
DefaultAssetLibrary::AssetClass imageClass() {
    return {T::CLASS_NAME,
            [] { return DefaultAssetLibrary::Instance(std::shared_ptr<BitmapData>(std::make_shared<T>())); }, nullptr};
}

template <class T>
DefaultAssetLibrary::AssetClass fontClass() {
    return {T::CLASS_NAME, [] { return DefaultAssetLibrary::Instance(std::shared_ptr<Font>(std::make_shared<T>())); },
            [] { Font::registerFont<T>(); }};
}

// Whether an asset of kind `known` may stand for one of kind `asked`: every asset is bytes, a sound
// and a music stand for each other, and bytes may be read as text.
bool answersAs(AssetType known, AssetType asked) {
    if (asked == known) return true;
    switch (asked) {
        case AssetType::BINARY:
            return true;
        case AssetType::MUSIC:
        case AssetType::SOUND:
            return known == AssetType::MUSIC || known == AssetType::SOUND;
        case AssetType::TEXT:
            return known == AssetType::BINARY;
        case AssetType::FONT:
        case AssetType::IMAGE:
        case AssetType::MOVIE_CLIP:
        case AssetType::TEMPLATE:
        case AssetType::COUNT:
            return false;
    }
    return false;
}

// The process whose worker thread workerThread is: a child forked while it ran has none.
pid_t g_workerOwner = 0;

// exit() while a load is queued (a library's fatal path, a test's exit) runs the exit handlers and
// static destructors with the worker still running: this handler, registered with the first
// worker, stops and joins it before the queues it reads are destroyed. It waits for the load under
// way at most. A forked child has no worker and joins nothing; quick_exit() and _exit() run no
// handlers, and the kernel ends the thread with the process.
void stopWorkerAtExit() {
    if (g_workerOwner == getpid()) DefaultAssetLibrary::stopWorker();
}

[[noreturn]] void invalidCast() { throw Error("Invalid Cast"); }

std::string entryName(std::uint64_t entry) { return "manifest entry " + std::to_string(entry); }

// Traces why the manifest could not be read, and keeps it as the cause of every lookup of an id it
// would have named.
void manifestProblem(const std::string& why, int line) {
    const std::string message = "Could not load asset manifest (" + why + ")";
    platform::trace("Warning: " + message, warningUnit, line);
    platform::LoadFailure::setLibraryProblem(message);
}

std::string tooLong(const std::string& what, std::uintmax_t length) {
    return what + " is " + std::to_string(length) + " bytes long, over the limit of " +
           std::to_string(DefaultAssetLibrary::maxManifestBytes) + " bytes";
}

}  // namespace

DefaultAssetLibrary::DefaultAssetLibrary() {
    // Every line of app/embedded/list.txt; an embedded font's data goes to the font registry too.
#define TESSALINES_EMBEDDED_IMAGE(cppName, className, resource, id) \
    registerEmbedded(id, AssetType::IMAGE, imageClass<cppName>());
#define TESSALINES_EMBEDDED_FONT(cppName, className, resource, id) \
    Font::registerFont<cppName>();                                 \
    registerEmbedded(id, AssetType::FONT, fontClass<cppName>());
#include "app/EmbeddedAssets.inc"
#undef TESSALINES_EMBEDDED_IMAGE
#undef TESSALINES_EMBEDDED_FONT
    Font::registerFont<ASSET_font_5>();
    Font::registerFont<ASSET_font_serif_regular_ttf>();

    loadManifest();

    const auto& args = platform::System::args();
    if (std::find(args.begin(), args.end(), "-livereload") != args.end()) startLiveReload();
}

DefaultAssetLibrary::~DefaultAssetLibrary() {
    if (timer) timer->stop();
}

void DefaultAssetLibrary::registerEmbedded(const std::string& id, AssetType type, AssetClass assetClass) {
    std::unique_lock lock(_mapsMutex);
    _className[id] = std::move(assetClass);
    _type[id] = type;
}

// --- lookups ------------------------------------------------------------------------------------

DefaultAssetLibrary::Lookup DefaultAssetLibrary::lookup(const std::string& id) const {
    std::shared_lock lock(_mapsMutex);
    Lookup result;
    if (auto it = _className.find(id); it != _className.end()) result.embedded = &it->second;
    if (auto it = _path.find(id); it != _path.end()) result.path = it->second;
    if (auto it = _type.find(id); it != _type.end()) result.type = it->second;
    return result;
}

bool DefaultAssetLibrary::existsLocked(const std::string& id, std::optional<AssetType> type) const {
    auto it = _type.find(id);
    if (it == _type.end()) return false;
    return !type || answersAs(it->second, *type);
}

bool DefaultAssetLibrary::exists(const std::string& id, std::optional<AssetType> type) const {
    std::shared_lock lock(_mapsMutex);
    return existsLocked(id, type);
}

std::shared_ptr<BitmapData> DefaultAssetLibrary::getBitmapData(const std::string& id) {
    auto found = lookup(id);
    if (found.embedded) {
        auto instance = found.embedded->create();
        if (auto* bitmap = std::get_if<std::shared_ptr<BitmapData>>(&instance)) return *bitmap;
        invalidCast();
    }
    return BitmapData::load(found.path.value_or(""));
}

std::shared_ptr<ByteArray> DefaultAssetLibrary::getBytes(const std::string& id) {
    auto found = lookup(id);
    // No embedded class is a byte array.
    if (found.embedded) invalidCast();
    return ByteArray::readFile(found.path.value_or(""));
}

std::shared_ptr<Font> DefaultAssetLibrary::getFont(const std::string& id) {
    auto found = lookup(id);
    if (found.embedded) {
        if (!found.embedded->registerFont) invalidCast();
        found.embedded->registerFont();
        auto instance = found.embedded->create();
        if (auto* font = std::get_if<std::shared_ptr<Font>>(&instance)) return *font;
        invalidCast();
    }
    return std::make_shared<Font>(found.path.value_or(""));
}

std::shared_ptr<Sound> DefaultAssetLibrary::getMusic(const std::string& id) {
    auto found = lookup(id);
    // No embedded class is a sound.
    if (found.embedded) invalidCast();
    return std::make_shared<Sound>(found.path.value_or(""), true);
}

std::optional<std::string> DefaultAssetLibrary::getPath(const std::string& id) const {
    auto found = lookup(id);
    if (found.embedded) return std::nullopt;
    return found.path;
}

std::shared_ptr<Sound> DefaultAssetLibrary::getSound(const std::string& id) {
    auto found = lookup(id);
    if (found.embedded) invalidCast();
    return std::make_shared<Sound>(found.path.value_or(""), found.type == AssetType::MUSIC);
}

std::optional<std::string> DefaultAssetLibrary::getText(const std::string& id) {
    auto bytes = getBytes(id);
    if (!bytes) return std::nullopt;
    return bytes->toString();
}

bool DefaultAssetLibrary::isLocal(const std::string&, std::optional<AssetType>) const { return true; }

std::vector<std::string> DefaultAssetLibrary::list(std::optional<AssetType> type) const {
    std::shared_lock lock(_mapsMutex);
    std::vector<std::string> ids;
    for (const auto& [id, known] : _type)
        if (!type || existsLocked(id, type)) ids.push_back(id);
    return ids;
}

// --- the manifest -------------------------------------------------------------------------------

void DefaultAssetLibrary::loadManifest() { loadManifestFile("manifest"); }

bool DefaultAssetLibrary::loadManifestFile(const std::string& path) {
    std::shared_ptr<ByteArray> bytes;
    try {
        // An oversized file is refused from its size, before anything of it is read.
        std::error_code unknown;
        std::uintmax_t size = std::filesystem::file_size(path, unknown);
        if (!unknown && size > maxManifestBytes) throw Error(tooLong("The file \"manifest\"", size));
        bytes = ByteArray::readFile(path);
    } catch (const std::exception& error) {
        manifestProblem(error.what(), brokenManifestLine);
        return false;
    }
    loadManifestBytes(bytes);
    return true;
}

void DefaultAssetLibrary::loadManifestBytes(const std::shared_ptr<ByteArray>& bytes) {
    if (!bytes) {
        manifestProblem("bytes was null", missingManifestLine);
        return;
    }
    try {
        platform::LoadFailure::setLibraryProblem(std::nullopt);
        if (bytes->get_length() == 0) return;
        if (bytes->get_length() > maxManifestBytes) throw Error(tooLong("The manifest", bytes->get_length()));
        // Read in place: the reader keeps what it needs and never the text itself.
        Unserializer reader(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->get_length()));
        Unserializer::Value root = reader.unserialize();
        if (reader.kind(root) != Unserializer::Kind::List) return;

        auto textField = [&](Unserializer::Value record, const char* name, std::uint64_t entry) {
            auto value = reader.field(record, name);
            if (!value || reader.kind(*value) != Unserializer::Kind::Text)
                throw Error("The " + entryName(entry) + " has no text field \"" + name + "\"");
            return std::string(reader.text(*value));
        };

        // Entries are applied in order, so an error keeps the entries before it.
        std::unique_lock lock(_mapsMutex);
        std::uint64_t entry = 0;
        for (Unserializer::Value item : reader.children(root)) {
            ++entry;
            if (reader.kind(item) != Unserializer::Kind::Record)
                throw Error("The " + entryName(entry) + " is not a record");
            std::string id = textField(item, "id", entry);
            // An embedded asset keeps its class and kind.
            if (_className.count(id)) continue;
            // A refused entry leaves its id as it was: nothing is recorded until the whole entry reads.
            std::string path = textField(item, "path", entry);
            std::string kindName = textField(item, "type", entry);
            auto kind = platform::AssetTypes::fromName(kindName);
            if (!kind)
                throw Error("Unknown asset kind \"" + kindName + "\" in " + entryName(entry) + " (expected " +
                            platform::AssetTypes::listNames() + ")");
            _path[id] = std::move(path);
            _type[id] = *kind;
        }
    } catch (const std::exception& error) {
        manifestProblem(error.what(), brokenManifestLine);
    }
}

// --- live reload --------------------------------------------------------------------------------

void DefaultAssetLibrary::startLiveReload() {
    _manifestPath = platform::System::fullPath("manifest");
    lastModified = platform::System::modificationTime(_manifestPath);
    timer = platform::Timer::start(2000, [this] { checkManifest(); });
}

void DefaultAssetLibrary::checkManifest() {
    double modified = platform::System::modificationTime(_manifestPath);
    if (!(modified > lastModified)) return;
    lastModified = modified;
    // Read the file it watches, wherever the current directory has moved since.
    if (!loadManifestFile(_manifestPath)) return;
    if (eventCallback) eventCallback(*this, "change");
}

// --- the loading worker -------------------------------------------------------------------------

template <class T>
void DefaultAssetLibrary::queue(const std::string& id, std::function<T(DefaultAssetLibrary&, const std::string&)> get,
                                Handler<T> handler) {
    // A library owned by a shared_ptr (as the registry owns it) stays alive while its loads are
    // queued; one that is not must outlive them.
    std::shared_ptr<DefaultAssetLibrary> owner = weak_from_this().lock();
    DefaultAssetLibrary* self = this;
    Loader loader = [owner, self, get](const std::string& assetId) { return std::any(get(*self, assetId)); };
    AnyHandler anyHandler;
    if (handler)
        anyHandler = [handler](const std::any& asset) { handler(asset.has_value() ? std::any_cast<T>(asset) : T{}); };
    _load(std::move(loader), id, std::move(anyHandler));
}

void DefaultAssetLibrary::loadBitmapData(const std::string& id, Handler<std::shared_ptr<BitmapData>> handler) {
    queue<std::shared_ptr<BitmapData>>(
        id, [](DefaultAssetLibrary& l, const std::string& i) { return l.getBitmapData(i); }, std::move(handler));
}

void DefaultAssetLibrary::loadBytes(const std::string& id, Handler<std::shared_ptr<ByteArray>> handler) {
    queue<std::shared_ptr<ByteArray>>(
        id, [](DefaultAssetLibrary& l, const std::string& i) { return l.getBytes(i); }, std::move(handler));
}

void DefaultAssetLibrary::loadFont(const std::string& id, Handler<std::shared_ptr<Font>> handler) {
    queue<std::shared_ptr<Font>>(
        id, [](DefaultAssetLibrary& l, const std::string& i) { return l.getFont(i); }, std::move(handler));
}

void DefaultAssetLibrary::loadMusic(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    queue<std::shared_ptr<Sound>>(
        id, [](DefaultAssetLibrary& l, const std::string& i) { return l.getMusic(i); }, std::move(handler));
}

void DefaultAssetLibrary::loadSound(const std::string& id, Handler<std::shared_ptr<Sound>> handler) {
    queue<std::shared_ptr<Sound>>(
        id, [](DefaultAssetLibrary& l, const std::string& i) { return l.getSound(i); }, std::move(handler));
}

void DefaultAssetLibrary::loadText(const std::string& id, Handler<std::optional<std::string>> handler) {
    Handler<std::shared_ptr<ByteArray>> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<ByteArray> bytes) {
            handler(bytes ? std::optional<std::string>(bytes->toString()) : std::nullopt);
        };
    loadBytes(id, std::move(wrapper));
}

void DefaultAssetLibrary::_load(Loader loader, const std::string& id, AnyHandler handler) {
    // Results come back through a timer of the running application; without one they never would.
    if (!_pollTimer || !_pollTimer->running()) _pollTimer = platform::Timer::start(1, _poll);
    workerIncomingQueue.add({"WORK", std::move(loader), id, std::move(handler), {}, {}});
    ++loading;
}

DefaultAssetLibrary::WorkerMessage DefaultAssetLibrary::serve(WorkerMessage message) {
    // The loader travels back too, so that what it holds is released on the main thread.
    WorkerMessage result{"RESULT", std::move(message.loader), message.id, std::move(message.handler), {}, {}};
    // A loader that fails hands back no asset; the error is reported on the main thread.
    try {
        result.asset = result.loader(result.id);
    } catch (const std::exception& error) {
        result.error = error.what();
    } catch (...) {
        result.error = "unknown error";
    }
    return result;
}

void DefaultAssetLibrary::_doWork() {
    while (true) {
        std::optional<WorkerMessage> message = workerIncomingQueue.pop(true);
        if (message->head == "EXIT") return;
        if (message->head != "WORK") continue;
        workerResult.add(serve(std::move(*message)));
    }
}

void DefaultAssetLibrary::_poll() {
    if (loading > loaded) {
        if (!workerThread && !_loadOnMainThread) {
            try {
                static std::once_flag atExit;
                std::call_once(atExit, [] { std::atexit(stopWorkerAtExit); });
                workerThread = new std::thread(_doWork);
                g_workerOwner = getpid();
            } catch (const std::system_error& error) {
                // No thread to be had (out of threads, or of address space for a stack): the loads
                // are done here, one per poll so that frames keep coming between them.
                _loadOnMainThread = true;
                TRACE(std::string("Loading assets on the main thread: could not start a thread (") + error.what() +
                      ")");
            }
        }
        if (_loadOnMainThread) {
            std::optional<WorkerMessage> message;
            while ((message = workerIncomingQueue.pop(false)) && message->head != "WORK") {
            }
            if (message) workerResult.add(serve(std::move(*message)));
        }
        while (std::optional<WorkerMessage> message = workerResult.pop(false)) {
            if (message->head != "RESULT") break;
            ++loaded;
            if (!message->error.empty()) TRACE("Could not load asset \"" + message->id + "\": " + message->error);
            if (message->handler) message->handler(message->asset);
        }
    } else if (workerThread) {
        // Nothing is outstanding, so the worker is idle: it ends at once on "EXIT".
        workerIncomingQueue.add({"EXIT", nullptr, {}, nullptr, {}, {}});
        workerThread->join();
        delete workerThread;
        workerThread = nullptr;
        // The poll timer is restarted by the next load.
        if (_pollTimer) _pollTimer->stop();
    }
}

void DefaultAssetLibrary::stopWorker() {
    if (!workerThread) return;
    // Jump the queue so queued work is not run first; a load under way is finished.
    workerIncomingQueue.push({"EXIT", nullptr, {}, nullptr, {}, {}});
    workerThread->join();
    delete workerThread;
    workerThread = nullptr;
}

void DefaultAssetLibrary::resetStatics() {
    stopWorker();
    workerIncomingQueue.clear();
    workerResult.clear();
    if (_pollTimer) _pollTimer->stop();
    _pollTimer.reset();
    loaded = 0;
    loading = 0;
    _loadOnMainThread = false;
}

namespace {
platform::StaticReset::Registrar defaultAssetLibraryResetRegistration(platform::StaticReset::LOADERS,
                                                                      &::DefaultAssetLibrary::resetStatics);
}  // namespace
