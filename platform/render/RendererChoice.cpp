#include "platform/render/RendererChoice.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/cpu/CpuBackend.hpp"
#include "platform/render/sdl/SdlBackend.hpp"
#include "platform/system/ProcessGuard.hpp"

extern char** environ;

namespace platform {

namespace {

// Set in the probe's child process, to the value of SDL's video driver hint it may use.
constexpr std::string_view PROBE_VARIABLE = "TESSALINES_OPENGL_PROBE";
// Set beside it, to the pid of the process that asks: the child answers only while that process is
// its parent.
constexpr std::string_view PARENT_VARIABLE = "TESSALINES_OPENGL_PROBE_PARENT";
// The child's one line of answer starts with one of these.
constexpr std::string_view RENDERER_ANSWER = "renderer: ";
constexpr std::string_view NONE_ANSWER = "none: ";

std::string sdlReason(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Makes a hidden window and an OpenGL context to read the renderer string: the child's answer
// line, without its end. Runs in the probe's child only.
std::string askOpenGlHere() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(NONE_ANSWER) + sdlReason("no video");
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return std::string(NONE_ANSWER) + sdlReason("no OpenGL window");
    if (!SDL_GL_CreateContext(window)) return std::string(NONE_ANSWER) + sdlReason("no OpenGL context");
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (!name) return std::string(NONE_ANSWER) + "OpenGL names no renderer";
    std::string answer = std::string(RENDERER_ANSWER) + reinterpret_cast<const char*>(name);
    std::replace(answer.begin(), answer.end(), '\n', ' ');
    return answer;
}

// The child's whole life. A constructor of the first priority a program may use runs before main
// and before every static initialiser of the program (none has a priority), whatever the order of
// their files at the link: nothing of the program has started when it answers. It answers on
// standard output (a pipe to the parent) and ends without running exit handlers, which would talk
// to the driver it leaves behind.
[[gnu::constructor(101)]] void answerIfProbe() {
    const char* drivers = std::getenv(PROBE_VARIABLE.data());
    if (!drivers) return;
    // A driver may take seconds to answer, or hang: the child must not outlive the program that asks
    // (killed outright, it cannot end its child). The kernel sends the signal when the thread that
    // spawned the child ends, not the process: the program spawns it from its main thread, which
    // lives until the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the request above, which then never fires: the child, adopted
    // by then, answers nobody.
    const char* parent = std::getenv(PARENT_VARIABLE.data());
    if (!parent || std::to_string(getppid()) != parent) _exit(0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // It only reads a name from a hidden window. Left to its default, SDL's video would ask the
    // user's screensaver to stay off (through the session bus) for as long as the probe lives; the
    // override wins over SDL_VIDEO_ALLOW_SCREENSAVER in the environment too.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
    // The drivers the parent will open its window with, whatever the environment says.
    if (*drivers) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
    ProcessGuard::writeAll(STDOUT_FILENO, askOpenGlHere() + "\n");
    _exit(0);
}

OpenGlAnswer unanswered(std::string why) { return {OpenGlAnswer::Kind::Unanswered, std::move(why)}; }

std::string describeLimit(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

std::string describeEnd(const std::optional<int>& status) {
    if (!status) return "its end could not be seen";
    if (WIFEXITED(*status)) return "exit code " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status))
        return "killed by signal " + std::to_string(WTERMSIG(*status)) + ", " + strsignal(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

OpenGlAnswer parseAnswer(std::string_view line) {
    if (line.starts_with(RENDERER_ANSWER)) {
        line.remove_prefix(RENDERER_ANSWER.size());
        if (line.empty()) return unanswered("its probe gave an empty renderer name");
        return {OpenGlAnswer::Kind::Renderer, std::string(line)};
    }
    if (line.starts_with(NONE_ANSWER))
        return {OpenGlAnswer::Kind::NoOpenGl, std::string(line.substr(NONE_ANSWER.size()))};
    if (line.empty()) return unanswered("its probe gave an empty answer");
    constexpr std::size_t QUOTED = 80;
    return unanswered("its probe's answer was not understood: \"" + std::string(line.substr(0, QUOTED)) + "\"");
}

}  // namespace

bool isSoftwareOpenGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererChoice chooseRenderer(const char* env, bool headless, const std::function<OpenGlAnswer()>& askOpenGl) {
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
    const OpenGlAnswer gl = askOpenGl();
    switch (gl.kind) {
        case OpenGlAnswer::Kind::Unanswered:
            return {RendererKind::CPU, note + "OpenGL unknown: " + gl.detail};
        case OpenGlAnswer::Kind::NoOpenGl:
            return {RendererKind::CPU, note + "no OpenGL" + (gl.detail.empty() ? "" : " (" + gl.detail + ")")};
        case OpenGlAnswer::Kind::Renderer:
            if (isSoftwareOpenGl(gl.detail)) return {RendererKind::CPU, note + "software OpenGL (" + gl.detail + ")"};
            return {RendererKind::GPU, note + "OpenGL on " + gl.detail, true};
    }
    return {RendererKind::CPU, note + "OpenGL unknown"};
}

OpenGlAnswer probeOpenGlRenderer(const std::string& videoDrivers, std::chrono::milliseconds limit,
                                 const std::function<bool()>& abandon) {
    return probeOpenGlRendererWith("/proc/self/exe", {"tessalines-opengl-probe"}, videoDrivers, limit, abandon);
}

OpenGlAnswer probeOpenGlRendererWith(const std::string& program, const std::vector<std::string>& argv,
                                     const std::string& videoDrivers, std::chrono::milliseconds limit,
                                     const std::function<bool()>& abandon) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return unanswered(std::string("no pipe for its probe: ") + std::strerror(errno));
    // Everything is made before the spawn: the child gets this environment with the probe's
    // variables in place of any it had, the pipe as standard output, and standard error silenced (a
    // driver's complaints about its own start are not the program's).
    const std::string variablePrefix = std::string(PROBE_VARIABLE) + "=";
    const std::string parentPrefix = std::string(PARENT_VARIABLE) + "=";
    std::vector<std::string> settings;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view setting(*variable);
        if (!setting.starts_with(variablePrefix) && !setting.starts_with(parentPrefix)) settings.emplace_back(setting);
    }
    settings.push_back(variablePrefix + videoDrivers);
    settings.push_back(parentPrefix + std::to_string(getpid()));
    std::vector<char*> envp;
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (auto& argument : arguments) args.push_back(argument.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // No spawn attributes: the program's handlers do not exist in the child (exec sets their
    // signals back to the default), and signals the program ignores stay ignored there. Its
    // ignored SIGPIPE makes a parent that stopped reading an error of the child's one write.
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return unanswered(std::string("cannot start its probe: ") + std::strerror(spawned));
    }
    std::string answer;
    std::string failure;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (abandon()) {
            failure = "asking was abandoned as the program quits";
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            failure = "its probe gave no answer within " + describeLimit(limit);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) {
            failure = std::string("cannot wait for its probe's answer: ") + std::strerror(errno);
            break;
        }
        if (ready <= 0) continue;
        char buffer[256];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = std::string("cannot read its probe's answer: ") + std::strerror(errno);
            break;
        }
        if (got == 0) break;  // the child ended, or closed its end
        answer.append(buffer, static_cast<std::size_t>(got));
        if (answer.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    // A child that closed the pipe by ending keeps its own wait status through the kill.
    const std::optional<int> status = ProcessGuard::endChild(child);
    const auto end = answer.find('\n');
    if (end != std::string::npos) return parseAnswer(std::string_view(answer).substr(0, end));
    if (!failure.empty()) return unanswered(failure);
    return unanswered("its probe ended without " + std::string(answer.empty() ? "an" : "a whole") + " answer (" +
                      describeEnd(status) + ")");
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
