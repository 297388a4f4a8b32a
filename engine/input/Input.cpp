#include "engine/input/Input.hpp"

#include "engine/QVL.hpp"

namespace com::quorvel::utils {

void Input::enable() {
    if (!QVL::stage || _enabled) return;
    _enabled = true;
}

void Input::update() {}

void Input::resetStatics() { _enabled = false; }

}  // namespace com::quorvel::utils
