#pragma once
// The base of everything an entity draws. It holds what every drawable shares (an offset from the
// point it is drawn at, camera scroll factors, the update, follow and render-path flags) and the two
// render hooks the entity calls: render() draws into a bitmap (software path), renderAtlas() queues
// texture-sheet tiles (hardware path). The base draws nothing. Held by shared_ptr by its entity.
#include <memory>

#include "engine/ClassName.hpp"
#include "engine/Reflect.hpp"
#include "platform/core/Int.hpp"
#include "platform/core/Point.hpp"
#include "platform/render/BitmapData.hpp"

namespace com::quorvel {

using platform::Float;
using platform::Int;

class Entity;

class Graphic : public Reflective {
    QUORVEL_CLASS_ROOT("com.quorvel.Graphic")
public:
    Graphic() = default;
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;
    ~Graphic() override = default;

    // When true the scene calls update() once per frame, whether or not the entity is active.
    bool active = false;
    // Offset from the draw point, in pixels; get_x/set_x and get_y/set_y reach these fields.
    Float x = 0;
    Float y = 0;
    // Share of the camera position subtracted when drawing: 1 moves with the world, 0 stays on screen.
    Float scrollX = 1;
    Float scrollY = 1;
    // When true the entity passes its own position as the draw point, otherwise (0, 0).
    bool relative = true;
    // The render path: true draws into a bitmap with render(), false queues tiles with renderAtlas().
    bool blit = false;
    bool _scroll = true;
    // The graphic's own scratch point for the draw position it computes.
    platform::Point _point;
    Entity* _entity = nullptr;
    bool _visible = true;

    virtual bool get_visible() const { return _visible; }
    virtual bool set_visible(bool value) { return _visible = value; }
    virtual Float get_x() const { return x; }
    virtual Float set_x(Float value) { return x = value; }
    virtual Float get_y() const { return y; }
    virtual Float set_y(Float value) { return y = value; }
    // Per-frame hook of active graphics.
    virtual void update() {}
    // Hook for graphics that hold resources.
    virtual void destroy() {}
    // Software path: draws into target at point (the entity's position, or (0, 0) when not
    // relative), offset by the camera scaled by the scroll factors. point and camera are scratch
    // objects of the engine: use them during the call, keep no reference.
    virtual void render(const std::shared_ptr<platform::BitmapData>& target, const platform::Point& point,
                        const platform::Point& camera);
    // Hardware path: queues tiles for the entity's layer; same point and camera as render().
    virtual void renderAtlas(Int layer, const platform::Point& point, const platform::Point& camera);
    virtual void pause() { active = false; }
    virtual void resume() { active = true; }

    // By name: x, y and visible run the accessors with property access; every numeric field is
    // reachable as plain storage.
    std::optional<Float> getField(std::string_view name, Access access) override;
    bool setField(std::string_view name, Float value, Access access) override;

protected:
    static const PropertyTable<Graphic>& properties();
};

}  // namespace com::quorvel
