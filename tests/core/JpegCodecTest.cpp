/*
 * Checks the JPEG encoder and decoder against libjpeg itself. Small generated pictures go through
 * encodeJpeg or decodeJpeg, while helpers run the same samples through libjpeg directly, and the
 * two results are compared byte for byte or within a tolerance. Other tests walk a file's marker
 * segments, cut files short, or patch the declared size to reach the error paths. Samples,
 * unpadded rows of interleaved components, is the common form in which pictures from both sides
 * meet. The four-component tests also compare with pictures stored on disk.
 */
#include "files/JpegCodec.h"

#include "program/Exception.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Six flat 16 x 16 blocks (two rows of three), so that every block's middle
// is far from any colour edge and from chroma subsampling's bleed.
const TColor BlockColors[6] = {rgb(255, 0, 0),     rgb(0, 255, 0),  rgb(0, 0, 255),
                               rgb(255, 255, 255), rgb(24, 24, 24), rgb(255, 132, 66)};
// 50 is three MCUs of 16 plus 2 pixels, so the encoder has to fill up the last MCU. A 24-bit row
// takes 150 bytes, which a bitmap pads to 152.
constexpr int BlocksWidth = 50; // not a whole number of MCUs; 24-bit rows padded
constexpr int BlocksHeight = 34;

// Gives the colour a test picture has at a pixel. The two min calls let the last column and row of
// blocks run on to the picture's edge: x = 49 gives 49 / 16 = 3, held at 2, and y = 33 gives 2,
// held at 1. Without them the index would pass the end of the six colours.
TColor blockColorAt(int x, int y)
{
    return BlockColors[std::min(y / 16, 1) * 3 + std::min(x / 16, 2)];
}

// Blocks are numbered row by row, as in BlockColors. Block 4 is column 1, row 1, so its middle is
// (24, 24).
TPoint blockMiddle(int block)
{
    return {(block % 3) * 16 + 8, (block / 3) * 16 + 8};
}

Bitmap blocksPicture(int depth, ColorMasks masks = {})
{
    std::vector<RgbQuad> table;
    // An 8-bit picture can show only what its table holds, so the six colours are the table. The
    // other depths get an empty one.
    if (depth == 8)
        for (TColor c : BlockColors)
            table.push_back({blueOf(c), greenOf(c), redOf(c), 0});
    Bitmap picture(BlocksWidth, BlocksHeight, depth, table, masks);
    for (int y = 0; y < BlocksHeight; ++y)
        for (int x = 0; x < BlocksWidth; ++x)
            picture.setPixelValue(x, y, picture.encode(blockColorAt(x, y)));
    return picture;
}

// Fine detail in every 8 x 8 block, so that the DCT's rounding shows in the
// file: 256 colours, which an 8-bit picture holds in its colour table.
Bitmap texturedPicture(int depth, ColorMasks masks = {})
{
    std::vector<RgbQuad> table;
    // The casts wrap modulo 256, so the channels run at different rates. Entry 10 has blue 370 -
    // 256 = 114, green 245 and red 10. Red alone already makes all 256 entries different.
    for (int i = 0; i < 256; ++i)
        table.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i), 0});
    Bitmap picture(BlocksWidth, BlocksHeight, depth, depth == 8 ? table : std::vector<RgbQuad>{}, masks);
    for (int y = 0; y < BlocksHeight; ++y)
        for (int x = 0; x < BlocksWidth; ++x) {
            // The index mixes both coordinates so that neighbours differ along rows and columns.
            // At (3, 2) it is 21 + 26 + 6 % 5 = 48. The remainder by 256 keeps it inside the
            // table.
            const RgbQuad& q = table[std::size_t(x * 7 + y * 13 + (x * y) % 5) % 256];
            picture.setPixelValue(x, y, picture.encode(rgb(q.Red, q.Green, q.Blue)));
        }
    return picture;
}

// Compares channel by channel, so the tolerance applies to red, green and blue separately and not
// to their sum.
void expectNear(TColor actual, TColor expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR(redOf(actual), redOf(expected), tolerance) << where;
    EXPECT_NEAR(greenOf(actual), greenOf(expected), tolerance) << where;
    EXPECT_NEAR(blueOf(actual), blueOf(expected), tolerance) << where;
}

// Files made with libjpeg itself, from samples and settings a test chooses.
struct Samples {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    // Holds width * components bytes for each row, top row first. Both libjpeg helpers compute row
    // addresses from that, so padding here would shift every later row.
    Bytes data; // rows without padding
};

using Configure = std::function<void(jpeg_compress_struct&)>;

// Compresses samples with libjpeg's defaults and whatever configure changes.
Bytes writeWithLibjpeg(const Samples& samples, const Configure& configure)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it. The standard one ends the process on a fatal error, so a bad configure
    // function stops the whole test run.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself. It may move as
    // it grows, so out and outSize are read only after jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(samples.width);
    info.image_height = JDIMENSION(samples.height);
    info.input_components = samples.components;
    info.in_color_space = samples.space;
    // The defaults depend on in_color_space, so that is set first. configure comes after them, as
    // they would overwrite its changes, and before jpeg_start_compress, which fixes the settings
    // for the file.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(samples.width) * std::size_t(samples.components);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression only reads the samples.
        // next_scanline moves on with each written row and so picks the next one.
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data.data()) + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied before the buffer is freed. jpeg_destroy_compress does not release a
    // buffer made by jpeg_mem_dest, so the free below is needed as well.
    Bytes file(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

// The recipe the program promises for saved files.
void quality90FloatDct(jpeg_compress_struct& info)
{
    info.dct_method = JDCT_FLOAT;
    // TRUE keeps the quantisation values within 1 to 255, as baseline files require.
    jpeg_set_quality(&info, 90, TRUE);
}

// Reads through pixel(), so depth, masks, colour table and row padding no longer matter in the
// result. For a 16-bit picture these are the colours left after rounding to its bit fields, not
// the ones first asked for.
Samples rgbSamplesOf(const Bitmap& picture)
{
    Samples s{picture.width(), picture.height(), 3, JCS_RGB, {}};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const TColor c = picture.pixel(x, y);
            s.data.insert(s.data.end(), {redOf(c), greenOf(c), blueOf(c)});
        }
    return s;
}

// The usual colour file for the decoding tests. It is made by libjpeg and not by encodeJpeg, so a
// fault in the encoder can't hide one in the decoder.
Bytes blocksJpeg()
{
    return writeWithLibjpeg(rgbSamplesOf(blocksPicture(24)), quality90FloatDct);
}

// Decodes to RGB rows with the float DCT and block smoothing.
Samples readWithLibjpeg(const Bytes& file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    // Only warnings and trace messages are silenced. A fatal error still goes to the standard
    // handler, which ends the process.
    err.emit_message = [](j_common_ptr, int) {}; // a file that ends early is expected
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header fills in default output settings, so these three must follow it, and they
    // must precede jpeg_start_decompress, which also works out output_width and output_height.
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_FLOAT;
    info.do_block_smoothing = TRUE;
    jpeg_start_decompress(&info);
    Samples s{int(info.output_width), int(info.output_height), 3, JCS_RGB, {}};
    s.data.resize(std::size_t(s.width) * s.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = s.data.data() + std::size_t(info.output_scanline) * s.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return s;
}

// A JPEG file as its marker segments, to see what a saved file holds.
struct Segment {
    std::uint8_t marker = 0;
    Bytes payload; // without the length field
};

// The marker segments from SOI up to and including the first SOS.
std::vector<Segment> headerSegments(const Bytes& file)
{
    std::vector<Segment> segments;
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8)
        return segments;
    // SOI has no length field, so it is added by hand with an empty payload and the walk starts
    // behind it.
    segments.push_back({0xD8, {}});
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker. Bytes 00 10
        // mean 16, so the payload has 14 bytes and the next marker lies 18 bytes further on.
        const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            break;
        segments.push_back({marker, Bytes(file.begin() + long(at + 4), file.begin() + long(at + 2 + length))});
        // Entropy-coded data follows the SOS segment. It has no length field, so the walk can't go
        // on past it.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

// Rewrites the picture size in the frame header (SOF0 or SOF2).
void setDeclaredSize(Bytes& file, unsigned width, unsigned height)
{
    std::size_t at = 2;
    while (at + 9 <= file.size()) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xC0 || marker == 0xC2) {
            // After the marker (2 bytes), the length (2) and the sample precision (1) come height
            // and then width, high byte first. 65500 is written as FF DC.
            file[at + 5] = std::uint8_t(height >> 8);
            file[at + 6] = std::uint8_t(height);
            file[at + 7] = std::uint8_t(width >> 8);
            file[at + 8] = std::uint8_t(width);
            return;
        }
        at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
    }
    FAIL() << "no frame header";
}

// Returns the libjpeg code carried by the exception that decodeJpeg throws, and checks that the
// message is built from the same code. If nothing is thrown, it records a failure and returns -1,
// because FAIL can't be used in a function that returns a value.
int jpegErrorCode(const Bytes& file, bool paletteDisplay = false)
{
    try {
        decodeJpeg(file.data(), file.size(), paletteDisplay);
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.message(), msg::withNumber(msg::JpegError, e.msgCode()));
        return e.msgCode();
    }
    ADD_FAILURE() << "decoded without an error";
    return -1;
}

TEST(JpegCodecTest, SavedFileIsLibjpegsQuality90FloatDctFileFromEveryDepth)
{
    struct Case {
        const char* name;
        int depth;
        ColorMasks masks;
    };
    // Empty masks leave the layout to the bitmap's default for that depth. The second row puts red
    // in the lowest byte, and the 5-6-5 row has an extra green bit, so an encoder that ignored the
    // masks would mix up channels.
    const Case cases[] = {
        {"32-bit", 32, {}},
        {"32-bit bit fields", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
        {"24-bit", 24, {}},
        {"16-bit 5-5-5", 16, {}},
        {"16-bit 5-6-5", 16, {0xF800, 0x07E0, 0x001F, 0}},
        {"8-bit paletted", 8, {}},
    };
    for (const Case& c : cases) {
        const Bitmap picture = texturedPicture(c.depth, c.masks);
        // The expected file starts from the finished picture's own pixels, so colour lost at 16
        // bits is lost on both sides and the files can be compared exactly, headers included.
        const Bytes expected = writeWithLibjpeg(rgbSamplesOf(picture), quality90FloatDct);
        EXPECT_EQ(encodeJpeg(picture), expected) << c.name;
    }
}

TEST(JpegCodecTest, SavedFileIsBaselineJfifWithQuality90TablesAnd2x2Chroma)
{
    const Bytes file = encodeJpeg(blocksPicture(32));
    const std::vector<Segment> segments = headerSegments(file);
    // Must stop the test here if it fails, since segment 1 is read next. Segment 0 is SOI.
    ASSERT_GE(segments.size(), 3u);
    EXPECT_EQ(segments[1].marker, 0xE0);
    EXPECT_EQ(Bytes(segments[1].payload.begin(), segments[1].payload.begin() + 5), Bytes({'J', 'F', 'I', 'F', 0}));

    int frames = 0;
    for (const Segment& s : segments) {
        // Markers C0 to CF are frame types except for C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning). With C0 left out of the range, a frame that is not baseline
        // is reported.
        if (s.marker >= 0xC1 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC)
            ADD_FAILURE() << "frame type " << std::hex << int(s.marker);
        // The high half of a DQT segment's first byte is the precision: 0 for 8-bit values, 1 for
        // 16-bit ones.
        if (s.marker == 0xDB) {
            EXPECT_EQ(s.payload[0] >> 4, 0) << "8-bit quantisation values";
        }
        if (s.marker != 0xC0)
            continue;
        ++frames;
        // Six bytes hold precision, height, width and component count. Each component then takes
        // three: id, sampling, table number. The sampling bytes are therefore at 7, 10 and 13.
        ASSERT_EQ(s.payload.size(), 6u + 3 * 3);
        EXPECT_EQ(s.payload[5], 3) << "components";
        // The high half is the horizontal factor and the low half the vertical one. 2 x 2 for luma
        // against 1 x 1 for the others means one chroma sample for four pixels.
        EXPECT_EQ(s.payload[7], 0x22) << "luma sampling";
        EXPECT_EQ(s.payload[10], 0x11);
        EXPECT_EQ(s.payload[13], 0x11);
    }
    EXPECT_EQ(frames, 1);

    // The tables as libjpeg reads them back, against libjpeg's own at quality 90.
    jpeg_compress_struct scratch{};
    jpeg_error_mgr scratchErr{};
    scratch.err = jpeg_std_error(&scratchErr);
    jpeg_create_compress(&scratch);
    scratch.in_color_space = JCS_RGB;
    scratch.input_components = 3;
    jpeg_set_defaults(&scratch);
    // No picture is compressed with this object. Setting the quality is enough to fill its
    // quantisation tables.
    jpeg_set_quality(&scratch, 90, TRUE);

    jpeg_decompress_struct reader{};
    jpeg_error_mgr readerErr{};
    reader.err = jpeg_std_error(&readerErr);
    jpeg_create_decompress(&reader);
    jpeg_mem_src(&reader, file.data(), file.size());
    ASSERT_EQ(jpeg_read_header(&reader, TRUE), JPEG_HEADER_OK);
    EXPECT_TRUE(reader.saw_JFIF_marker);
    EXPECT_FALSE(reader.progressive_mode);
    // Table 0 serves luma and table 1 chroma. The null check must stop the test, as the loop below
    // reads through the pointer.
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(reader.quant_tbl_ptrs[t], nullptr);
        for (int i = 0; i < DCTSIZE2; ++i)
            EXPECT_EQ(reader.quant_tbl_ptrs[t]->quantval[i], scratch.quant_tbl_ptrs[t]->quantval[i])
                << "table " << t << " entry " << i;
    }
    jpeg_destroy_decompress(&reader);
    jpeg_destroy_compress(&scratch);
}

TEST(JpegCodecTest, EmptyPictureGivesNoBytes)
{
    // Covers no picture at all, zero width and zero height separately. The result is an empty byte
    // vector and no exception.
    EXPECT_TRUE(encodeJpeg(Bitmap()).empty());
    EXPECT_TRUE(encodeJpeg(Bitmap(0, 7, 32)).empty());
    EXPECT_TRUE(encodeJpeg(Bitmap(7, 0, 24)).empty());
}

TEST(JpegCodecTest, SaveAndLoadKeepSizeAndColoursFromEveryDepth)
{
    for (int depth : {32, 24, 16, 8}) {
        const Bitmap source = blocksPicture(depth);
        const Bytes file = encodeJpeg(source);
        const Bitmap loaded = decodeJpeg(file.data(), file.size());
        ASSERT_EQ(loaded.width(), BlocksWidth);
        ASSERT_EQ(loaded.height(), BlocksHeight);
        EXPECT_EQ(loaded.bitsPerPixel(), 24);
        EXPECT_TRUE(loaded.colorTable().empty());
        for (int block = 0; block < 6; ++block) {
            const TPoint p = blockMiddle(block);
            // The reference is the source's own pixel and not BlockColors, because a 16-bit
            // picture has already rounded the colour before it is saved.
            expectNear(loaded.pixel(p.X, p.Y), source.pixel(p.X, p.Y), 6,
                       std::to_string(depth) + "-bit block " + std::to_string(block));
        }
        // The right-hand columns past the last whole MCU, and the padding.
        expectNear(loaded.pixel(BlocksWidth - 1, 8), blockColorAt(BlocksWidth - 1, 8), 12, "last column");
    }
}

TEST(JpegCodecTest, LoadedPictureIsLibjpegsFloatDctDecode)
{
    const Samples source = rgbSamplesOf(texturedPicture(24));
    const Bytes baseline = writeWithLibjpeg(source, quality90FloatDct);
    // Block smoothing guesses the coefficients a progressive file has not
    // sent yet, so it shows in a file that ends early.
    Bytes progressive = writeWithLibjpeg(source, [](jpeg_compress_struct& info) {
        quality90FloatDct(info);
        jpeg_simple_progression(&info);
    });
    // The early scans of a progressive file cover the whole picture coarsely and later ones refine
    // it. A third of the bytes therefore leaves some coefficients unknown, which smoothing then
    // estimates.
    progressive.resize(progressive.size() / 3);
    const std::pair<const char*, Bytes> files[] = {{"baseline", baseline}, {"progressive, cut short", progressive}};
    for (const auto& [name, file] : files) {
        const Samples expected = readWithLibjpeg(file);
        const Bitmap loaded = decodeJpeg(file.data(), file.size());
        ASSERT_EQ(loaded.bitsPerPixel(), 24) << name;
        // Exact equality: a different DCT method, or smoothing left off, would change some samples
        // here.
        EXPECT_EQ(rgbSamplesOf(loaded).data, expected.data) << name;
    }
}

TEST(JpegCodecTest, PaletteDisplayQuantisesColourFileTo236Colours)
{
    const Bytes file = blocksJpeg();
    const Bitmap loaded = decodeJpeg(file.data(), file.size(), true);
    EXPECT_EQ(loaded.bitsPerPixel(), 8);
    // The six blocks have six different colours, so a smaller table could not show them all.
    EXPECT_GE(loaded.colorTable().size(), 6u);
    EXPECT_LE(loaded.colorTable().size(), 236u);
    for (int block = 0; block < 6; ++block) {
        const TPoint p = blockMiddle(block);
        expectNear(loaded.pixel(p.X, p.Y), BlockColors[block], 10, "block " + std::to_string(block));
    }
}

TEST(JpegCodecTest, GrayscaleFileLoadsAsPalettedGreys)
{
    // A ramp in which the sample value equals x, so that the expected grey of a column is simply
    // its number.
    Samples gray{256, 8, 1, JCS_GRAYSCALE, {}};
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x)
            gray.data.push_back(std::uint8_t(x));
    const Bytes file = writeWithLibjpeg(gray, quality90FloatDct);

    for (bool paletteDisplay : {false, true}) {
        const Bitmap loaded = decodeJpeg(file.data(), file.size(), paletteDisplay);
        ASSERT_EQ(loaded.bitsPerPixel(), 8);
        ASSERT_EQ(loaded.width(), 256);
        ASSERT_EQ(loaded.height(), 8);
        ASSERT_FALSE(loaded.colorTable().empty());
        // 256 greys must share at most 236 entries, so some columns can't be exact. The tolerance
        // of 8 below allows for that.
        EXPECT_LE(loaded.colorTable().size(), 236u);
        for (const RgbQuad& q : loaded.colorTable()) {
            EXPECT_EQ(q.Red, q.Green);
            EXPECT_EQ(q.Green, q.Blue);
        }
        // Steps of 15 land on both ends of the ramp, 0 and 255, where clipping or a short table
        // would show first.
        for (int x = 0; x < 256; x += 15)
            EXPECT_NEAR(redOf(loaded.pixel(x, 4)), x, 8) << "x " << x;
    }
}

// Four-component files store CMYK the way Adobe's applications do: each
// sample is 255 minus the ink. Nearly every such file in the world was
// written so, marker or not, and every common reader takes them so.
TEST(JpegCodecTest, FourComponentFilesAreConvertedToRgb)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE fileSpace;
        bool adobeMarker;
        bool paletteDisplay;
    };
    const Case cases[] = {
        {"Adobe CMYK", JCS_CMYK, true, false},
        {"Adobe YCCK", JCS_YCCK, true, false},
        {"CMYK without the Adobe marker", JCS_CMYK, false, false},
        {"Adobe CMYK on a paletted display", JCS_CMYK, true, true},
    };
    for (const Case& c : cases) {
        Samples cmyk{BlocksWidth, BlocksHeight, 4, JCS_CMYK, {}};
        for (int y = 0; y < BlocksHeight; ++y)
            for (int x = 0; x < BlocksWidth; ++x) {
                const TColor color = blockColorAt(x, y);
                // Black ink takes up the distance from the brightest channel to white, and rest is
                // what remains for the colours. For (24, 24, 24) k is 231, rest is 24 and the
                // other inks are 0, so the stored samples are 255, 255, 255, 24.
                const int k = 255 - std::max({redOf(color), greenOf(color), blueOf(color)});
                const int rest = 255 - k;
                for (int ink : {rest - redOf(color), rest - greenOf(color), rest - blueOf(color), k}) {
                    // Colour inks are scaled up to the share that black leaves, while black itself
                    // stays as it is. The test for rest == 0 avoids a division by zero for pure
                    // black.
                    const int inkScaled = ink == k || rest == 0 ? ink : ink * 255 / rest;
                    cmyk.data.push_back(std::uint8_t(255 - inkScaled));
                }
            }
        const Bytes file = writeWithLibjpeg(cmyk, [&](jpeg_compress_struct& info) {
            // jpeg_set_colorspace also sets write_Adobe_marker, so the flag must be assigned
            // afterwards or the case without a marker would still get one.
            jpeg_set_colorspace(&info, c.fileSpace);
            info.write_Adobe_marker = c.adobeMarker;
            jpeg_set_quality(&info, 95, TRUE);
        });
        const Bitmap loaded = decodeJpeg(file.data(), file.size(), c.paletteDisplay);
        ASSERT_EQ(loaded.width(), BlocksWidth) << c.name;
        EXPECT_EQ(loaded.bitsPerPixel(), c.paletteDisplay ? 8 : 24) << c.name;
        EXPECT_LE(loaded.colorTable().size(), 236u);
        // The colour cube of a paletted display is coarser than the file.
        const int tolerance = c.paletteDisplay ? 30 : 10;
        for (int block = 0; block < 6; ++block) {
            const TPoint p = blockMiddle(block);
            expectNear(loaded.pixel(p.X, p.Y), BlockColors[block], tolerance,
                       std::string(c.name) + " block " + std::to_string(block));
        }
    }
}

// The same samples read as the same colour with and without Adobe's APP14
// marker: 255 is no ink, 0 full ink.
TEST(JpegCodecTest, CmykSamplesReadInvertedWithOrWithoutTheAdobeMarker)
{
    struct Case {
        std::uint8_t c, m, y, k;
        TColor expected;
    };
    // The expected channel is colour sample * black sample / 255. For the last row, 200 * 230 /
    // 255 is 180, 100 gives 90 and 50 gives 45.
    const Case cases[] = {
        {255, 0, 0, 255, clRed},       // magenta and yellow ink, no black
        {0, 255, 255, 0, clBlack},     // full cyan and black ink
        {255, 255, 255, 255, clWhite}, // no ink at all
        {0, 0, 0, 0, clBlack},         {255, 255, 255, 128, rgb(128, 128, 128)}, {200, 100, 50, 230, rgb(180, 90, 45)},
    };
    for (const Case& c : cases)
        for (const bool adobeMarker : {true, false}) {
            // One flat colour over the whole picture leaves no edges, so the narrow tolerance of 3
            // is enough.
            Samples cmyk{16, 16, 4, JCS_CMYK, {}};
            for (int i = 0; i < 16 * 16; ++i)
                cmyk.data.insert(cmyk.data.end(), {c.c, c.m, c.y, c.k});
            const Bytes file = writeWithLibjpeg(cmyk, [&](jpeg_compress_struct& info) {
                jpeg_set_colorspace(&info, JCS_CMYK);
                info.write_Adobe_marker = adobeMarker;
                jpeg_set_quality(&info, 95, TRUE);
            });
            const Bitmap loaded = decodeJpeg(file.data(), file.size());
            expectNear(loaded.pixel(8, 8), c.expected, 3,
                       "samples " + std::to_string(c.c) + "," + std::to_string(c.m) + "," + std::to_string(c.y) + "," +
                           std::to_string(c.k) + (adobeMarker ? " with" : " without") + " the Adobe marker");
        }
}

// A binary PPM (P6, maxval 255) as rows of RGB samples.
Samples readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Samples s;
    in >> magic >> s.width >> s.height >> maxval;
    // Exactly one whitespace byte separates the header from the samples. Skipping more could
    // swallow a first sample that happens to have the value of a space or newline.
    in.get();
    EXPECT_EQ(magic, "P6") << path;
    EXPECT_EQ(maxval, 255) << path;
    s.data.resize(std::size_t(s.width) * std::size_t(s.height) * 3);
    in.read(reinterpret_cast<char*>(s.data.data()), std::streamsize(s.data.size()));
    // A file with fewer samples than its header promises sets the stream's fail state and is
    // caught here.
    EXPECT_TRUE(in) << path;
    return s;
}

// A file that can't be opened gives an empty result and no error, so the caller has to check for
// that.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CMYK and YCCK files with and without Adobe's marker, each beside the
// picture djpeg -dct float shows for it (tests/fixtures/cmyk/README.md):
// every pixel within 2 of djpeg's on every channel.
TEST(JpegCodecTest, FourComponentFilesLoadAsDjpegShowsThem)
{
    const std::string folder = std::string(ZUNPAKO_FIXTURES_DIR) + "/cmyk/";
    for (const char* name : {"cmyk-adobe", "cmyk-plain", "cmyk-jfif", "ycck-adobe"}) {
        const Bytes file = readFile(folder + name + ".jpg");
        ASSERT_FALSE(file.empty()) << name;
        const Samples djpeg = readPpm(folder + name + ".ppm");
        const Bitmap loaded = decodeJpeg(file.data(), file.size());
        ASSERT_EQ(loaded.width(), djpeg.width) << name;
        ASSERT_EQ(loaded.height(), djpeg.height) << name;
        EXPECT_EQ(loaded.bitsPerPixel(), 24) << name;
        int differing = 0;
        for (int y = 0; y < djpeg.height; ++y)
            for (int x = 0; x < djpeg.width; ++x) {
                const std::uint8_t* rgb = &djpeg.data[(std::size_t(y) * djpeg.width + x) * 3];
                const TColor found = loaded.pixel(x, y);
                const bool near = std::abs(redOf(found) - rgb[0]) <= 2 && std::abs(greenOf(found) - rgb[1]) <= 2 &&
                                  std::abs(blueOf(found) - rgb[2]) <= 2;
                // The counter goes up for every pixel that is too far off, but only the first
                // three are printed. A wholly wrong picture thus gives a short log, and the check
                // below still reports the full count.
                if (!near && differing++ < 3)
                    ADD_FAILURE() << name << " at (" << x << ", " << y << "): (" << int(redOf(found)) << ", "
                                  << int(greenOf(found)) << ", " << int(blueOf(found)) << "), djpeg (" << int(rgb[0])
                                  << ", " << int(rgb[1]) << ", " << int(rgb[2]) << ")";
            }
        EXPECT_EQ(differing, 0) << name << ": pixels further than 2 from djpeg's";
    }
}

TEST(JpegCodecTest, TruncatedFileDecodesToFullSize)
{
    Bytes file = blocksJpeg();
    // Cut in the middle of the entropy-coded data, past the headers.
    std::size_t scanStart = 0;
    // SOI takes 2 bytes, and another segment takes its marker and length (4) plus the payload. The
    // sum through SOS is the offset of the first entropy-coded byte.
    for (const Segment& s : headerSegments(file))
        scanStart += s.marker == 0xD8 ? 2 : 4 + s.payload.size();
    ASSERT_LT(scanStart, file.size());
    file.resize(scanStart + (file.size() - scanStart) / 2);
    const Bitmap loaded = decodeJpeg(file.data(), file.size());
    EXPECT_EQ(loaded.width(), BlocksWidth);
    EXPECT_EQ(loaded.height(), BlocksHeight);
    // The first block is coded at the start of the scan, so it must survive the cut. Nothing is
    // claimed about the colours further down.
    expectNear(loaded.pixel(8, 8), BlockColors[0], 6, "first block");
}

TEST(JpegCodecTest, FatalLibjpegErrorsCarryTheirCodes)
{
    // A 1 x 1 24-bit BMP file.
    const std::uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40,   0,    0,    0, 1, 0,
                                0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,    0,    0,    0, 0, 0,
                                0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0x20, 0x40, 0x80, 0};
    static_assert(sizeof(bmp) == 58, "a whole BMP file");
    // The length 0x43 is 67: two bytes for itself, one for the table number and 64 values, which
    // the resize below adds. The segment is complete, so the only error is the number, as JPEG has
    // tables 0 to 3.
    Bytes badTable = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x07}; // DQT naming table 7
    badTable.resize(badTable.size() + 64, 1);

    // The file itself is valid, with two components of unknown meaning. The failure comes only
    // when RGB output is asked for, since libjpeg has no conversion from it.
    const Bytes twoComponents =
        writeWithLibjpeg(Samples{8, 8, 2, JCS_UNKNOWN, Bytes(8 * 8 * 2, 90)}, [](jpeg_compress_struct&) {});

    struct Case {
        const char* name;
        Bytes file;
        int code;
    };
    const Case cases[] = {
        {"empty file", {}, JERR_INPUT_EMPTY},
        {"BMP file", Bytes(std::begin(bmp), std::end(bmp)), JERR_NO_SOI},
        {"damaged table", badTable, JERR_DQT_INDEX},
        {"two colour components", twoComponents, JERR_CONVERSION_NOTIMPL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jpegErrorCode(c.file), c.code) << c.name;
}

// Files whose decoding would cost far more than their size: refused before
// the work is done.
TEST(JpegCodecTest, DeclaredSizeAboveTheLargestPictureIsRefused)
{
    Bytes file = blocksJpeg();
    // 65500 is the longest side libjpeg accepts, so its own limit does not refuse this file. The
    // refusal has to come from the area, about 4.29 thousand million pixels.
    setDeclaredSize(file, 65500, 65500);
    EXPECT_EQ(jpegErrorCode(file), JERR_IMAGE_TOO_BIG);
}

TEST(JpegCodecTest, ProgressiveFileWithHundredsOfScansIsRefused)
{
    // Every AC coefficient sent on its own, one bit at a time: a valid
    // progression of 631 scans for one 8 x 8 block.
    std::vector<jpeg_scan_info> script;
    // The fields are component count, component indexes, first and last coefficient, then the
    // previous and the new bit position. The DC coefficient goes first, in full, as progressive
    // files require.
    script.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k < DCTSIZE2; ++k) {
        // The first pass sends the coefficient down to bit 9, and nine refinements add bits 8 to
        // 0. That is 10 scans for each of 63 coefficients, 630 in all, plus the DC scan.
        script.push_back({1, {0}, k, k, 0, 9});
        for (int bit = 9; bit > 0; --bit)
            script.push_back({1, {0}, k, k, bit, bit - 1});
    }
    Samples gray{8, 8, 1, JCS_GRAYSCALE, Bytes(64, 128)};
    const Bytes file = writeWithLibjpeg(gray, [&](jpeg_compress_struct& info) {
        // libjpeg keeps only the pointer, so script must live until the file is written.
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    });
    EXPECT_EQ(jpegErrorCode(file), JERR_BAD_PROGRESSION);

    // An ordinary progressive file is fine.
    const Bytes ordinary = writeWithLibjpeg(gray, [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); });
    EXPECT_EQ(decodeJpeg(ordinary.data(), ordinary.size()).width(), 8);
}

TEST(JpegCodecTest, ProgressiveFileNeedingTooMuchMemoryIsRefused)
{
    // The largest square picture allowed, with four full-size components:
    // its coefficients alone would take 8 bytes a pixel.
    const auto side = unsigned(std::sqrt(double(Bitmap::MaxPixels)));
    Samples cmyk{16, 16, 4, JCS_CMYK, Bytes(16 * 16 * 4, 200)};
    // CMYK components are not subsampled by default. A progressive file also needs all its
    // coefficients held until the scans are read, which is what makes the declared size expensive.
    Bytes file = writeWithLibjpeg(cmyk, [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); });
    setDeclaredSize(file, side, side);
    EXPECT_EQ(jpegErrorCode(file), JERR_OUT_OF_MEMORY);
}

} // namespace
