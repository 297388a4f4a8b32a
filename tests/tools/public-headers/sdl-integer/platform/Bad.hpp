#pragma once
#include <cstdint>
namespace platform {
using Uint32 = std::uint32_t;
}
