/*
 * Keeps each thread's last lookup id and its first recorded cause in thread-local storage, and one
 * library problem behind a mutex shared by all threads; resetStatics clears both and is registered
 * with StaticReset under REGISTRIES.
 */
#include "platform/media/LoadFailure.hpp"

#include <mutex>

#include "platform/core/StaticReset.hpp"

namespace platform {

namespace {
struct Lookup {
    std::string id;
    std::optional<std::string> reason;
};
// Thread-local, so a lookup on one thread never overwrites or reads another thread's cause; record
// attaches to whatever id begin last set on the same thread.
thread_local Lookup lastLookup;

std::mutex libraryMutex;
std::optional<std::string> sharedProblem;
}  // namespace

void LoadFailure::begin(const std::string& id) {
    lastLookup.id = id;
    lastLookup.reason.reset();
}

void LoadFailure::record(const std::string& reason) {
    // Only the first cause since begin is kept; later calls for the same lookup change nothing.
    if (!lastLookup.reason) lastLookup.reason = reason;
}

std::optional<std::string> LoadFailure::reasonFor(const std::string& id) {
    // A cause is answered only for the id most recently begun on this thread; asking about an
    // earlier id gives none even if it failed.
    if (lastLookup.id != id) return std::nullopt;
    return lastLookup.reason;
}

void LoadFailure::setLibraryProblem(const std::optional<std::string>& problem) {
    std::lock_guard lock(libraryMutex);
    sharedProblem = problem;
}

std::optional<std::string> LoadFailure::libraryProblem() {
    std::lock_guard lock(libraryMutex);
    return sharedProblem;
}

void LoadFailure::resetStatics() {
    setLibraryProblem(std::nullopt);
    // Only the calling thread's lookup is cleared; other threads keep theirs.
    lastLookup = Lookup{};
}

}  // namespace platform

namespace {
platform::StaticReset::Registrar loadFailureResetRegistration(platform::StaticReset::REGISTRIES,
                                                              &platform::LoadFailure::resetStatics);
}  // namespace
