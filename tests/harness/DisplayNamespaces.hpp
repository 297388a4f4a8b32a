#pragma once
// A child process whose X displays are its own, for tests that fill or litter the display numbers:
// in mount and network namespaces of its own (and a user namespace, unless root runs it), with a
// /tmp of its own (an empty tmpfs, where the displays' socket and lock files are), so that the
// abstract socket names, which are per network namespace, and the files it makes meet no other test
// program's servers, claims and files.
//
//   const harness::DisplayNamespacesEnd child = harness::inDisplayNamespaces([] { ...; return 0; });
//   if (child.unavailable) GTEST_SKIP() << *child.unavailable;
//   EXPECT_EQ(harness::ProgramProcess::describe(child.status), "exit code 0") << child.output;
#include <functional>
#include <optional>
#include <string>

namespace harness {

struct DisplayNamespacesEnd {
    // Why this machine gives no such namespaces; the body did not run.
    std::optional<std::string> unavailable;
    int status = -1;     // the child's wait status; -1 when none could be made (output says why)
    std::string output;  // what the child wrote on standard error
};

// Runs body in a child started on its own (harness::forkOnItsOwn) and waits for its end; the child
// exits with what body returns, and is ended by SIGALRM after harness::PATIENCE. Inside, a user is
// root over its own user id alone (a user namespace's), while root stays root, able to make another
// user's files; TMPDIR is /tmp.
DisplayNamespacesEnd inDisplayNamespaces(const std::function<int()>& body);

}  // namespace harness
