/*
 * Exposes libjpeg's decompressor struct in a platform header's declaration.
 */
#pragma once
struct jpeg_decompress_struct;
namespace platform {
void decode(jpeg_decompress_struct* reader);
}
