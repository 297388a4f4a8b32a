#pragma once
// Why an asset lookup came back empty, kept so that an error raised over the missing asset can name
// the cause ("the image data is damaged (…)") and not only the asset; the loaders' trace lines say
// it too, but earlier and on the trace. Each thread keeps the cause of its own last lookup; the
// problem of a whole library (a manifest that could not be read) is shared by every thread.
// Static service class.
#include <optional>
#include <string>

namespace platform {

class LoadFailure {
public:
    LoadFailure() = delete;

    // A lookup of the asset id starts on this thread: what was recorded before is forgotten.
    static void begin(const std::string& id);
    // Why the lookup under way on this thread answers nothing (the first cause recorded stays).
    static void record(const std::string& reason);
    // Why the last lookup of this id on this thread answered nothing; none when it did not fail,
    // when no cause was recorded, or when another id was looked up since.
    static std::optional<std::string> reasonFor(const std::string& id);

    // What keeps a whole library from knowing its ids ("Could not load asset manifest (…)"), given
    // as the cause of a lookup of an id the library does not know; none once it is solved.
    static void setLibraryProblem(const std::optional<std::string>& problem);
    static std::optional<std::string> libraryProblem();

    static void resetStatics();
};

}  // namespace platform
