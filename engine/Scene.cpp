#include "engine/Scene.hpp"

namespace com::quorvel {

Scene::Scene() = default;

void Scene::updateLists(bool) {}

}  // namespace com::quorvel
