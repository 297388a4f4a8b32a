#pragma once
// Small fixtures shared by the scene and entity tests: an entity that writes its hook calls into a
// log, and helpers that read a scene's lists back as names.
#include <memory>
#include <string>
#include <vector>

#include "engine/Entity.hpp"
#include "engine/Scene.hpp"

namespace scenetest {

using com::quorvel::Entity;
using com::quorvel::Float;
using com::quorvel::Int;
using com::quorvel::Scene;

using Log = std::vector<std::string>;

// Logs "<name>.added", ".removed", ".update" and ".render".
class Recorder : public Entity {
    QUORVEL_CLASS("test.scene.Recorder")
public:
    Recorder(std::string tag, Log& log, Float x = 0, Float y = 0) : Entity(x, y), tag(std::move(tag)), _log(&log) {}
    void added() override { _log->push_back(tag + ".added"); }
    void removed() override { _log->push_back(tag + ".removed"); }
    void update() override { _log->push_back(tag + ".update"); }
    void render() override { _log->push_back(tag + ".render"); }

    std::string tag;

private:
    Log* _log;
};

// A Recorder subclass, for class queries and class-keyed recycling.
class SubRecorder : public Recorder {
    QUORVEL_CLASS("test.scene.SubRecorder")
public:
    using Recorder::Recorder;
};

inline std::shared_ptr<Recorder> recorder(const std::string& tag, Log& log, Int layer = 0,
                                          const std::string& type = "") {
    auto e = std::make_shared<Recorder>(tag, log);
    e->set_layer(layer);
    e->set_type(type);
    return e;
}

inline std::string tagOf(const std::shared_ptr<Entity>& e) {
    if (!e) return "none";
    auto r = std::dynamic_pointer_cast<Recorder>(e);
    return r ? r->tag : e->toString();
}

inline std::vector<std::string> tags(const std::vector<std::shared_ptr<Entity>>& entities) {
    std::vector<std::string> out;
    for (const auto& e : entities) out.push_back(tagOf(e));
    return out;
}

inline std::vector<std::string> updateOrder(const Scene& s) {
    std::vector<std::shared_ptr<Entity>> all;
    s.getAll(all);
    return tags(all);
}

inline std::vector<std::string> layerOrder(const Scene& s, Int layer) {
    std::vector<std::shared_ptr<Entity>> all;
    s.getLayer(layer, all);
    return tags(all);
}

inline std::vector<std::string> typeOrder(const Scene& s, const std::string& type) {
    std::vector<std::shared_ptr<Entity>> all;
    s.getType(type, all);
    return tags(all);
}

}  // namespace scenetest
