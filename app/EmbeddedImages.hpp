#pragma once
// The ten embedded image classes. They differ only in their names: each is the PNG resource
// "__ASSET__:bitmap_" + its class name. (C++ reserves names with double underscores, so the
// classes drop them; CLASS_NAME keeps the asset class name as the program knows it.)
#include "app/EmbeddedBitmap.hpp"

#define TESSALINES_EMBEDDED_IMAGE(cppName, assetClassName)                              \
    class cppName : public EmbeddedBitmap<cppName> {                                    \
    public:                                                                             \
        static constexpr const char* CLASS_NAME = assetClassName;                       \
        static constexpr const char* resourceName = "__ASSET__:bitmap_" assetClassName; \
        using EmbeddedBitmap::EmbeddedBitmap;                                           \
    }

TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_debug_png, "__ASSET__graphics_debug_console_debug_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_hidden_png, "__ASSET__graphics_debug_console_hidden_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_logo_png, "__ASSET__graphics_debug_console_logo_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_output_png, "__ASSET__graphics_debug_console_output_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_pause_png, "__ASSET__graphics_debug_console_pause_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_play_png, "__ASSET__graphics_debug_console_play_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_step_png, "__ASSET__graphics_debug_console_step_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_debug_console_visible_png, "__ASSET__graphics_debug_console_visible_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_graphics_preloader_quorvel_png, "__ASSET__graphics_preloader_quorvel_png");
TESSALINES_EMBEDDED_IMAGE(ASSET_font_pixel_ttf_png, "__ASSET__font_pixel_ttf_png");

#undef TESSALINES_EMBEDDED_IMAGE
