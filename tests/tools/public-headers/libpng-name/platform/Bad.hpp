/*
 * Exposes libpng's reader struct in a platform header's function declaration.
 */
#pragma once
struct png_struct_def;
namespace platform {
void decode(png_struct_def* reader);
}
