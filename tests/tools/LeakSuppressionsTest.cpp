// LeakSanitizer's suppressions, which the configure step compiles from tools/lsan.supp into every
// program linked with the sanitizers (CMakeLists.txt): the program hands the sanitizer the file's
// text as it is, line by line, whatever quotes or backslashes it holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The sanitizer's run-time has a weak one of its own, which returns no suppressions; there is none
// at all in a program built without the sanitizers.
extern "C" const char* __lsan_default_suppressions() __attribute__((weak));

TEST(LeakSuppressions, AreTheTextOfToolsLsanSupp) {
    if (!__lsan_default_suppressions)
        GTEST_SKIP() << "built without the sanitizers: there are no suppressions to hand over";
    std::ifstream file(std::string(TESSALINES_SOURCE_DIR) + "/tools/lsan.supp", std::ios::binary);
    ASSERT_TRUE(file) << "tools/lsan.supp cannot be read";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(__lsan_default_suppressions()), text);
}
