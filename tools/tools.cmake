# Build-time tools: the resource table of the embedded engine assets (generated into the app
# library at every build from the files of app/embedded/), the drawing of those pictures, and the
# asset manifest of assets/. Included from the top-level CMakeLists.txt after the libraries.

# --- embedded engine assets ----------------------------------------------------------------------
set(TESSALINES_EMBEDDED_DIR ${CMAKE_SOURCE_DIR}/app/embedded)
# Resource name = file under app/embedded/.
set(TESSALINES_EMBEDDED_RESOURCES
  "__ASSET__:bitmap___ASSET__graphics_debug_console_output_png=graphics/debug/console_output.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_play_png=graphics/debug/console_play.png"
  "FONT___ASSET__font_pixel_ttf=font/pixel.ttf"
  "__ASSET__:bitmap___ASSET__font_pixel_ttf_png=font/pixel.ttf.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_logo_png=graphics/debug/console_logo.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_step_png=graphics/debug/console_step.png"
  "__ASSET__:bitmap___ASSET__graphics_preloader_quorvel_png=graphics/preloader/quorvel.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_visible_png=graphics/debug/console_visible.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_hidden_png=graphics/debug/console_hidden.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_pause_png=graphics/debug/console_pause.png"
  "__ASSET__:bitmap___ASSET__graphics_debug_console_debug_png=graphics/debug/console_debug.png")
set(embedded_files)
foreach(resource IN LISTS TESSALINES_EMBEDDED_RESOURCES)
  string(REGEX REPLACE "^[^=]*=" "" file "${resource}")
  list(APPEND embedded_files ${TESSALINES_EMBEDDED_DIR}/${file})
endforeach()

add_executable(embed_resources ${CMAKE_SOURCE_DIR}/tools/embed/EmbedResources.cpp)
target_compile_options(embed_resources PRIVATE ${TESSALINES_WARNINGS})
set(embedded_table ${CMAKE_BINARY_DIR}/generated/EmbeddedResourceTable.cpp)
add_custom_command(OUTPUT ${embedded_table}
  COMMAND embed_resources ${embedded_table} ${TESSALINES_EMBEDDED_DIR} ${TESSALINES_EMBEDDED_RESOURCES}
  DEPENDS embed_resources ${embedded_files}
  COMMENT "Embedding the engine assets of app/embedded/"
  VERBATIM)
target_sources(app PRIVATE ${embedded_table})

# The drawing vocabulary both picture generators share (colours, shapes, lettering, atomic writes).
add_library(art_drawing STATIC ${CMAKE_SOURCE_DIR}/tools/art/Drawing.cpp)
target_include_directories(art_drawing PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(art_drawing SYSTEM PRIVATE /usr/include/stb)
target_compile_options(art_drawing PRIVATE ${TESSALINES_WARNINGS})
target_link_libraries(art_drawing PUBLIC PkgConfig::CAIRO PkgConfig::FREETYPE)

# Draws the pictures of app/embedded/ anew from the pixel font; run by hand:
#   cmake --build build --target embedded_assets
add_executable(draw_embedded_assets ${CMAKE_SOURCE_DIR}/tools/art/DrawEmbeddedAssets.cpp)
target_compile_options(draw_embedded_assets PRIVATE ${TESSALINES_WARNINGS})
target_link_libraries(draw_embedded_assets PRIVATE art_drawing)
add_custom_target(embedded_assets
  COMMAND draw_embedded_assets ${TESSALINES_EMBEDDED_DIR}
  COMMENT "Drawing the embedded engine pictures into app/embedded/"
  VERBATIM)

# --- the asset manifest --------------------------------------------------------------------------
# Writes assets/manifest from the files under assets/; run by hand after adding assets:
#   cmake --build build --target manifest
add_executable(make_manifest ${CMAKE_SOURCE_DIR}/tools/manifest/MakeManifest.cpp)
target_compile_options(make_manifest PRIVATE ${TESSALINES_WARNINGS})
add_custom_target(manifest
  COMMAND make_manifest ${CMAKE_SOURCE_DIR}/assets
  COMMENT "Writing assets/manifest"
  VERBATIM)

# --- the game's pictures -------------------------------------------------------------------------
# Draws every picture the game reads into assets/graphics/ and the contact sheet docs/art.png, then
# rewrites the manifest; run by hand after changing the drawing:
#   cmake --build build --target game_art
add_executable(draw_game_art
  ${CMAKE_SOURCE_DIR}/tools/art/DrawGameArt.cpp
  ${CMAKE_SOURCE_DIR}/tools/art/Characters.cpp
  ${CMAKE_SOURCE_DIR}/tools/art/Booth.cpp
  ${CMAKE_SOURCE_DIR}/tools/art/Effects.cpp
  ${CMAKE_SOURCE_DIR}/tools/art/Scenery.cpp)
target_compile_options(draw_game_art PRIVATE ${TESSALINES_WARNINGS})
target_link_libraries(draw_game_art PRIVATE art_drawing)
add_custom_target(game_art
  COMMAND draw_game_art ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/docs/art.png
  COMMAND make_manifest ${CMAKE_SOURCE_DIR}/assets
  COMMENT "Drawing the game's pictures into assets/graphics/ and docs/art.png"
  VERBATIM)
