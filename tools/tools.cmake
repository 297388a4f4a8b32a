# Build-time tools: the resource table and classes of the embedded engine assets (generated into the
# app library at every build from the list and files of app/embedded/), the drawing of those
# pictures, and the asset manifest of assets/. Included from the top-level CMakeLists.txt after the
# libraries.

# --- embedded engine assets ----------------------------------------------------------------------
# app/embedded/list.txt is the one list of them: from it and the files it names, embed_resources
# writes the resource table (compiled into app) and the asset classes that app/EmbeddedImages.hpp,
# app/EmbeddedFont.hpp and DefaultAssetLibrary.cpp expand (included as "app/EmbeddedAssets.inc").
set(TESSALINES_EMBEDDED_DIR ${CMAKE_SOURCE_DIR}/app/embedded)
add_executable(embed_resources ${CMAKE_SOURCE_DIR}/tools/embed/EmbedResources.cpp)
target_compile_options(embed_resources PRIVATE ${TESSALINES_WARNINGS})
# The kinds' names and values come from the platform's one table of them (a header alone).
target_include_directories(embed_resources PRIVATE ${TESSALINES_INCLUDE_ROOT}/platform-public)
set(embedded_table ${CMAKE_BINARY_DIR}/generated/EmbeddedResourceTable.cpp)
set(embedded_classes ${CMAKE_BINARY_DIR}/generated/app/EmbeddedAssets.inc)
tessalines_add_depfile_command(OUTPUT ${embedded_table} ${embedded_classes}
  COMMAND embed_resources ${TESSALINES_EMBEDDED_DIR}/list.txt ${embedded_table} ${embedded_classes}
          ${CMAKE_BINARY_DIR}/generated/embedded.d
  DEPENDS embed_resources ${TESSALINES_EMBEDDED_DIR}/list.txt
  DEPFILE ${CMAKE_BINARY_DIR}/generated/embedded.d
  COMMENT "Embedding the engine assets of app/embedded/list.txt"
  VERBATIM)
target_sources(app PRIVATE ${embedded_table} ${embedded_classes})
target_include_directories(app PUBLIC ${CMAKE_BINARY_DIR}/generated)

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
target_include_directories(make_manifest PRIVATE ${TESSALINES_INCLUDE_ROOT}/platform-public)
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
