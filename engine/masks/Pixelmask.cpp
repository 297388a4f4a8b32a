/*
 * Builds a pixel mask from a bitmap and tests two such masks pixel by pixel. The constructor and
 * set_data take the box size from the bitmap, and the check map answers false for plain masks and
 * boxes. The pixel test writes the offset into the shared scratch point and clamps the scan to the
 * pixels both bitmaps share. It then stops at the first spot where both alphas are nonzero.
 */
#include "engine/masks/Pixelmask.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Entity.hpp"
#include "engine/QVL.hpp"
#include "platform/core/Error.hpp"

namespace com::quorvel::masks {

namespace {
// Clamps a floating pixel bound into [lo, hi] before it becomes an Int (NaN gives lo).
Int pixelBound(Float v, Int lo, Int hi) {
    // !(v > lo) sends NaN to lo, as well as any value at or below lo.
    if (!(v > lo)) return lo;
    if (v > hi) return hi;
    return platform::toInt(v);
}
}  // namespace

const Mask::CheckMap& Pixelmask::checks() {
    // Replaces Hitbox's entry and adds one entry for plain masks and one for pixel masks.
    static const CheckMap map(Hitbox::checks(),
                              {{Mask::CLASS_NAME, &bind<Pixelmask, Mask, &Pixelmask::collideMask>},
                               {CLASS_NAME, &bind<Pixelmask, Pixelmask, &Pixelmask::collidePixelmask>},
                               {Hitbox::CLASS_NAME, &bind<Pixelmask, Hitbox, &Pixelmask::collideHitbox>}});
    return map;
}

Pixelmask::Pixelmask(std::shared_ptr<platform::BitmapData> source, Int x, Int y)
    : _data(std::move(source)), _rect(&QVL::rect), _point(&QVL::point), _point2(&QVL::point2) {
    if (!_data) throw platform::Error("Invalid Pixelmask source image.");
    _width = _data->get_width();
    _height = _data->get_height();
    _x = x;
    _y = y;
    _check = &checks();
}

Pixelmask::Pixelmask(const std::string& source, Int x, Int y) : Pixelmask(QVL::getBitmap(source), x, y) {}

const std::shared_ptr<platform::BitmapData>& Pixelmask::set_data(const std::shared_ptr<platform::BitmapData>& bitmap) {
    if (!bitmap) throw platform::Error("Invalid Pixelmask source image.");
    _data = bitmap;
    _width = bitmap->get_width();
    _height = bitmap->get_height();
    // update pushes the bitmap's new size into the parent or list.
    update();
    return _data;
}

bool Pixelmask::collidePixelmask(Pixelmask& other) {
    _point->x = other.worldX() - worldX();
    _point->y = other.worldY() - worldY();
    const platform::BitmapData& mine = *_data;
    const platform::BitmapData& theirs = *other._data;
    const Int w1 = mine.get_width(), h1 = mine.get_height();
    const Int w2 = theirs.get_width(), h2 = theirs.get_height();
    const platform::Rectangle i =
        platform::Rectangle(0, 0, w1, h1).intersection(platform::Rectangle(_point->x, _point->y, w2, h2));
    // A NaN or infinite offset gives no overlap to scan.
    if (i.isEmpty() || !std::isfinite(i.x + i.y + i.width + i.height)) return false;
    // The scan runs one column and one row past the intersection, and other pixels sit at
    // floor(d − offset): read only pixels that lie inside both bitmaps, as outside ones never count.
    const Float px = _point->x, py = _point->y;
    // ceil(px) keeps floor(dx − px) at 0 or more, and floor(px) + w2 + 1 lies past the other
    // bitmap's last column. Example: px = 2.5 and w2 = 4 make dx run from 3 to 6, with ox running
    // from floor(0.5) = 0 to floor(3.5) = 3.
    const Int x0 = std::max(pixelBound(std::floor(i.x), 0, w1), pixelBound(std::ceil(px), 0, w1));
    const Int x1 =
        std::min(pixelBound(std::floor(i.x + i.width + 1), 0, w1), pixelBound(std::floor(px) + w2 + 1, 0, w1));
    const Int y0 = std::max(pixelBound(std::floor(i.y), 0, h1), pixelBound(std::ceil(py), 0, h1));
    const Int y1 =
        std::min(pixelBound(std::floor(i.y + i.height + 1), 0, h1), pixelBound(std::floor(py) + h2 + 1, 0, h1));
    for (Int dx = x0; dx < x1; ++dx) {
        const Int ox = platform::toInt(std::floor(dx - px));
        if (ox < 0 || ox >= w2) continue;
        for (Int dy = y0; dy < y1; ++dy) {
            const Int oy = platform::toInt(std::floor(dy - py));
            if (oy < 0 || oy >= h2) continue;
            // The alpha is the top byte of getPixel32, and both pixels must have a nonzero one.
            if ((mine.getPixel32(dx, dy) >> 24) > 0 && (theirs.getPixel32(ox, oy) >> 24) > 0) return true;
        }
    }
    return false;
}

}  // namespace com::quorvel::masks
