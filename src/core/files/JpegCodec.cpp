#include "files/JpegCodec.h"

#include "program/Exception.h"
#include "program/Messages.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr int Quality = 90;
constexpr int PaletteColors = 236;

// A few hundred scans is far beyond any real progressive file (libjpeg's own
// scripts use about ten), while each scan costs a pass over the whole
// picture: a small file with thousands of them would stall the program.
constexpr int MaxScans = 500;

// What libjpeg may hold for whole-picture buffers (progressive coefficients,
// the two-pass quantiser's copy). Enough for the largest paper in 4:2:0
// progressive form; anything bigger is refused before it is allocated.
constexpr long MaxDecoderMemory = 1L << 30;

// Room first given to the compressed data; untouched pages cost nothing, and
// a paper rarely needs more than a byte per pixel at quality 90.
constexpr std::size_t MinOutputCapacity = 64 * 1024;

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the guarded call below, which turns the code into an
// exception once no libjpeg frame is left on the stack.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jumpToGuard(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // We never give libjpeg temporary files, so needing them means that the
    // whole-picture buffers did not fit into MaxDecoderMemory.
    if (err->pub.msg_code == JERR_NO_BACKING_STORE)
        err->pub.msg_code = JERR_OUT_OF_MEMORY;
    std::longjmp(err->jump, 1);
}

// Warnings (a file that ends early, corrupt data) are ignored: libjpeg
// decodes what it can and fills in the rest.
void ignoreMessage(j_common_ptr, int) {}
void printNothing(j_common_ptr) {}

void initErrorManager(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpToGuard;
    err.pub.emit_message = ignoreMessage;
    err.pub.output_message = printNothing;
}

[[noreturn]] void throwJpegError(const ErrorManager& err)
{
    throw EJPEG(err.pub.msg_code, msg::withNumber(msg::JpegError, err.pub.msg_code));
}

void refuseTooManyScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// Pixel rows in plain memory: the first row and the distance between rows.
struct PlainRows {
    std::uint8_t* first = nullptr;
    std::size_t stride = 0;
    JSAMPROW row(JDIMENSION y) const { return first + std::size_t(y) * stride; }
};

// What a decoded row holds: blue, green, red samples; palette indexes (grey
// pictures, and colour ones for a palette display); or four CMYK samples,
// turned into blue, green, red row by row.
enum class OutputKind { Rgb, Indexed, Cmyk };

struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool paletteDisplay = false;
    OutputKind kind = OutputKind::Rgb;
    PlainRows target;                // the picture's rows, filled by readRows
    std::uint8_t* cmykRow = nullptr; // one row of four samples a pixel

    Decoder()
    {
        initErrorManager(err);
        info.err = &err.pub;
        progress.progress_monitor = refuseTooManyScans;
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

using DecodeStep = void (*)(Decoder&);

// The one place that catches libjpeg's jump while decoding. Nothing in a
// step may own memory or anything else with a destructor.
bool guardedDecode(Decoder* decoder, DecodeStep step)
{
    if (setjmp(decoder->err.jump))
        return false;
    step(*decoder);
    return true;
}

void chooseOutput(Decoder& d)
{
    jpeg_decompress_struct& info = d.info;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        d.kind = OutputKind::Indexed;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        // A 24-bit Bitmap stores blue, green, red: let libjpeg write that.
        info.out_color_space = d.paletteDisplay ? JCS_RGB : JCS_EXT_BGR;
        d.kind = d.paletteDisplay ? OutputKind::Indexed : OutputKind::Rgb;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK; // converted to RGB by convertCmykRow
        d.kind = OutputKind::Cmyk;
        break;
    default:
        ERREXIT(&info, JERR_CONVERSION_NOTIMPL);
    }
    if (d.kind == OutputKind::Indexed) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = PaletteColors;
    }
}

void startDecoding(Decoder& d)
{
    jpeg_decompress_struct& info = d.info;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = MaxDecoderMemory;
    info.progress = &d.progress;
    jpeg_mem_src(&info, d.data, static_cast<unsigned long>(d.size));
    jpeg_read_header(&info, TRUE);

    // Refused before libjpeg or the program allocate anything that size.
    if (std::int64_t(info.image_width) * info.image_height > Bitmap::MaxPixels)
        ERREXIT(&info, JERR_IMAGE_TOO_BIG);

    chooseOutput(d);
    info.scale_num = 1;
    info.scale_denom = 1;
    info.dct_method = JDCT_FLOAT;
    info.do_block_smoothing = TRUE;
    // Decodes a multi-scan file whole and runs the quantiser's first pass, so
    // that the colour map is known before the picture is made.
    jpeg_start_decompress(&info);
}

std::uint8_t scaled(unsigned a, unsigned b)
{
    return std::uint8_t((a * b + 127) / 255);
}

// Four-component files hold CMYK the way Adobe's applications write it:
// each sample is 255 minus the ink, so 255 means no ink. Nearly every CMYK
// file was written so, with Adobe's APP14 marker or without it, and the
// common readers (djpeg, Pillow, ImageMagick) all read them so; YCCK comes
// out of libjpeg in the same form.
void convertCmykRow(const std::uint8_t* cmyk, std::uint8_t* bgr, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        bgr[0] = scaled(cmyk[2], k);
        bgr[1] = scaled(cmyk[1], k);
        bgr[2] = scaled(cmyk[0], k);
    }
}

void readRows(Decoder& d)
{
    jpeg_decompress_struct& info = d.info;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW row = d.kind == OutputKind::Cmyk ? d.cmykRow : d.target.row(y);
        // A memory source never suspends; no row at all would mean a loop
        // without end, so it counts as input that ran out.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
        if (d.kind == OutputKind::Cmyk)
            convertCmykRow(d.cmykRow, d.target.row(y), info.output_width);
    }
    // jpeg_finish_decompress is left out on purpose: it would only read what
    // follows the picture, and junk there must not cost a decoded picture.
}

std::vector<RgbQuad> quantiserColorTable(const jpeg_decompress_struct& info)
{
    std::vector<RgbQuad> table(std::size_t(std::max(info.actual_number_of_colors, 0)));
    const bool gray = info.out_color_components == 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].Red = info.colormap[0][i];
        table[i].Green = info.colormap[gray ? 0 : 1][i];
        table[i].Blue = info.colormap[gray ? 0 : 2][i];
    }
    return table;
}

// A CMYK file on a paletted display: the quantiser only works on RGB, so
// the converted picture is mapped onto a 6 x 6 x 6 colour cube instead.
Bitmap toColorCube(const Bitmap& picture)
{
    constexpr int Levels = 6;
    std::vector<RgbQuad> table;
    for (int r = 0; r < Levels; ++r)
        for (int g = 0; g < Levels; ++g)
            for (int b = 0; b < Levels; ++b)
                table.push_back({std::uint8_t(b * 51), std::uint8_t(g * 51), std::uint8_t(r * 51), 0});
    Bitmap result(picture.width(), picture.height(), 8, std::move(table));
    const auto level = [](std::uint8_t v) { return (v + 25) / 51; };
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* bgr = picture.scanLine(y);
        std::uint8_t* out = result.scanLine(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, bgr += 3)
            out[x] = std::uint8_t((level(bgr[2]) * Levels + level(bgr[1])) * Levels + level(bgr[0]));
    }
    return result;
}

Bitmap makeTarget(const Decoder& d)
{
    const auto width = std::int32_t(d.info.output_width);
    const auto height = std::int32_t(d.info.output_height);
    if (d.kind == OutputKind::Indexed)
        return Bitmap(width, height, 8, quantiserColorTable(d.info));
    return Bitmap(width, height, 24);
}

// Collects the compressed bytes in one malloc'd block that grows by
// doubling. Plain memory, so that a jump out of libjpeg leaks nothing: the
// Encoder's destructor frees it.
struct MemoryDestination {
    jpeg_destination_mgr pub{};
    std::uint8_t* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
};

void startOutput(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean growOutput(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const std::size_t oldCapacity = dest->capacity;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(dest->buffer, oldCapacity * 2));
    if (grown == nullptr)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    dest->buffer = grown;
    dest->capacity = oldCapacity * 2;
    dest->pub.next_output_byte = grown + oldCapacity;
    dest->pub.free_in_buffer = dest->capacity - oldCapacity;
    return TRUE;
}

void endOutput(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->used = dest->capacity - dest->pub.free_in_buffer;
}

struct Encoder {
    jpeg_compress_struct info{};
    ErrorManager err{};
    MemoryDestination dest;
    PlainRows source;
    J_COLOR_SPACE sourceSpace = JCS_EXT_BGR;
    int sourceComponents = 3;
    JDIMENSION width = 0;
    JDIMENSION height = 0;

    Encoder()
    {
        initErrorManager(err);
        info.err = &err.pub;
        dest.pub.init_destination = startOutput;
        dest.pub.empty_output_buffer = growOutput;
        dest.pub.term_destination = endOutput;
    }
    ~Encoder()
    {
        jpeg_destroy_compress(&info);
        std::free(dest.buffer);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// The one place that catches libjpeg's jump while encoding.
bool guardedEncode(Encoder* encoder)
{
    if (setjmp(encoder->err.jump))
        return false;
    jpeg_compress_struct& info = encoder->info;
    jpeg_create_compress(&info);
    info.dest = &encoder->dest.pub;
    info.image_width = encoder->width;
    info.image_height = encoder->height;
    info.input_components = encoder->sourceComponents;
    // The paper's own blue-green-red order; libjpeg converts it to YCbCr
    // exactly as it would RGB rows, so the file is the same as from JCS_RGB.
    info.in_color_space = encoder->sourceSpace;
    jpeg_set_defaults(&info);
    info.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&info, Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = encoder->source.row(info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// A 32-bit copy without masks of a picture whose rows libjpeg cannot read
// directly. The words of rgbRow() are that layout in a little-endian memory.
Bitmap toPlainBgr(const Bitmap& picture)
{
    Bitmap copy(picture.width(), picture.height(), 32);
    std::vector<std::uint32_t> row(std::size_t(picture.width()));
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        picture.rgbRow(y, 0, picture.width(), row.data());
        std::memcpy(copy.scanLine(y), row.data(), row.size() * sizeof row[0]);
    }
    return copy;
}

std::vector<std::uint8_t> compress(const Bitmap& picture)
{
    Encoder encoder;
    encoder.width = JDIMENSION(picture.width());
    encoder.height = JDIMENSION(picture.height());
    encoder.source.first = const_cast<std::uint8_t*>(picture.bits()); // libjpeg only reads it
    encoder.source.stride = picture.bytesPerLine();
    encoder.sourceSpace = picture.bitsPerPixel() == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    encoder.sourceComponents = picture.bitsPerPixel() == 32 ? 4 : 3;

    const std::size_t pixels = std::size_t(picture.width()) * std::size_t(picture.height());
    encoder.dest.capacity = std::max(pixels, MinOutputCapacity);
    encoder.dest.buffer = static_cast<std::uint8_t*>(std::malloc(encoder.dest.capacity));
    if (encoder.dest.buffer == nullptr)
        throw EOutOfResources(msg::OutOfResources);

    if (!guardedEncode(&encoder))
        throwJpegError(encoder.err);
    return std::vector<std::uint8_t>(encoder.dest.buffer, encoder.dest.buffer + encoder.dest.used);
}

} // namespace

Bitmap decodeJpeg(const std::uint8_t* data, std::size_t size, bool paletteDisplay)
{
    Decoder decoder;
    decoder.data = data;
    decoder.size = size;
    decoder.paletteDisplay = paletteDisplay;
    if (!guardedDecode(&decoder, startDecoding))
        throwJpegError(decoder.err);

    Bitmap picture = makeTarget(decoder);
    std::vector<std::uint8_t> cmykRow;
    if (decoder.kind == OutputKind::Cmyk) {
        cmykRow.resize(std::size_t(decoder.info.output_width) * 4);
        decoder.cmykRow = cmykRow.data();
    }
    decoder.target.first = picture.bits();
    decoder.target.stride = picture.bytesPerLine();
    if (!guardedDecode(&decoder, readRows))
        throwJpegError(decoder.err);

    if (decoder.kind == OutputKind::Cmyk && paletteDisplay)
        return toColorCube(picture);
    return picture;
}

std::vector<std::uint8_t> encodeJpeg(const Bitmap& picture)
{
    if (picture.isEmpty())
        return {};
    if (picture.isPlainBgr())
        return compress(picture);
    return compress(toPlainBgr(picture));
}
