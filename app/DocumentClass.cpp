#include "app/DocumentClass.hpp"

#include "platform/Lib.hpp"
#include "platform/Sprite.hpp"

platform::Stage* DocumentClass::get_stage() const {
    auto root = platform::Lib::current();
    return root ? root->get_stage() : nullptr;
}
