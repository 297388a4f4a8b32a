/*
 * Declares the title scene: its image, scaled by G::ratio in the constructor, and the opening poem
 * that update passes to Carton with 0 when the space bar starts a new game.
 */
#pragma once
// The title: the title picture, waiting for the space bar.
#include <memory>

#include "engine/Scene.hpp"
#include "platform/core/Int.hpp"

using platform::Float;
using platform::Int;

namespace com::quorvel::graphics {
class Image;
}

class MainScene : public com::quorvel::Scene {
    QUORVEL_CLASS("MainScene")
public:
    MainScene();
    std::shared_ptr<com::quorvel::graphics::Image> img;
    void update() override;

    static constexpr const char* TITLE_POEM =
        "Zuv est en ébullition\nPour ses premières élections\nOn lui pose la question\nSollicite son opinion :\n"
        "Quel avenir pour la nation ?\nNon sans un peu d’appréhension\nRéunissant ses convictions\n"
        "Iel rejoint la tessaline.";
};
