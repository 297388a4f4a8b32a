#pragma once
// A texture-sheet source: wherever a sheet is taken, a sheet, a bitmap (a new unnamed sheet) or an
// asset name (the pooled sheet of that name, else a new pooled sheet over the cached bitmap) is
// accepted and converted at that moment. A name without a bitmap converts to no sheet (null).
#include <memory>
#include <string>

#include "platform/render/BitmapData.hpp"

namespace com::quorvel::graphics::atlas {

class AtlasData;

class AtlasDataType {
public:
    AtlasDataType(const std::string& assetName) : _sheet(fromString(assetName)._sheet) {}
    AtlasDataType(const char* assetName) : AtlasDataType(std::string(assetName ? assetName : "")) {}
    AtlasDataType(const std::shared_ptr<platform::BitmapData>& bitmap) : _sheet(fromBitmapData(bitmap)._sheet) {}
    AtlasDataType(std::shared_ptr<AtlasData> sheet) : _sheet(std::move(sheet)) {}

    static AtlasDataType _new(std::shared_ptr<AtlasData> sheet) { return AtlasDataType(std::move(sheet)); }
    static AtlasDataType fromString(const std::string& assetName);
    static AtlasDataType fromBitmapData(const std::shared_ptr<platform::BitmapData>& bitmap);
    static AtlasDataType fromAtlasData(std::shared_ptr<AtlasData> sheet) { return AtlasDataType(std::move(sheet)); }

    const std::shared_ptr<AtlasData>& toAtlasData() const { return _sheet; }

private:
    std::shared_ptr<AtlasData> _sheet;
};

}  // namespace com::quorvel::graphics::atlas
