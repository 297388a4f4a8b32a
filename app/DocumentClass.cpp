/*
 * Answers the stage of the platform's current root container, or null when there is no root.
 */
#include "app/DocumentClass.hpp"

#include "platform/display/Sprite.hpp"
#include "platform/system/Lib.hpp"

platform::Stage* DocumentClass::get_stage() const {
    auto root = platform::Lib::current();
    return root ? root->get_stage() : nullptr;
}
