#pragma once
// The one list of static state that the test harness puts back between tests in one process. Each
// static service class registers its own reset function next to its definition, so a new class
// cannot be forgotten by a hand-kept list:
//
//   namespace { platform::StaticReset::Registrar qvlResetRegistration(StaticReset::ENGINE, &QVL::resetStatics); }
//
// The registrar is named after its file: the sanitizer build compiles several sources as one, where
// two registrars of one name would clash.
//
// Resets run in ascending order of their rank (ties in registration order): what owns threads or
// windows goes first, registries that others still read while they stop go last.
#include <vector>

namespace platform {

class StaticReset {
public:
    using Function = void (*)();
    enum Rank : int { APPLICATION = 0, ENGINE = 10, GAME = 20, LOADERS = 30, REGISTRIES = 40 };

    struct Registrar {
        Registrar(int rank, Function reset) { StaticReset::add(rank, reset); }
    };

    static void add(int rank, Function reset);
    // Runs every registered reset once, in rank order.
    static void all();
};

}  // namespace platform
