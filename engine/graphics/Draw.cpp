#include "engine/graphics/Draw.hpp"

#include "engine/QVL.hpp"
#include "platform/StaticReset.hpp"

namespace com::quorvel::utils {

void Draw::init() {
    if (QVL::get_renderMode() == RenderMode::HARDWARE && QVL::stage) {
        auto overlay = std::make_shared<platform::Sprite>();
        QVL::stage->addChild(overlay);
        _graphics = overlay->graphics;
    } else {
        _graphics = QVL::sprite->graphics;
    }
}

void Draw::resetTarget() {
    _target = QVL::buffer;
    _camera = QVL::camera;
    if (_graphics) _graphics->clear();
}

void Draw::resetStatics() {
    _target.reset();
    _camera.reset();
    _graphics.reset();
}

}  // namespace com::quorvel::utils

namespace {
platform::StaticReset::Registrar resetRegistration(platform::StaticReset::ENGINE, &com::quorvel::utils::Draw::resetStatics);
}  // namespace
