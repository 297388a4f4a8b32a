#include "platform/media/ImageDecoder.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/render/BitmapData.hpp"

namespace platform {

namespace {

// --- shared --------------------------------------------------------------------------------------

std::string tooLarge(std::uint32_t width, std::uint32_t height) {
    return "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
}

std::string damaged(const std::string& reason) { return "the image data is damaged (" + reason + ")"; }

bool withinCaps(std::uint32_t width, std::uint32_t height) {
    return width <= static_cast<std::uint32_t>(ImageDecoder::maxSide) &&
           height <= static_cast<std::uint32_t>(ImageDecoder::maxSide) &&
           std::uint64_t{width} * height <= ImageDecoder::maxPixels;
}

std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Turns a row that a library wrote as R, G, B, A bytes into premultiplied 0xAARRGGBB, in place.
void rgbaToArgb(std::uint32_t* row, std::size_t width) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (std::size_t i = 0; i < width; ++i, bytes += 4) {
        std::uint32_t argb =
            std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
        row[i] = premultiply(argb);
    }
}

// Copies a library's message into a fixed buffer: the callbacks that do it are left by longjmp, so
// nothing they hold may need a destructor.
void keepMessage(char (&to)[JMSG_LENGTH_MAX], const char* message) {
    std::snprintf(to, sizeof to, "%s", message ? message : "unknown reason");
}

// --- PNG -----------------------------------------------------------------------------------------

constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The largest chunk libpng may buffer whole. Only PLTE and tRNS (at most 768 bytes) are read that
// way once the other ancillary chunks are skipped; image data streams through a small window.
constexpr png_alloc_size_t maxPngChunkBytes = 64 * 1024;

std::string chunkName(const std::uint8_t* type) {
    bool letters = std::all_of(type, type + 4, [](std::uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    return letters ? "the " + std::string(type, type + 4) + " chunk" : "a chunk";
}

// Reads the claimed size and walks the chunks up to IEND before libpng sees the data: a size over
// the caps or a length beyond the bytes present is refused here, before anything is allocated.
bool checkPngLayout(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (size < 33 || bigEndian(data + 8, 4) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        error = damaged("the header is missing or cut short");
        // The size can still be the real reason when the header is there but cut after it.
        if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
            !withinCaps(bigEndian(data + 16, 4), bigEndian(data + 20, 4)))
            error = tooLarge(bigEndian(data + 16, 4), bigEndian(data + 20, 4));
        return false;
    }
    if (std::uint32_t width = bigEndian(data + 16, 4), height = bigEndian(data + 20, 4); !withinCaps(width, height)) {
        error = tooLarge(width, height);
        return false;
    }
    for (std::size_t at = sizeof pngSignature; at < size;) {
        if (size - at < 12) {
            error = damaged("the data ends inside a chunk");
            return false;
        }
        std::uint32_t length = bigEndian(data + at, 4);
        std::size_t left = size - at - 12;  // after the length, type and CRC fields
        if (length > left) {
            error = damaged(chunkName(data + at + 4) + " claims " + std::to_string(length) + " bytes, only " +
                            std::to_string(left) + " are left");
            return false;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 12 + std::size_t{length};
    }
    return true;
}

struct PngSource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

void pngFail(png_structp png, png_const_charp message) {
    keepMessage(static_cast<PngSource*>(png_get_error_ptr(png))->message, message);
    png_longjmp(png, 1);
}

void pngWarn(png_structp, png_const_charp) {
    // Warnings are about chunks libpng drops and decodes on without; nobody reads them.
}

void pngRead(png_structp png, png_bytep to, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "the data ends early");
    std::memcpy(to, source->data + source->at, length);
    source->at += length;
}

// Owns libpng's state; the steps below each set their own return point, and hold nothing that
// needs a destructor, since libpng leaves them by longjmp.
class PngDecoder {
public:
    PngDecoder(const std::uint8_t* data, std::size_t size) {
        _source.data = data;
        _source.size = size;
        _png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &_source, pngFail, pngWarn);
        if (_png) _info = png_create_info_struct(_png);
    }
    ~PngDecoder() { png_destroy_read_struct(&_png, _info ? &_info : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    bool created() const { return _png && _info; }
    const char* message() const { return _source.message; }

    // Reads up to the image data and sets the transformations to 8-bit RGBA.
    bool readHeader() {
        if (setjmp(png_jmpbuf(_png))) return false;
        png_set_user_limits(_png, ImageDecoder::maxSide, ImageDecoder::maxSide);
        png_set_chunk_malloc_max(_png, maxPngChunkBytes);
        // Every ancillary chunk but tRNS is skipped unread: none changes the pixels as decoded here
        // (no gamma or colour management), and some are compressed text or profiles.
        png_set_keep_unknown_chunks(_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_read_fn(_png, &_source, pngRead);
        png_read_info(_png, _info);
        png_byte colorType = png_get_color_type(_png, _info);
        _transparent = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(_png, _info, PNG_INFO_tRNS) != 0;
        png_set_expand(_png);  // palettes, grey below 8 bits, and a colour key into alpha
        png_set_strip_16(_png);
        if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(_png);
        if (!_transparent) png_set_filler(_png, 0xFF, PNG_FILLER_AFTER);
        _passes = png_set_interlace_handling(_png);
        png_read_update_info(_png, _info);
        _width = png_get_image_width(_png, _info);
        _height = png_get_image_height(_png, _info);
        // Rows are written straight into the pixels, so their layout must be exactly 4 bytes a pixel.
        if (png_get_rowbytes(_png, _info) != std::size_t{_width} * 4) png_error(_png, "unexpected pixel layout");
        return true;
    }

    // Decodes into pixels, which has room reserved for the whole image. Rows are added as they are
    // decoded, so a file that claims a large picture but ends early costs only what it held; an
    // interlaced one spreads every pass over the whole picture, so it needs every row at once.
    bool readRows(std::vector<std::uint32_t>& pixels) {
        if (setjmp(png_jmpbuf(_png))) return false;
        const std::size_t width = _width;
        if (_passes > 1) pixels.resize(width * _height);
        for (int pass = 0; pass < _passes; ++pass) {
            for (std::size_t y = 0; y < _height; ++y) {
                if (pixels.size() < (y + 1) * width) pixels.resize((y + 1) * width);
                png_read_row(_png, reinterpret_cast<png_bytep>(pixels.data() + y * width), nullptr);
            }
        }
        return true;
    }

    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }
    bool transparent() const { return _transparent; }

private:
    PngSource _source;
    png_structp _png = nullptr;
    png_infop _info = nullptr;
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    bool _transparent = false;
    int _passes = 1;
};

bool decodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    if (!checkPngLayout(data, size, error)) return false;
    PngDecoder decoder(data, size);
    if (!decoder.created()) {
        error = "not enough memory to read the image";
        return false;
    }
    if (!decoder.readHeader()) {
        error = damaged(decoder.message());
        return false;
    }
    if (!withinCaps(decoder.width(), decoder.height())) {
        error = tooLarge(decoder.width(), decoder.height());
        return false;
    }
    out.pixels.reserve(std::size_t{decoder.width()} * decoder.height());
    if (!decoder.readRows(out.pixels)) {
        error = damaged(decoder.message());
        return false;
    }
    rgbaToArgb(out.pixels.data(), out.pixels.size());
    out.width = static_cast<Int>(decoder.width());
    out.height = static_cast<Int>(decoder.height());
    out.transparent = decoder.transparent();
    return true;
}

// --- JPEG ----------------------------------------------------------------------------------------

// Walks the marker segments up to the frame header: every segment must fit in the bytes present,
// and the size the frame claims is checked against the caps before the decoder is set up.
bool checkJpegLayout(const std::uint8_t* data, std::size_t size, std::string& error) {
    for (std::size_t at = 2; at + 4 <= size;) {
        if (data[at] != 0xFF) return true;  // the decoder names what it finds instead of a marker
        std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;  // markers without a segment
            continue;
        }
        std::size_t length = bigEndian(data + at + 2, 2);
        if (length < 2 || length > size - at - 2) {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", marker);
            error = damaged("the segment of marker " + std::string(name) + " claims " + std::to_string(length) +
                            " bytes, only " + std::to_string(size - at - 2) + " are left");
            return false;
        }
        // SOF0 to SOF15, which share their codes with DHT, JPG and DAC.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) {
            std::uint32_t height = bigEndian(data + at + 5, 2), width = bigEndian(data + at + 7, 2);
            if (!withinCaps(width, height)) {
                error = tooLarge(width, height);
                return false;
            }
            return true;
        }
        if (frame || marker == 0xDA) return true;  // the decoder reports a frame or scan out of place
        at += 2 + length;
    }
    return true;
}

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    int code = 0;
};

[[noreturn]] void jpegFailWith(j_common_ptr info, const char* message) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    keepMessage(errors->message, message);
    errors->code = -1;
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void jpegFail(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    keepMessage(errors->message, message);
    errors->code = info->err->msg_code;
    std::longjmp(errors->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace output
    switch (info->err->msg_code) {
        case JWRN_ADOBE_XFORM:
        case JWRN_BOGUS_ICC:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:
            return;  // odd markers, the pixels are whole
        default:
            // Compressed data that is cut short or corrupt: decoding on would fill the rest of the
            // claimed size with grey, which is how a few hundred bytes pose as a huge picture.
            jpegFail(info);
    }
}

void jpegProgress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > ImageDecoder::maxJpegScans) {
        char message[JMSG_LENGTH_MAX];
        std::snprintf(message, sizeof message, "more than %d scans", ImageDecoder::maxJpegScans);
        jpegFailWith(info, message);
    }
}

// Owns libjpeg's state; as with PngDecoder, each step sets its own return point and holds nothing
// that needs a destructor.
class JpegDecoder {
public:
    JpegDecoder() {
        _info.err = jpeg_std_error(&_errors.manager);
        _errors.manager.error_exit = jpegFail;
        _errors.manager.emit_message = jpegMessage;
        _progress.progress_monitor = jpegProgress;
    }
    ~JpegDecoder() {
        if (_created) jpeg_destroy_decompress(&_info);
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    const char* message() const { return _errors.message; }
    // True when the failure was the working-memory cap rather than the data.
    bool outOfMemory() const { return _errors.code == JERR_NO_BACKING_STORE || _errors.code == JERR_OUT_OF_MEMORY; }

    bool readHeader(const std::uint8_t* data, std::size_t size) {
        if (setjmp(_errors.jump)) return false;
        jpeg_create_decompress(&_info);
        _created = true;
        _info.mem->max_memory_to_use = static_cast<long>(ImageDecoder::maxJpegWorkingBytes);
        _info.progress = &_progress;
        jpeg_mem_src(&_info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&_info, TRUE);
        return true;
    }

    JDIMENSION width() const { return _info.image_width; }
    JDIMENSION height() const { return _info.image_height; }
    bool arithmetic() const { return _info.arith_code != FALSE; }

    // Sets the output to 4 bytes a pixel and reads what must come before the first row; for a
    // progressive file that is every scan.
    bool start() {
        if (setjmp(_errors.jump)) return false;
        _cmyk = _info.jpeg_color_space == JCS_CMYK || _info.jpeg_color_space == JCS_YCCK;
        _info.out_color_space = _cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&_info);
        if (_info.output_components != 4 || _info.output_width != _info.image_width ||
            _info.output_height != _info.image_height)
            jpegFailWith(reinterpret_cast<j_common_ptr>(&_info), "unexpected pixel layout");
        return true;
    }

    // Adds rows to pixels (room reserved for all of them) as they are decoded.
    bool readRows(std::vector<std::uint32_t>& pixels) {
        if (setjmp(_errors.jump)) return false;
        const std::size_t width = _info.output_width;
        while (_info.output_scanline < _info.output_height) {
            const std::size_t y = _info.output_scanline;
            pixels.resize((y + 1) * width);
            std::uint32_t* row = pixels.data() + y * width;
            JSAMPROW rows[] = {reinterpret_cast<JSAMPROW>(row)};
            if (jpeg_read_scanlines(&_info, rows, 1) != 1)
                jpegFailWith(reinterpret_cast<j_common_ptr>(&_info), "no row decoded");
            toArgb(row, width);
        }
        return true;
    }

private:
    void toArgb(std::uint32_t* row, std::size_t width) const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
        for (std::size_t i = 0; i < width; ++i, bytes += 4) {
            std::uint32_t r = bytes[0], g = bytes[1], b = bytes[2];
            if (_cmyk) {
                // Stored inverted, the usual way for CMYK files (and what libjpeg turns YCCK into):
                // ink value times black, rounded.
                auto times = [k = std::uint32_t{bytes[3]}](std::uint32_t c) {
                    std::uint32_t t = c * k + 128;
                    return (t + (t >> 8)) >> 8;
                };
                r = times(r), g = times(g), b = times(b);
            }
            row[i] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }

    jpeg_decompress_struct _info{};
    JpegErrors _errors{};
    jpeg_progress_mgr _progress{};
    bool _created = false;
    bool _cmyk = false;
};

bool decodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    if (!checkJpegLayout(data, size, error)) return false;
    JpegDecoder decoder;
    if (!decoder.readHeader(data, size)) {
        error = damaged(decoder.message());
        return false;
    }
    const std::uint32_t width = decoder.width(), height = decoder.height();
    if (!withinCaps(width, height)) {
        error = tooLarge(width, height);
        return false;
    }
    if (decoder.arithmetic()) {
        // Nothing writes these, and arithmetic coding lets a few bytes stand for any number of pixels.
        error = "it is an arithmetic-coded JPEG, which this program does not read";
        return false;
    }
    if (!decoder.start()) {
        error = decoder.outOfMemory() ? tooLarge(width, height) + " to decode in several scans"
                                      : damaged(decoder.message());
        return false;
    }
    out.pixels.reserve(std::size_t{width} * height);
    if (!decoder.readRows(out.pixels)) {
        error = damaged(decoder.message());
        return false;
    }
    out.width = static_cast<Int>(width);
    out.height = static_cast<Int>(height);
    out.transparent = false;
    return true;
}

}  // namespace

bool ImageDecoder::decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    bool ok = false;
    try {
        if (size >= sizeof pngSignature && std::equal(std::begin(pngSignature), std::end(pngSignature), data)) {
            ok = decodePng(data, size, out, error);
        } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
            ok = decodeJpeg(data, size, out, error);
        } else {
            error = "it is no PNG or JPEG image this program can read";
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory while decoding the picture";
        ok = false;
    }
    if (!ok) out = DecodedImage{};
    return ok;
}

}  // namespace platform
