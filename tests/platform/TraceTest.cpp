/*
 * Checks that tracing prints "unit:line: message" lines to stdout, that TRACE takes its unit from
 * the file name, that a replacement function gets the same three parts until nullptr restores
 * printing, and that floats print without trailing zeros.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Trace.hpp"

TEST(Trace, PrintsUnitLineAndMessage) {
    testing::internal::CaptureStdout();
    platform::trace("hello", "Idea", 42);
    TRACE("from a macro");
    std::string out = testing::internal::GetCapturedStdout();
    // "Idea:42: hello\n" is exactly 15 characters, so only the first trace is compared.
    EXPECT_EQ(out.substr(0, 15), "Idea:42: hello\n");
    EXPECT_NE(out.find("TraceTest:"), std::string::npos) << "the unit is the file name without directory or extension";
    EXPECT_NE(out.find(": from a macro\n"), std::string::npos);
}

TEST(Trace, TheFunctionCanBeReplacedAndRestored) {
    std::string seen;
    platform::setTraceFunction([&](std::string_view m, std::string_view u, int l) {
        seen = std::string(u) + "|" + std::to_string(l) + "|" + std::string(m);
    });
    platform::trace("x", "Unit", 7);
    EXPECT_EQ(seen, "Unit|7|x");
    // Passing nullptr puts back printing to stdout, as the capture below checks.
    platform::setTraceFunction(nullptr);
    testing::internal::CaptureStdout();
    platform::trace("y", "Unit", 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unit:8: y\n");
}

TEST(Trace, FloatsPrintInTheShortestForm) {
    EXPECT_EQ(platform::floatToString(3.0), "3");
    EXPECT_EQ(platform::floatToString(0.1), "0.1");
    EXPECT_EQ(platform::floatToString(1.0 / 3), "0.333333333333333");
}
