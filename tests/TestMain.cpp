// The entry of every test program. Tests of one program share a process (ctest runs a few shards of
// each, shuffled), so after every test this puts back what a test may have changed of the process:
// the working directory, the environment and every static service class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/harness/Harness.hpp"

extern char** environ;

namespace {

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

class Isolation : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        _cwd = std::filesystem::current_path();
        _env = environment();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        harness::Harness::resetStatics();
        std::error_code ignored;
        if (std::filesystem::current_path(ignored) != _cwd) std::filesystem::current_path(_cwd, ignored);
        auto now = environment();
        for (const auto& [name, value] : now)
            if (!_env.count(name)) unsetenv(name.c_str());
        for (const auto& [name, value] : _env) {
            auto it = now.find(name);
            if (it == now.end() || it->second != value) setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::filesystem::path _cwd;
    std::map<std::string, std::string> _env;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
    return RUN_ALL_TESTS();
}
