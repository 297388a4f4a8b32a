/*
 * Scene coordinates add the camera offset; a touch reads as pressed until its first update adds
 * elapsed time.
 */
#include "engine/input/Touch.hpp"

#include "engine/QVL.hpp"

namespace com::quorvel::utils {

Float Touch::get_sceneX() { return QVL::camera->x + x; }
Float Touch::get_sceneY() { return QVL::camera->y + y; }
bool Touch::get_pressed() { return time == 0; }
void Touch::update() { time += QVL::elapsed; }

}  // namespace com::quorvel::utils
