// LeakSanitizer reads its default options from this hook, so every test program uses the project's
// suppressions (one-time allocations inside system libraries) however ctest is started.
// The path is quoted: the options are split at spaces and colons, and a clone's path may hold either.
extern "C" const char* __lsan_default_options() { return "suppressions=\"" TESSALINES_LSAN_SUPPRESSIONS "\""; }
