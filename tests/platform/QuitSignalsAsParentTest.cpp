// The launcher that every ctest entry starts through (tests/programs/QuitSignalsAsParent.c), and the
// suite's entries themselves, tried in the platform's program, the quickest to start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/Commands.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"

namespace {

struct NamedSignal {
    int number;
    const char* name;
};
// The three the launcher passes on, two it leaves alone, and three more that it takes for itself
// with --own-group, which its command must start with as the launcher was given them.
constexpr NamedSignal SIGNALS_LOOKED_AT[] = {{SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
                                             {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}, {SIGTSTP, "SIGTSTP"},
                                             {SIGCHLD, "SIGCHLD"}, {SIGUSR1, "SIGUSR1"}};

// The signals of SIGNALS_LOOKED_AT in a mask, "none" for none.
std::string named(unsigned long long mask) {
    std::string names;
    for (const NamedSignal& signal : SIGNALS_LOOKED_AT)
        if (harness::inMask(mask, signal.number)) names += (names.empty() ? "" : " ") + std::string(signal.name);
    return names.empty() ? "none" : names;
}

// A mask of a status file's text: field is "SigIgn" or "SigBlk".
unsigned long long maskIn(const std::string& status, const std::string& field) {
    const auto at = status.find("\n" + field + ":");
    return at == std::string::npos ? ~0ULL : std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
}

unsigned long long maskOf(std::initializer_list<int> numbers) {
    unsigned long long mask = 0;
    for (int number : numbers) mask |= 1ULL << (number - 1);
    return mask;
}

}  // namespace

TEST(QuitSignalsAsParent, TheCommandIgnoresTheQuitSignalsItsParentIgnoresAndNoOthers) {
    // Under ctest the launcher starts with every signal at its default and none blocked. This test
    // program plays its parent: it may ignore more than it started with, never less (the suite may
    // run under nohup, and a hang-up of its group would end it), so what the command must ignore is
    // read from it. What the parent ignores beside the three quit signals is not passed on (the test
    // program runs as ctest starts it), and what the launcher was started with ignored stays so: it
    // only adds. A command that starts others through the launcher keeps the signals it takes
    // blocked too, and a launcher it starts unblocks them.
    const std::string launcher = TESSALINES_QUIT_SIGNALS_AS_PARENT;
    const std::vector<std::string> status = {"cat", "/proc/self/status"};
    struct Case {
        const char* what;
        std::vector<int> parentIgnores;
        std::vector<int> launcherStartsIgnoring;
        std::vector<std::string> arguments;
        bool blocked;  // whether the command blocks what it ignores of the three
    };
    const Case cases[] = {
        {"a parent that ignores nothing more", {}, {}, status, false},
        {"a parent under nohup", {SIGHUP}, {}, status, false},
        {"a parent that ignores every quit signal, SIGQUIT and SIGPIPE",
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE},
         {},
         status,
         false},
        {"a launcher started with SIGTERM ignored", {SIGHUP}, {SIGTERM}, status, false},
        {"a command that starts others through it",
         {SIGHUP},
         {},
         {"--starts-others", "cat", "/proc/self/status"},
         true},
        {"a launcher such a command starts",
         {SIGHUP},
         {},
         {"--starts-others", "sh", "-c", "exec \"$0\" cat /proc/self/status", launcher},
         false},
        {"a command in a group of its own, under nohup",
         {SIGHUP},
         {},
         {"--own-group", "cat", "/proc/self/status"},
         false},
        // A launcher that ignored SIGCHLD would never see its command end.
        {"a command in a group of its own, the launcher started with SIGCHLD ignored",
         {},
         {SIGCHLD},
         {"--own-group", "cat", "/proc/self/status"},
         false},
    };
    const unsigned long long quitSignals = maskOf({SIGINT, SIGTERM, SIGHUP});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        harness::IgnoredSignals ignored(test.parentIgnores);
        unsigned long long expected = harness::signalMask(getpid(), "SigIgn") & quitSignals;
        for (int number : test.launcherStartsIgnoring) expected |= maskOf({number});
        harness::ProgramOptions options;
        options.executable = launcher;
        options.arguments = test.arguments;
        options.ignoredSignals = test.launcherStartsIgnoring;
        options.output = harness::ProgramOptions::Output::Captured;
        harness::ProgramProcess command(options);
        ASSERT_TRUE(command.started());
        const std::optional<int> status = command.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << command.errorOutput();
        const std::string output = command.output();
        EXPECT_EQ(named(maskIn(output, "SigIgn")), named(expected)) << "ignored";
        EXPECT_EQ(named(maskIn(output, "SigBlk")), named(test.blocked ? expected & quitSignals : 0)) << "blocked";
    }
}

TEST(QuitSignalsAsParent, TheChecksCmakeKeepsTheSignalMaskOfWhatItStarts) {
    // A check script that starts programs of its own is run with --starts-others: the quit signals
    // it ignores stay blocked, so that none reaches the programs it starts before they ignore it
    // too, while execute_process keeps the mask it was given (which CMake does: docs/TESTING.md,
    // "Quit signals"). A script started so runs the program directly and through the launcher, as
    // the checks do.
    const std::string launcher = TESSALINES_QUIT_SIGNALS_AS_PARENT;
    harness::ScopedDirectory folder;
    folder.write("report.cmake",
                 "execute_process(COMMAND cat /proc/self/status OUTPUT_VARIABLE direct)\n"
                 "execute_process(COMMAND \"${LAUNCHER}\" cat /proc/self/status OUTPUT_VARIABLE launched)\n"
                 "message(\"direct:\\n${direct}launched:\\n${launched}\")\n");
    // SIGINT too, as a background job of a shell without job control ignores it: cmake catches it
    // itself, so the launcher it starts finds it blocked from --starts-others and not ignored.
    harness::IgnoredSignals nohup({SIGHUP, SIGINT});
    harness::ProgramOptions options;
    options.executable = launcher;
    options.arguments = {"--starts-others", TESSALINES_CMAKE, "-DLAUNCHER=" + launcher, "-P",
                         (folder.path() / "report.cmake").string()};
    options.ignoredSignals = {SIGHUP, SIGINT};
    options.output = harness::ProgramOptions::Output::Captured;
    harness::ProgramProcess cmake(options);
    ASSERT_TRUE(cmake.started());
    const std::optional<int> status = cmake.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    ASSERT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << cmake.errorOutput();
    // message() writes on standard error.
    const std::string report = cmake.errorOutput();
    const auto launched = report.find("launched:\n");
    ASSERT_NE(launched, std::string::npos) << report;
    const std::string direct = report.substr(0, launched), throughLauncher = report.substr(launched);
    if (!harness::inMask(maskIn(direct, "SigBlk"), SIGHUP))
        GTEST_SKIP() << TESSALINES_CMAKE << " empties the signal mask of the programs execute_process starts, "
                     << "so --starts-others keeps nothing from them (docs/TESTING.md, \"Quit signals\")";
    EXPECT_TRUE(harness::inMask(maskIn(throughLauncher, "SigIgn"), SIGHUP))
        << "ignored by what it starts through the launcher: " << named(maskIn(throughLauncher, "SigIgn"));
    EXPECT_EQ(named(maskIn(throughLauncher, "SigBlk")), "none") << "blocked in what it starts through the launcher";
}

TEST(QuitSignalsAsParent, ACommandItCannotRunEndsItWithTheShellsStatusAndItsName) {
    harness::ProgramOptions options;
    options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
    options.arguments = {"/nonexistent/program", "argument"};
    harness::ProgramProcess command(options);
    ASSERT_TRUE(command.started());
    const std::optional<int> status = command.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 127");
    EXPECT_EQ(command.errorOutput(),
              "quit_signals_as_parent: cannot run /nonexistent/program: No such file or directory\n");
}

namespace {

// What the --own-group tests run in place of ninja: like ninja, the command takes each quit signal
// whatever it was started ignoring (env puts them back to their defaults), and it runs a program in
// turn, sleep, which stays in the command's process group.
const std::vector<std::string> OWN_GROUP_COMMAND = {
    "--own-group", "env", "--default-signal=INT,TERM,HUP", "sh", "-c", "sleep 3000; :",
};

// The state of a process as /proc shows it ('S' sleeping, 'T' stopped, 'Z' ended...); '?' once it is
// gone.
char stateOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const auto name = stat.rfind(") ");
    return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

// Whether the condition holds within harness::PATIENCE, looked at every millisecond.
bool soon(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + harness::PATIENCE;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct OwnGroup {
    pid_t command = -1;  // the launcher's child, which leads the command's group
    pid_t sleep = -1;    // what the command started
};

// Kills what is left of the command's group when a test fails before the group has ended: the
// launcher, killed, leaves it to the command, which does not end its sleep. Its number names no
// other group while one of its processes is left.
struct GroupEnd {
    std::optional<OwnGroup>& group;
    ~GroupEnd() {
        if (group) kill(-group->command, SIGKILL);
    }
};

// The command of OWN_GROUP_COMMAND that the launcher runs and its sleep, once both run: none when
// they do not within harness::PATIENCE.
std::optional<OwnGroup> runningOwnGroup(pid_t launcher) {
    OwnGroup found;
    const bool running = soon([&] {
        const std::vector<pid_t> commands = harness::childrenOf(launcher);
        if (commands.size() != 1) return false;
        for (pid_t below : harness::childrenOf(commands.front())) {
            std::ifstream name("/proc/" + std::to_string(below) + "/comm");
            std::string comm;
            if (std::getline(name, comm) && comm == "sleep") {
                found = {commands.front(), below};
                return true;
            }
        }
        return false;
    });
    if (!running) return std::nullopt;
    return found;
}

}  // namespace

TEST(QuitSignalsAsParent, TheCommandEndsWhenTheThreadThatStartedItEnds) {
    // ctest ends by a SIGINT or a SIGTERM of its own without a word to its entries: each gets
    // SIGTERM when the thread that started its launcher ends (the kernel's parent-death signal; the
    // launcher's request replaces the harness's SIGKILL, so the signal tells which one came). A
    // cmake script that starts others would, on SIGTERM, wait for the program it runs to end first,
    // and that program is tied to the script, not to ctest: the script gets SIGKILL, as does a
    // command that ignores SIGTERM.
    struct Case {
        const char* what;
        std::vector<int> parentIgnores;
        std::vector<std::string> arguments;
        int endsBy;
    };
    const Case cases[] = {
        {"a command", {}, {"sleep", "3000"}, SIGTERM},
        {"a command that starts others", {}, {"--starts-others", "sleep", "3000"}, SIGKILL},
        {"a command whose parent ignores SIGTERM", {SIGTERM}, {"sleep", "3000"}, SIGKILL},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        harness::IgnoredSignals ignored(test.parentIgnores);
        std::optional<harness::ProgramProcess> command;
        // The thread ends once the launcher has run the command, its request made.
        std::thread([&] {
            harness::ProgramOptions options;
            options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
            options.arguments = test.arguments;
            options.ignoredSignals = test.parentIgnores;
            command.emplace(options);
            soon([&] {
                std::ifstream name("/proc/" + std::to_string(command->pid()) + "/comm");
                std::string comm;
                return !command->started() || (std::getline(name, comm) && comm == "sleep");
            });
        }).join();
        ASSERT_TRUE(command->started());
        const std::optional<int> status = command->waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running after its starter ended";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "killed by signal " + std::to_string(test.endsBy));
    }
}

TEST(QuitSignalsAsParent, OwnGroupPassesTheQuitSignalsOnToTheCommandsGroupAndEndsAsTheCommandEnds) {
    // With --own-group the command runs in a process group of its own, which no signal to the
    // launcher's group reaches: the launcher passes each quit signal it does not ignore on to that
    // group, as a terminal sends it, and ends by the signal that ended the command. One it ignores
    // (SIGHUP under nohup) reaches none of the command's group, which takes it whatever it ignores.
    struct Sent {
        int number;
        bool toTheGroup;  // to the launcher's process group, as a terminal sends it; else to it alone
    };
    struct Case {
        const char* what;
        std::vector<int> parentIgnores;
        std::vector<Sent> sent;  // in this order
        int endsBy;
    };
    const Case cases[] = {
        {"a Ctrl-C", {}, {{SIGINT, true}}, SIGINT},
        {"a SIGTERM of the launcher alone", {}, {{SIGTERM, false}}, SIGTERM},
        {"a hang-up", {}, {{SIGHUP, true}}, SIGHUP},
        // Sent together, the hang-up would be taken first: the lower number of the two.
        {"a hang-up under nohup, then a SIGTERM", {SIGHUP}, {{SIGHUP, true}, {SIGTERM, false}}, SIGTERM},
    };
    // This test program plays the launcher's parent, and may have been started ignoring one of the
    // three (a hang-up under nohup, a Ctrl-C in a background job of a shell without job control):
    // it ignores no less, so a case whose ending signal it ignores cannot be tried here.
    const unsigned long long ignoredHere = harness::signalMask(getpid(), "SigIgn");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        if (harness::inMask(ignoredHere, test.endsBy)) {
            std::printf("[   NOTE   ] \"%s\" not tried: this test program was started ignoring signal %d\n", test.what,
                        test.endsBy);
            continue;
        }
        harness::IgnoredSignals ignored(test.parentIgnores);
        harness::ProgramOptions options;
        options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
        options.arguments = OWN_GROUP_COMMAND;
        options.ignoredSignals = test.parentIgnores;
        harness::ProgramProcess launcher(options);
        ASSERT_TRUE(launcher.started());
        std::optional<OwnGroup> group = runningOwnGroup(launcher.pid());
        const GroupEnd end{group};
        ASSERT_TRUE(group) << "the command did not start its sleep: " << launcher.errorOutput();
        EXPECT_EQ(getpgid(group->command), group->command) << "the command leads no group of its own";
        EXPECT_EQ(getpgid(group->sleep), group->command);
        for (const Sent& sent : test.sent) kill(sent.toTheGroup ? -launcher.pid() : launcher.pid(), sent.number);
        const std::optional<int> status = launcher.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "the launcher is still running";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "killed by signal " + std::to_string(test.endsBy));
        EXPECT_TRUE(harness::endsWithin(group->sleep, harness::PATIENCE)) << "what the command started runs on";
    }
}

TEST(QuitSignalsAsParent, OwnGroupEndsTheCommandWhenItsStarterOrTheLauncherItselfEnds) {
    // A check's cmake that is killed (by ctest's time limit, or at ctest's own end) says nothing to
    // the programs it runs: the launcher ends the command's group with SIGTERM, which ninja takes to
    // stop its compilers, when the thread that started it ends. Its request replaces the harness's
    // SIGKILL, so the launcher's status tells which one came. Killed itself, the launcher can do
    // nothing: the command gets SIGTERM from the kernel, and what the command started is left to
    // it, as ninja ends its compilers.
    struct Case {
        const char* what;
        bool starterEnds;          // else the launcher is killed
        const char* launcherEnds;  // its wait status
        const char* commandEnds;   // the command's, when the test adopts it; none when the launcher reaps it
        bool itsSleepEnds;
    };
    const Case cases[] = {
        {"its starter's thread ends", true, "killed by signal 15", nullptr, true},
        {"the launcher is killed", false, "killed by signal 9", "killed by signal 15", false},
    };
    harness::AdoptOrphans adopt;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::optional<harness::ProgramProcess> launcher;
        std::optional<OwnGroup> group;
        const GroupEnd end{group};
        const auto start = [&] {
            harness::ProgramOptions options;
            options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
            options.arguments = OWN_GROUP_COMMAND;
            launcher.emplace(options);
            if (launcher->started()) group = runningOwnGroup(launcher->pid());
        };
        // The thread ends once the launcher runs the command, its request made.
        if (test.starterEnds)
            std::thread(start).join();
        else
            start();
        ASSERT_TRUE(launcher->started());
        ASSERT_TRUE(group) << "the command did not start its sleep: " << launcher->errorOutput();
        if (!test.starterEnds) launcher->signal(SIGKILL);
        const std::optional<int> status = launcher->waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "the launcher is still running";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), test.launcherEnds);
        int commandStatus = 0;
        EXPECT_TRUE(harness::endsWithin(group->command, harness::PATIENCE, &commandStatus)) << "the command runs on";
        if (test.commandEnds) {
            EXPECT_EQ(harness::ProgramProcess::describe(commandStatus), test.commandEnds);
        }
        if (test.itsSleepEnds) {
            EXPECT_TRUE(harness::endsWithin(group->sleep, harness::PATIENCE)) << "what the command started runs on";
        } else {
            harness::endAll({group->sleep});  // adopted here once the command ended
        }
    }
}

TEST(QuitSignalsAsParent, OwnGroupStopsTheCommandsGroupWithItselfAndResumesIt) {
    // A terminal's Ctrl-Z stops its foreground group, the launcher's, and `fg` or `bg` sends that
    // group SIGCONT: the command's group, which neither reaches, stops and goes on with the launcher.
    harness::ProgramOptions options;
    options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
    options.arguments = OWN_GROUP_COMMAND;
    harness::ProgramProcess launcher(options);
    ASSERT_TRUE(launcher.started());
    std::optional<OwnGroup> group = runningOwnGroup(launcher.pid());
    const GroupEnd end{group};
    ASSERT_TRUE(group) << "the command did not start its sleep: " << launcher.errorOutput();
    const std::vector<std::pair<const char*, pid_t>> processes = {
        {"the launcher", launcher.pid()}, {"the command", group->command}, {"its sleep", group->sleep}};

    kill(-launcher.pid(), SIGTSTP);
    for (const auto& [name, pid] : processes)
        EXPECT_TRUE(soon([&] { return stateOf(pid) == 'T'; })) << name << " ran on";
    kill(-launcher.pid(), SIGCONT);
    for (const auto& [name, pid] : processes)
        EXPECT_TRUE(soon([&] { return stateOf(pid) != 'T'; })) << name << " stayed stopped";

    launcher.signal(SIGTERM);
    const std::optional<int> status = launcher.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "the launcher is still running";
    EXPECT_EQ(harness::ProgramProcess::describe(*status), "killed by signal " + std::to_string(SIGTERM));
}

namespace {

// Just enough of JSON for ctest's --show-only=json-v1: a value is a string, a list, an object or a
// word (a number, true, false, null), and anything else fails the read.
struct Json {
    std::string text;                    // a string's or a word's
    std::vector<Json> items;             // a list's
    std::map<std::string, Json> fields;  // an object's
    bool isList = false;
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : _text(text) {}

    std::optional<Json> read() {
        std::optional<Json> value = readValue();
        skipSpace();
        if (_at != _text.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (_at < _text.size() && std::isspace(static_cast<unsigned char>(_text[_at]))) ++_at;
    }
    bool take(char c) {
        skipSpace();
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }
    std::optional<std::string> readString() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (_at < _text.size() && _text[_at] != '"') {
            char c = _text[_at++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (_at >= _text.size()) return std::nullopt;
            c = _text[_at++];
            // ctest writes every letter past ASCII as \uXXXX: a clone's path may hold "é".
            static constexpr std::string_view named = "bfnrt", meant = "\b\f\n\r\t";
            if (c == 'u') {
                if (!readCodePoint(out)) return std::nullopt;
            } else if (const size_t at = named.find(c); at != std::string_view::npos) {
                out += meant[at];
            } else {
                out += c;  // '"', '\\' and '/' stand for themselves
            }
        }
        if (!take('"')) return std::nullopt;
        return out;
    }
    // The four hexadecimal digits after "\u", and a low surrogate's after a high one's, as UTF-8.
    bool readCodePoint(std::string& out) {
        auto hex = [&](unsigned& unit) {
            if (_at + 4 > _text.size()) return false;
            const std::string digits = _text.substr(_at, 4);
            if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
            unit = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
            _at += 4;
            return true;
        };
        unsigned point = 0;
        if (!hex(point)) return false;
        if (point >= 0xD800 && point < 0xDC00) {
            unsigned low = 0;
            if (_text.compare(_at, 2, "\\u") != 0) return false;
            _at += 2;
            if (!hex(low) || low < 0xDC00 || low >= 0xE000) return false;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        }
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
        return true;
    }
    std::optional<Json> readValue() {
        skipSpace();
        Json value;
        if (_at >= _text.size()) return std::nullopt;
        if (_text[_at] == '"') {
            std::optional<std::string> text = readString();
            if (!text) return std::nullopt;
            value.text = *text;
        } else if (take('[')) {
            value.isList = true;
            if (take(']')) return value;
            do {
                std::optional<Json> item = readValue();
                if (!item) return std::nullopt;
                value.items.push_back(std::move(*item));
            } while (take(','));
            if (!take(']')) return std::nullopt;
        } else if (take('{')) {
            if (take('}')) return value;
            do {
                std::optional<std::string> name = readString();
                if (!name || !take(':')) return std::nullopt;
                std::optional<Json> field = readValue();
                if (!field) return std::nullopt;
                value.fields[*name] = std::move(*field);
            } while (take(','));
            if (!take('}')) return std::nullopt;
        } else {
            while (_at < _text.size() && (std::isalnum(static_cast<unsigned char>(_text[_at])) || _text[_at] == '-' ||
                                          _text[_at] == '.' || _text[_at] == '+'))
                value.text += _text[_at++];
            if (value.text.empty()) return std::nullopt;
        }
        return value;
    }

    const std::string& _text;
    std::size_t _at = 0;
};

// An entry of the tree's ctest list; no command where ctest cannot find the entry's program.
struct Entry {
    std::string name;
    std::optional<std::vector<std::string>> command;
    std::map<std::string, std::vector<std::string>> properties;  // a single value is a list of one
};

// The ctest entries of the tree the suite is built in, from ctest's own listing. ctest writes its
// log in the tree it reads, even to list it, where a ctest running the suite writes its own: it is
// given a copy of the tree's test lists instead, which name the same commands by their full paths.
// The lists are found as ctest finds them, each naming the folders of the next (subdirs), and not
// by a walk of the tree, where the entries that run meanwhile make and remove folders.
void listEntries(std::vector<Entry>& entries) {
    harness::ScopedDirectory copy;
    const std::filesystem::path tree = TESSALINES_BINARY_DIR;
    std::vector<std::filesystem::path> folders = {"."};
    while (!folders.empty()) {
        const std::filesystem::path folder = folders.back();
        folders.pop_back();
        std::ifstream list(tree / folder / "CTestTestfile.cmake");
        if (!list) continue;
        std::filesystem::create_directories(copy.path() / folder);
        std::ofstream to(copy.path() / folder / "CTestTestfile.cmake");
        for (std::string line; std::getline(list, line);) {
            to << line << '\n';
            constexpr std::string_view SUBDIRS = "subdirs(\"";
            if (line.rfind(SUBDIRS, 0) != 0 || line.size() <= SUBDIRS.size() + 2) continue;
            // CMake names them relative to the list's folder; anything else would lead the copy out of its own.
            const std::filesystem::path below = line.substr(SUBDIRS.size(), line.size() - SUBDIRS.size() - 2);
            ASSERT_TRUE(below.is_relative() && below.lexically_normal().string().rfind("..", 0) != 0) << line;
            folders.push_back(folder / below);
        }
    }
    harness::ProgramOptions options;
    options.executable = TESSALINES_CTEST;
    options.arguments = {"--test-dir", copy.path().string(), "--show-only=json-v1"};
    options.output = harness::ProgramOptions::Output::Captured;
    harness::ProgramProcess ctest(options);
    ASSERT_TRUE(ctest.started());
    const std::optional<int> status = ctest.waitFor(harness::PATIENCE);
    ASSERT_TRUE(status) << "still running";
    ASSERT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << ctest.errorOutput();
    const std::string listing = ctest.output();
    const std::optional<Json> json = JsonReader(listing).read();
    ASSERT_TRUE(json) << "not JSON:\n" << listing;
    const auto tests = json->fields.find("tests");
    ASSERT_TRUE(tests != json->fields.end() && tests->second.isList) << listing;
    for (const Json& test : tests->second.items) {
        const auto name = test.fields.find("name");
        ASSERT_TRUE(name != test.fields.end()) << listing;
        Entry entry{name->second.text, std::nullopt, {}};
        if (const auto command = test.fields.find("command"); command != test.fields.end()) {
            entry.command.emplace();
            for (const Json& word : command->second.items) entry.command->push_back(word.text);
        }
        if (const auto properties = test.fields.find("properties"); properties != test.fields.end()) {
            for (const Json& property : properties->second.items) {
                const auto named = property.fields.find("name");
                const auto value = property.fields.find("value");
                if (named == property.fields.end() || value == property.fields.end()) continue;
                std::vector<std::string>& values = entry.properties[named->second.text];
                if (!value->second.isList) values.push_back(value->second.text);
                for (const Json& item : value->second.items) values.push_back(item.text);
            }
        }
        entries.push_back(std::move(entry));
    }
}

}  // namespace

TEST(QuitSignalsAsParent, EveryCtestEntryStartsThroughIt) {
    std::vector<Entry> entries;
    ASSERT_NO_FATAL_FAILURE(listEntries(entries));
    std::vector<std::string> names, otherwise;
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
        if (!entry.command)
            otherwise.push_back(entry.name + " (no command: its program is missing)");
        else if (entry.command->size() < 2 || entry.command->front() != TESSALINES_QUIT_SIGNALS_AS_PARENT)
            otherwise.push_back(entry.name + " (" + entry.command->front() + ")");
    }
    // This entry is among them: the listing is the suite's.
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_tests.0"), names.end()) << testing::PrintToString(names);
    EXPECT_EQ(otherwise, std::vector<std::string>{})
        << "entries that do not start through " << TESSALINES_QUIT_SIGNALS_AS_PARENT
        << " (add them with tessalines_add_test)";
}

namespace {

// A golden-diff/ entry's command, run on a folder of the test's own, never on the tree's, where the
// suite's running entries may be keeping pictures: each path of the tree that starts with
// golden-diff (the folder, and what an entry keeps beside it) is taken in folder instead. The
// command may name no other path of the tree but the launcher's.
harness::ProgramOptions goldenDiffCommand(const Entry& entry, const std::filesystem::path& folder) {
    const std::string tree = std::string(TESSALINES_BINARY_DIR) + "/";
    const std::string ours = tree + "golden-diff";
    harness::ProgramOptions options;
    options.executable = entry.command->front();
    for (std::size_t i = 1; i < entry.command->size(); ++i) {
        std::string argument = (*entry.command)[i];
        for (std::size_t at = 0; (at = argument.find(ours, at)) != std::string::npos;) {
            argument.replace(at, ours.size(), (folder / "golden-diff").string());
            at += (folder / "golden-diff").string().size();
        }
        if (argument.find(tree) != std::string::npos &&
            argument.find(TESSALINES_QUIT_SIGNALS_AS_PARENT) == std::string::npos)
            ADD_FAILURE() << entry.name
                          << " names a path of the tree that the test cannot take elsewhere: " << argument;
        options.arguments.push_back(argument);
    }
    // rm's words for the cause, which the check below reads.
    options.set = {{"LC_ALL", "C"}};
    return options;
}

// The command run to its end: its wait status as text, and what it wrote on standard error.
std::pair<std::string, std::string> runGoldenDiffStep(const harness::ProgramOptions& options) {
    harness::ProgramProcess command(options);
    if (!command.started()) return {"not started", command.errorOutput()};
    const std::optional<int> status = command.waitFor(harness::PATIENCE);
    return {status ? harness::ProgramProcess::describe(*status) : "still running", command.errorOutput()};
}

}  // namespace

TEST(CtestEntries, GoldenDiffIsEmptiedBeforeAnyOtherEntryRuns) {
    // golden-diff/ must hold the pictures of the run that left them alone: one entry moves it aside
    // and every other one waits for it, under ctest -R too. An earlier run's pictures that cannot be
    // removed must hold up no entry, yet not go unseen: the emptying passes, and an entry that ctest
    // runs after all the others fails, naming what is left and the cause in one line, every time it
    // runs while they are there.
    std::vector<Entry> entries;
    ASSERT_NO_FATAL_FAILURE(listEntries(entries));
    const auto has = [](const Entry& entry, const char* property, const char* value) {
        const auto found = entry.properties.find(property);
        return found != entry.properties.end() &&
               std::find(found->second.begin(), found->second.end(), value) != found->second.end();
    };
    std::vector<const Entry*> setting, reporting;
    std::vector<std::string> waitingForNone;
    for (const Entry& entry : entries) {
        if (has(entry, "FIXTURES_SETUP", "golden_diff"))
            setting.push_back(&entry);
        else if (has(entry, "FIXTURES_CLEANUP", "golden_diff"))
            reporting.push_back(&entry);
        else if (!has(entry, "FIXTURES_REQUIRED", "golden_diff"))
            waitingForNone.push_back(entry.name);
    }
    EXPECT_EQ(waitingForNone, std::vector<std::string>{}) << "entries that do not wait for golden-diff/ to be emptied";
    ASSERT_EQ(setting.size(), 1u) << "entries that empty golden-diff/";
    ASSERT_EQ(reporting.size(), 1u) << "entries that report a golden-diff/ that could not be emptied";
    const Entry& emptying = *setting.front();
    const Entry& report = *reporting.front();
    ASSERT_TRUE(emptying.command && report.command);
    const std::string tree = std::string(TESSALINES_BINARY_DIR) + "/golden-diff";
    const auto names = [&](const Entry& entry) {
        return std::any_of(entry.command->begin(), entry.command->end(), [&](const std::string& argument) {
            return argument == tree || argument.find("=" + tree) != std::string::npos;
        });
    };
    ASSERT_TRUE(names(emptying)) << emptying.name << " does not name " << tree;
    ASSERT_TRUE(names(report)) << report.name << " does not name " << tree;

    // What cannot be removed is a folder its user may not write in. Root may write anywhere (CI runs
    // as root): there the steps run without root's override of permissions (CAP_DAC_OVERRIDE, and
    // CAP_FOWNER, which would let it change them), as the pictures' owner that root is not. They
    // cannot run as another user instead: the test's folder is in its session folder, which no other
    // user may enter. The build folder's path is a contributor's: brackets, which a glob of it must
    // not read as a set, and an accented letter and a quote, which rm's messages quote for a shell.
    const bool asRoot = geteuid() == 0;
    const std::optional<std::filesystem::path> setpriv = harness::findProgram("setpriv");
    const auto asOwner = [&](harness::ProgramOptions options) {
        if (asRoot) {
            options.arguments.insert(options.arguments.begin(),
                                     {"--bounding-set=-dac_override,-fowner", "--", options.executable.string()});
            options.executable = *setpriv;
        }
        return options;
    };
    if (asRoot) {
        ASSERT_TRUE(setpriv) << "setpriv (util-linux) is not installed";
    }
    struct Case {
        const char* what;
        bool locked;  // golden-diff/left may not be written in
    };
    for (const Case& c : {Case{"pictures of an earlier run", false}, Case{"a folder that may not be emptied", true}}) {
        SCOPED_TRACE(c.what);
        harness::ScopedDirectory work;
        const std::filesystem::path build = work.path() / "build d'été [2026]";
        const std::filesystem::path folder = build / "golden-diff";
        std::filesystem::create_directories(folder / "left");
        work.write("build d'été [2026]/golden-diff/left/earlier-run.png", "a picture");
        work.write("build d'été [2026]/golden-diff/earlier-run.png", "a picture");
        // Every folder writable again at the end, so that the test's folder goes whatever became of
        // the case.
        const auto unlock = [&] {
            std::error_code ignored;
            for (auto it = std::filesystem::recursive_directory_iterator(work.path(), ignored);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
                if (it->is_directory(ignored))
                    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                 std::filesystem::perm_options::add, ignored);
        };
        struct Unlock {
            std::function<void()> unlock;
            ~Unlock() { unlock(); }
        } unlocking{unlock};
        if (c.locked)
            std::filesystem::permissions(folder / "left", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        const harness::ProgramOptions empty = asOwner(goldenDiffCommand(emptying, build));
        const harness::ProgramOptions reportStep = asOwner(goldenDiffCommand(report, build));

        const auto [emptied, emptyingSaid] = runGoldenDiffStep(empty);
        EXPECT_EQ(emptied, "exit code 0") << emptyingSaid;
        EXPECT_EQ(emptyingSaid, "");
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder the run's entries write in is not new";
        const auto [reported, reportSaid] = runGoldenDiffStep(reportStep);
        if (c.locked) {
            EXPECT_NE(reported, "exit code 0") << reportSaid;
            std::vector<std::string> naming;
            std::istringstream lines(reportSaid);
            for (std::string line; std::getline(lines, line);)
                if (line.find(folder.string()) != std::string::npos) naming.push_back(line);
            ASSERT_EQ(naming.size(), 1u) << reportSaid;
            EXPECT_NE(naming.front().find("/left/earlier-run.png: Permission denied"), std::string::npos)
                << naming.front();
            // Run again alone, as ctest --rerun-failed runs it, it fails again while the picture
            // is there, and passes once it can go.
            const auto [again, againSaid] = runGoldenDiffStep(reportStep);
            EXPECT_NE(again, "exit code 0") << againSaid;
            unlock();
            const auto [unlocked, unlockedSaid] = runGoldenDiffStep(reportStep);
            EXPECT_EQ(unlocked, "exit code 0") << unlockedSaid;
        } else {
            EXPECT_EQ(reported, "exit code 0") << reportSaid;
        }
        // Nothing of either step stays in the build folder.
        EXPECT_TRUE(std::filesystem::is_empty(build));
    }
}

TEST(QuitSignalsAsParent, AHangUpOfTheSuitesGroupUnderNohupEndsNoProgramACheckRuns) {
    // cmake's execute_process starts the programs of a check script (the check that a case runs,
    // the compiler, make_manifest, ninja) with every signal at its default, as ctest starts the
    // entries: the scripts start them through the launcher too, and ninja, which takes a hang-up for
    // an interrupt whatever it ignores, in a process group of its own. Each check here starts as
    // ctest under nohup starts it, and its process group is hung up again and again while it runs.
    // The launcher itself starts with SIGHUP ignored already: its first moments, which nothing
    // covers under ctest, are not what this tries. The check works in a folder of its own, not its
    // entry's, which the suite may be running at the same time; clone_paths runs the cases of two
    // folders only: the builds of one, which start ninja a dozen times, and the configures that a
    // refused name stops.
    std::vector<Entry> entries;
    ASSERT_NO_FATAL_FAILURE(listEntries(entries));
    harness::IgnoredSignals nohup({SIGHUP});
    const std::map<std::string, std::vector<std::string>> checks = {{"make_manifest_format", {}},
                                                                    {"public_headers_check.clean", {}},
                                                                    {"clone_paths", {"-DONLY=single'quote;pipe|"}}};
    for (const auto& [name, added] : checks) {
        SCOPED_TRACE(name);
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& listed) { return listed.name == name; });
        ASSERT_TRUE(entry != entries.end() && entry->command && entry->command->size() > 1);
        harness::ScopedDirectory work;
        harness::ProgramOptions options;
        options.executable = entry->command->front();
        for (std::size_t i = 1; i < entry->command->size(); ++i) {
            const std::string& argument = (*entry->command)[i];
            // The script's -P comes last: the definitions go before it.
            if (argument == "-P") options.arguments.insert(options.arguments.end(), added.begin(), added.end());
            options.arguments.push_back(
                argument.rfind("-DWORK_DIR=", 0) == 0 ? "-DWORK_DIR=" + (work.path() / "work").string() : argument);
        }
        options.ignoredSignals = {SIGHUP};
        options.output = harness::ProgramOptions::Output::Captured;
        // The stream starts with the check, whose first steps take a few milliseconds (clone_paths
        // begins with its refused names): the process that sends it, a copy of this test program
        // that takes longer than that to make, is made first and waits for the check's group.
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        const pid_t hangingUp = harness::forkOnItsOwn();
        if (hangingUp == 0) {
            close(go[1]);
            pid_t group = 0;
            if (read(go[0], &group, sizeof group) != sizeof group) _exit(0);
            for (;;) kill(-group, SIGHUP);
        }
        close(go[0]);
        harness::ProgramProcess check(options);
        const pid_t group = check.pid();
        const bool streaming = check.started() && write(go[1], &group, sizeof group) == sizeof group;
        close(go[1]);
        const bool ended = streaming && harness::endsUnreaped(group, harness::PATIENCE);
        if (hangingUp > 0) harness::endAll({hangingUp});
        ASSERT_GT(hangingUp, 0);
        ASSERT_TRUE(streaming);
        const std::optional<int> status = check.waitFor(harness::PATIENCE);
        ASSERT_TRUE(ended && status) << "still running";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << check.output() << check.errorOutput();
    }
}

TEST(CtestEntries, TheDocumentedWaysOfRunningSomeTestsNameEntriesThatExist) {
    // ctest -R runs the entries whose names match, and a pattern that matches none runs nothing: an
    // example in the documents that names no entry shows a contributor a command that tests nothing.
    // Every "-R" given to tools/test.sh or to ctest on the tree of tools/test.sh, in the documents
    // and in the script's header, must match an entry of this tree (which is built as that one is).
    std::vector<Entry> entries;
    ASSERT_NO_FATAL_FAILURE(listEntries(entries));
    const std::regex example(R"((?:tools/test\.sh|ctest --test-dir build-asan)[^\n`]*? -R '?([^ '`\n]+))");
    int found = 0;
    for (const char* document : {"README.md", "docs/TESTING.md", "tools/test.sh"}) {
        std::ifstream in(std::filesystem::path(TESSALINES_SOURCE_DIR) / document);
        ASSERT_TRUE(in) << document;
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto match = std::sregex_iterator(text.begin(), text.end(), example); match != std::sregex_iterator();
             ++match) {
            const std::string pattern = (*match)[1];
            if (pattern.front() == '<' && pattern.back() == '>') continue;  // a place for the reader's own
            ++found;
            const std::regex matching(pattern, std::regex::extended);
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                    [&](const Entry& entry) { return std::regex_search(entry.name, matching); }))
                << document << ": \"" << match->str() << "\" names no entry";
        }
    }
    EXPECT_GT(found, 0) << "no example found: the documents' way of writing them changed";
}
