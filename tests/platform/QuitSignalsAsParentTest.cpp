// The launcher that every ctest entry starts through (tests/harness/QuitSignalsAsParent.c), and the
// suite's entries themselves, tried in the platform's program, the quickest to start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/ChildProcesses.hpp"
#include "tests/harness/ProgramProcess.hpp"
#include "tests/harness/TestSupport.hpp"

namespace {

struct NamedSignal {
    int number;
    const char* name;
};
// The three the launcher passes on, and one it leaves alone.
constexpr NamedSignal SIGNALS_LOOKED_AT[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

// Ignores the given signals in this test program while it lives: it plays the parent (ctest under
// nohup, or as a background job) of the launcher it starts.
class IgnoredByTheParent {
public:
    explicit IgnoredByTheParent(const std::vector<int>& numbers) {
        for (int number : numbers) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            _before.emplace_back(number, (struct sigaction){});
            sigaction(number, &ignore, &_before.back().second);
        }
    }
    ~IgnoredByTheParent() {
        for (auto& [number, before] : _before) sigaction(number, &before, nullptr);
    }
    IgnoredByTheParent(const IgnoredByTheParent&) = delete;
    IgnoredByTheParent& operator=(const IgnoredByTheParent&) = delete;

private:
    std::vector<std::pair<int, struct sigaction>> _before;
};

// The signals of SIGNALS_LOOKED_AT that a status file's text ignores (its SigIgn line), "none" for none.
std::string commandIgnores(const std::string& status) {
    const auto at = status.find("\nSigIgn:");
    if (at == std::string::npos) return "no SigIgn line";
    const unsigned long long mask = std::stoull(status.substr(at + 8), nullptr, 16);
    std::string names;
    for (const NamedSignal& signal : SIGNALS_LOOKED_AT)
        if (harness::inMask(mask, signal.number)) names += (names.empty() ? "" : " ") + std::string(signal.name);
    return names.empty() ? "none" : names;
}

}  // namespace

TEST(QuitSignalsAsParent, TheCommandIgnoresTheQuitSignalsItsParentIgnoresAndNoOthers) {
    // Under ctest the launcher starts with every signal at its default. What its parent ignores
    // beside the three quit signals is not passed on (the test program runs as ctest starts it), and
    // what the launcher was started with ignored stays so: it only adds.
    struct Case {
        const char* what;
        std::vector<int> parentIgnores;
        std::vector<int> launcherStartsIgnoring;
        const char* commandIgnores;
    };
    const Case cases[] = {
        {"a parent that ignores nothing", {}, {}, "none"},
        {"a parent under nohup", {SIGHUP}, {}, "SIGHUP"},
        {"a parent that ignores every quit signal, and SIGQUIT",
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT},
         {},
         "SIGINT SIGTERM SIGHUP"},
        {"a launcher started with SIGTERM ignored", {SIGHUP}, {SIGTERM}, "SIGTERM SIGHUP"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        IgnoredByTheParent ignored(test.parentIgnores);
        harness::ProgramOptions options;
        options.executable = TESSALINES_QUIT_SIGNALS_AS_PARENT;
        options.arguments = {"cat", "/proc/self/status"};
        options.ignoredSignals = test.launcherStartsIgnoring;
        options.output = harness::ProgramOptions::Output::Captured;
        harness::ProgramProcess command(options);
        ASSERT_TRUE(command.started());
        const std::optional<int> status = command.waitFor(harness::PATIENCE);
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(harness::ProgramProcess::describe(*status), "exit code 0") << command.errorOutput();
        EXPECT_EQ(commandIgnores(command.output()), test.commandIgnores);
    }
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
            if (c == '\\' && _at < _text.size()) {
                c = _text[_at++];
                // \uXXXX is kept as written: ctest escapes only control characters so.
                if (c == 'n')
                    c = '\n';
                else if (c == 't')
                    c = '\t';
                else if (c == 'u')
                    out += "\\";
            }
            out += c;
        }
        if (!take('"')) return std::nullopt;
        return out;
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

}  // namespace

TEST(QuitSignalsAsParent, EveryCtestEntryStartsThroughIt) {
    // ctest writes its log in the tree it reads even to list it, where a ctest running the suite
    // writes its own: it is given a copy of the tree's test lists instead, which name the same
    // commands by their full paths.
    harness::ScopedDirectory copy;
    const std::filesystem::path tree = TESSALINES_BINARY_DIR;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
        if (entry.path().filename() != "CTestTestfile.cmake") continue;
        const std::filesystem::path to = copy.path() / std::filesystem::relative(entry.path(), tree);
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(entry.path(), to);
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

    std::vector<std::string> names, otherwise;
    for (const Json& test : tests->second.items) {
        const auto name = test.fields.find("name");
        ASSERT_TRUE(name != test.fields.end()) << listing;
        names.push_back(name->second.text);
        // ctest leaves out the command of an entry whose program it cannot find.
        const auto command = test.fields.find("command");
        if (command == test.fields.end() || command->second.items.size() < 2 ||
            command->second.items[0].text != TESSALINES_QUIT_SIGNALS_AS_PARENT)
            otherwise.push_back(name->second.text + (command == test.fields.end()
                                                         ? std::string(" (no command: its program is missing)")
                                                         : " (" + command->second.items[0].text + ")"));
    }
    // This entry is among them: the listing is the suite's.
    EXPECT_NE(std::find(names.begin(), names.end(), "platform_tests.0"), names.end()) << testing::PrintToString(names);
    EXPECT_EQ(otherwise, std::vector<std::string>{})
        << "entries that do not start through " << TESSALINES_QUIT_SIGNALS_AS_PARENT
        << " (add them with tessalines_add_test)";
}
