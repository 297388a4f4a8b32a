#pragma once
// The program's only asset library, registered under "default" by Assets::initialize. Every known
// asset id resolves either to an embedded asset class (built anew from the program's resources on
// each request) or to a file path from the "manifest" file next to the executable (read again on
// each request); the library keeps nothing it hands out. With "-livereload" on the command line it
// polls the manifest every 2 s and reads it again when it changed. Asynchronous loads run the
// synchronous lookups on one worker thread and hand results to their handlers on the main thread.
//
// Threads: the lookups may run on the worker as well as the main thread; the id maps change only
// on the main thread (construction and live reload), under a lock the lookups share, so a reload
// and the worker never touch them at the same time.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/Deque.hpp"
#include "platform/core/Int.hpp"
#include "platform/media/AssetLibrary.hpp"
#include "platform/media/AssetType.hpp"

namespace platform {
class Timer;
}

class DefaultAssetLibrary : public platform::AssetLibrary, public std::enable_shared_from_this<DefaultAssetLibrary> {
public:
    // What constructing an embedded asset class yields.
    using Instance = std::variant<std::shared_ptr<platform::BitmapData>, std::shared_ptr<platform::Font>>;
    struct AssetClass {
        // The class's name as the program knows it ("__ASSET__…").
        std::string name;
        std::function<Instance()> create;
        // Registers the class with the platform's font registry; empty for image classes.
        std::function<void()> registerFont;
    };
    // A loader runs on the worker and answers the asset (empty for none); a handler gets it back on
    // the main thread.
    using Loader = std::function<std::any(const std::string& id)>;
    using AnyHandler = std::function<void(const std::any& asset)>;

    // A message between the main thread and the worker: "WORK" (loader, id, handler), "EXIT", or
    // "RESULT" (asset, handler, and the loader's error text when it failed).
    struct WorkerMessage {
        std::string head;
        Loader loader;
        std::string id;
        AnyHandler handler;
        std::any asset;
        std::string error;
    };

    // Registers the fonts and the embedded ids, reads the manifest and, with "-livereload" among
    // the process's arguments, starts watching it (which needs a running application).
    DefaultAssetLibrary();
    ~DefaultAssetLibrary() override;

    // The manifest's modification time in milliseconds as last seen by live reload.
    double lastModified = 0;
    // The live-reload poll; null without "-livereload".
    std::shared_ptr<platform::Timer> timer;

    bool exists(const std::string& id, std::optional<platform::AssetType> type) const override;
    // For an embedded id these build a new instance of its class; "Invalid Cast" (platform::Error)
    // when the class is not of the kind asked. For a manifest id they read the file again; for an
    // unknown id they pass no path to the platform's loaders, which answer their empty result.
    std::shared_ptr<platform::BitmapData> getBitmapData(const std::string& id) override;
    std::shared_ptr<platform::ByteArray> getBytes(const std::string& id) override;
    // An embedded font is registered with the font registry again first. A manifest font is a
    // description named after its path.
    std::shared_ptr<platform::Font> getFont(const std::string& id) override;
    std::shared_ptr<platform::Sound> getMusic(const std::string& id) override;
    // None for embedded and unknown ids.
    std::optional<std::string> getPath(const std::string& id) const override;
    // Flagged as music when the id's kind is MUSIC.
    std::shared_ptr<platform::Sound> getSound(const std::string& id) override;
    std::optional<std::string> getText(const std::string& id) override;
    bool isLocal(const std::string& id, std::optional<platform::AssetType> type) const override;
    // Known ids in id order, keeping those that exist with type when one is given.
    std::vector<std::string> list(std::optional<platform::AssetType> type) const override;

    // Queued for the worker; the handler (which may be empty) runs on the main thread later.
    void loadBitmapData(const std::string& id, Handler<std::shared_ptr<platform::BitmapData>> handler) override;
    void loadBytes(const std::string& id, Handler<std::shared_ptr<platform::ByteArray>> handler) override;
    void loadFont(const std::string& id, Handler<std::shared_ptr<platform::Font>> handler) override;
    void loadMusic(const std::string& id, Handler<std::shared_ptr<platform::Sound>> handler) override;
    void loadSound(const std::string& id, Handler<std::shared_ptr<platform::Sound>> handler) override;
    // The bytes as UTF-8 text, or none when there are none.
    void loadText(const std::string& id, Handler<std::optional<std::string>> handler) override;

    // Longest manifest read, far above any real one (a few hundred bytes an asset): a longer
    // file is refused with the warning before it is read, so a hostile one cannot take the
    // memory that reading it would need.
    static constexpr std::size_t maxManifestBytes = std::size_t{64} << 20;

    // Reads "manifest" from the current directory and registers its entries. Never throws: a
    // missing, oversized or bad file is reported in one trace line and keeps what was known before.
    virtual void loadManifest();
    // Reads the manifest file at path as loadManifest does; false when reading raised an error
    // (reported already).
    bool loadManifestFile(const std::string& path);
    // The same, for manifest bytes already read (null: the file could not be read).
    void loadManifestBytes(const std::shared_ptr<platform::ByteArray>& bytes);
    // Queues a load for the worker and returns at once.
    virtual void _load(Loader loader, const std::string& id, AnyHandler handler);

    // --- the loading worker (statics; main thread unless stated) ---------------------------------
    static inline platform::Int loaded = 0;
    static inline platform::Int loading = 0;
    static platform::Deque<WorkerMessage> workerIncomingQueue;
    static platform::Deque<WorkerMessage> workerResult;
    // Held by no static object, whose destruction by exit() would find it still joinable: an exit
    // handler stops and joins it instead.
    static std::thread* workerThread;
    // The worker thread's body.
    static void _doWork();
    // Starts the worker when loads are outstanding, delivers the results that are ready, and stops
    // the worker when none are outstanding. Runs from a platform timer while loads are queued. When
    // no thread can be started, it says so in one trace line and does one queued load itself per
    // call from then on.
    static void _poll();
    // Ends the worker thread and waits for it: a load under way is finished, queued ones stay
    // queued (a later poll starts a worker again). The program's end calls it, on every way out.
    static void stopWorker();
    // Stops the worker and forgets every queued load (the test harness calls it).
    static void resetStatics();

private:
    struct Lookup {
        // Classes are never removed or replaced once registered, so this stays valid.
        const AssetClass* embedded = nullptr;
        std::optional<std::string> path;
        std::optional<platform::AssetType> type;
    };
    Lookup lookup(const std::string& id) const;
    bool existsLocked(const std::string& id, std::optional<platform::AssetType> type) const;
    void registerEmbedded(const std::string& id, platform::AssetType type, AssetClass assetClass);
    void startLiveReload();
    void checkManifest();
    template <class T>
    void queue(const std::string& id, std::function<T(DefaultAssetLibrary&, const std::string&)> get,
               Handler<T> handler);

    mutable std::shared_mutex _mapsMutex;
    std::map<std::string, AssetClass> _className;
    std::map<std::string, std::string> _path;
    std::map<std::string, platform::AssetType> _type;
    std::string _manifestPath;

    // Runs one "WORK" message's loader and answers its "RESULT".
    static WorkerMessage serve(WorkerMessage message);

    static std::shared_ptr<platform::Timer> _pollTimer;
    // Set once a worker thread could not be started: loads are done by the poll itself.
    static inline bool _loadOnMainThread = false;
};
