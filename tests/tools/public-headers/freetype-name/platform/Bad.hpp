/*
 * Exposes FreeType's face record type in a platform header's declaration.
 */
#pragma once
struct FT_FaceRec_;
namespace platform {
void render(FT_FaceRec_* face);
}
