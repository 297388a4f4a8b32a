#pragma once
// Draws a stage's display list through an SDL renderer: the background colour, then every visible
// object in child order, bitmaps as textures (uploaded only when their pixels changed) and vector
// graphics as their cached raster. Platform-internal.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ColorTransform.hpp"
#include "platform/Matrix.hpp"

struct SDL_Renderer;

namespace platform {

class BitmapData;
class DisplayObject;
class Stage;

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    void draw(Stage& stage);
    void present();
    std::vector<std::uint32_t> readPixels(int width, int height) const;

    // Draws data with its top-left corner mapped by m; used for bitmaps, vector rasters and tiles.
    void drawBitmap(const BitmapData& data, const Matrix& m, const ColorTransform& color, bool smooth);

private:
    void drawObject(DisplayObject& object, const Matrix& parentMatrix, const ColorTransform& parentColor);
    SDL_Renderer* _sdl;
    // Textures made by this renderer check this token before freeing themselves, so bitmaps that
    // outlive the renderer do not touch a destroyed SDL renderer.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace platform
