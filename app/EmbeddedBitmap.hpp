#pragma once
// The family of embedded image classes: a bitmap whose pixels are the PNG held in the program's
// resource table under the class's static `resourceName`. The constructor's size, transparency and
// colour build the bitmap first, as a plain BitmapData would; the decoded picture then replaces
// that surface, so the picture alone decides the size. Every construction decodes again.
#include <cstdint>
#include <string_view>

#include "platform/core/Int.hpp"
#include "platform/render/BitmapData.hpp"

class EmbeddedBitmapBase : public platform::BitmapData {
protected:
    EmbeddedBitmapBase(platform::Int width, platform::Int height, bool transparent, std::uint32_t fillColor,
                       std::string_view resourceName);
};

template <class Derived>
class EmbeddedBitmap : public EmbeddedBitmapBase {
public:
    explicit EmbeddedBitmap(platform::Int width = 0, platform::Int height = 0, bool transparent = true,
                            std::uint32_t fillColor = 0xFFFFFFFF)
        : EmbeddedBitmapBase(width, height, transparent, fillColor, Derived::resourceName) {}
};
