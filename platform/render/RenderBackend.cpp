#include "platform/render/RenderBackend.hpp"

#include <atomic>

namespace platform {

std::uint64_t RenderBackend::nextTextureKey() {
    // Back ends are made on any thread (tests make several at once); 0 is never handed out.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace platform
