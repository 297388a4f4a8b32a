// Helper program of ManifestMemoryTest: reads the manifest file named on its command line with a
// library built beforehand (in the current directory, which should hold no manifest) and prints
// how many bytes the reading added to the process's peak resident memory. A fresh process, so no
// memory freed earlier by the test can hide what the reading takes.
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "app/DefaultAssetLibrary.hpp"
#include "platform/system/Trace.hpp"

namespace {
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MANIFEST\n", argv[0]);
        return 2;
    }
    platform::setTraceFunction([](std::string_view, std::string_view, int) {});
    auto library = std::make_shared<DefaultAssetLibrary>();
    // Start the high-water mark again from what the idle process holds now.
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    long before = peakKilobytes();
    library->loadManifestFile(argv[1]);
    std::printf("%lld\n", (peakKilobytes() - before) * 1024LL);
    return 0;
}
