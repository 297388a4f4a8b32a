#include "app/EmbeddedBitmap.hpp"

#include "app/EmbeddedResources.hpp"
#include "platform/core/ByteArray.hpp"
#include "platform/media/ImageDecoder.hpp"
#include "platform/system/Trace.hpp"

EmbeddedBitmapBase::EmbeddedBitmapBase(platform::Int width, platform::Int height, bool transparent,
                                       std::uint32_t fillColor, std::string_view resourceName)
    : BitmapData(width, height, transparent, fillColor) {
    // The table and the classes are generated together, so a missing or broken resource is a
    // build fault; the bitmap then keeps the surface built above.
    auto bytes = EmbeddedResources::get(resourceName);
    platform::DecodedImage image;
    std::string error;
    if (!bytes || !platform::ImageDecoder::decode(bytes->data(), bytes->get_length(), image, error)) {
        TRACE("The embedded image \"" + std::string(resourceName) + "\" is " +
              (bytes ? "damaged: " + error : "missing"));
        return;
    }
    setSurface(image.width, image.height, image.transparent, std::move(image.pixels));
}
