#pragma once
// The embedded image classes, one for each IMAGE line of app/embedded/list.txt (the build generates
// the list it expands). They differ only in their names: each is the PNG resource of its line.
// (C++ reserves names with double underscores, so the classes drop them; CLASS_NAME keeps the
// asset class name as the program knows it.)
#include "app/EmbeddedBitmap.hpp"

#define TESSALINES_EMBEDDED_IMAGE(cppName, className, resource, id) \
    class cppName : public EmbeddedBitmap<cppName> {                \
    public:                                                         \
        static constexpr const char* CLASS_NAME = className;        \
        static constexpr const char* resourceName = resource;       \
        using EmbeddedBitmap::EmbeddedBitmap;                       \
    };
#define TESSALINES_EMBEDDED_FONT(cppName, className, resource, id)
#include "app/EmbeddedAssets.inc"
#undef TESSALINES_EMBEDDED_IMAGE
#undef TESSALINES_EMBEDDED_FONT
