#pragma once
// The embedded image classes, one for each IMAGE line of app/embedded/list.txt (the build generates
// the list it expands). They differ only in their names: each is the PNG resource of its line.
#include "app/EmbeddedBitmap.hpp"
#include "app/EmbeddedClass.hpp"

#define TESSALINES_EMBEDDED_IMAGE(cppName, className, resource, id) \
    TESSALINES_EMBEDDED_CLASS(EmbeddedBitmap, cppName, className, resource)
#define TESSALINES_EMBEDDED_FONT(cppName, className, resource, id)
#include "app/EmbeddedAssets.inc"
#undef TESSALINES_EMBEDDED_IMAGE
#undef TESSALINES_EMBEDDED_FONT
