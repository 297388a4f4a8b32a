#include "platform/render/RendererChoice.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/sdl/SdlBackend.hpp"
#include "platform/system/ProcessGuard.hpp"

extern char** environ;

namespace platform {

namespace {

// Set in the probe's child process, to the value of SDL's video driver hint it may use.
constexpr const char* PROBE_VARIABLE = "TESSALINES_OPENGL_PROBE";

// Makes a hidden window and an OpenGL context to read the renderer string; nullopt when there is
// no OpenGL. Runs in the probe's child only.
std::optional<std::string> askOpenGlHere() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
    std::optional<std::string> result;
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GL_CreateContext(window)) {
            using GetString = const unsigned char* (*)(unsigned int);
            constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
            if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                if (const unsigned char* name = getString(GL_RENDERER_NAME))
                    result = reinterpret_cast<const char*>(name);
        }
    }
    return result;
}

// The child's whole life, before main and anything of the program starts: it answers on standard
// output (a pipe to the parent) and ends without running exit handlers, which would talk to the
// driver it leaves behind.
bool answerIfProbe() {
    const char* drivers = std::getenv(PROBE_VARIABLE);
    if (!drivers) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (*drivers) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    if (auto name = askOpenGlHere()) ProcessGuard::writeAll(STDOUT_FILENO, *name + "\n");
    _exit(0);
}

[[maybe_unused]] const bool g_isProbe = answerIfProbe();

}  // namespace

bool isSoftwareOpenGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice chooseRenderer(const char* env, bool headless,
                              const std::function<std::optional<std::string>()>& askOpenGl) {
    std::string note;
    if (env && *env) {
        const std::string_view value(env);
        const auto named = std::find_if(RENDERER_KINDS.begin(), RENDERER_KINDS.end(),
                                        [&](const RendererKindInfo& row) { return value == row.name; });
        // Headless, there is no window to draw in but the compositor's own frame.
        if (named != RENDERER_KINDS.end() && (named->kind == RendererKind::CPU || !headless))
            return {named->kind, "TESSALINES_RENDERER=" + std::string(value)};
        if (named == RENDERER_KINDS.end()) {
            std::string names;
            for (std::size_t i = 0; i < RENDERER_KINDS.size(); ++i)
                names += std::string(i == 0                          ? ""
                                     : i + 1 < RENDERER_KINDS.size() ? ", "
                                                                     : " or ") +
                         RENDERER_KINDS[i].name;
            note = "unknown TESSALINES_RENDERER \"" + std::string(value) + "\" (use " + names + "); ";
        }
    }
    if (headless) return {RendererKind::CPU, note + "headless"};
    const std::optional<std::string> gl = askOpenGl();
    if (!gl) return {RendererKind::CPU, note + "no OpenGL"};
    if (isSoftwareOpenGl(*gl)) return {RendererKind::CPU, note + "software OpenGL (" + *gl + ")"};
    return {RendererKind::GPU, note + "OpenGL on " + *gl, true};
}

std::optional<std::string> probeOpenGlRenderer(const std::string& videoDrivers, std::chrono::milliseconds limit,
                                               const std::function<bool()>& abandon) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    // Everything is made before the spawn: the child gets this environment plus the probe's
    // variable, the pipe as standard output, and standard error silenced (a driver's complaints
    // about its own start are not the program's).
    std::vector<std::string> settings;
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, PROBE_VARIABLE, std::strlen(PROBE_VARIABLE)) != 0) settings.emplace_back(*variable);
    settings.push_back(std::string(PROBE_VARIABLE) + "=" + videoDrivers);
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    char name[] = "tessalines-opengl-probe";
    char* argv[] = {name, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Signals the program ignores stay ignored in the child; its own handlers do not exist there.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string answer;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!complete && !abandon()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the child ended without a whole answer
        answer.append(buffer, static_cast<std::size_t>(got));
        complete = answer.find('\n') != std::string::npos;
    }
    close(fds[0]);
    ProcessGuard::endChild(child);
    if (!complete) return std::nullopt;
    answer.resize(answer.find('\n'));
    if (answer.empty()) return std::nullopt;
    return answer;
}

std::unique_ptr<RenderBackend> makeBackend(RendererKind kind, SDL_Window* window, SDL_Renderer* renderer) {
    switch (kind) {
        case RendererKind::CPU:
            return std::make_unique<CpuBackend>(window);
        case RendererKind::GPU:
            if (!renderer) return nullptr;
            return std::make_unique<SdlBackend>(renderer);
        case RendererKind::COUNT:  // not a kind
            break;
    }
    return nullptr;
}

}  // namespace platform
