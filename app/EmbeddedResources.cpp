/*
 * Hands the compiled-in table to the platform exactly once, via std::call_once, and installs it
 * before any named lookup.
 */
#include "app/EmbeddedResources.hpp"

#include <mutex>

#include "platform/core/ByteArray.hpp"
#include "platform/media/Resources.hpp"

void EmbeddedResources::install() {
    static std::once_flag once;
    std::call_once(once, [] { platform::Resources::setTable(table, tableSize); });
}

std::shared_ptr<platform::ByteArray> EmbeddedResources::get(std::string_view name) {
    install();
    return platform::Resources::getBytes(name);
}
