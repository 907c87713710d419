#include "files/BmpCodec.h"

#include "files/ByteReader.h"
#include "platform/InputFile.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

namespace {

using Compression = BmpCompression;

constexpr std::uint16_t Signature = 0x4D42; // "BM"
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;  // OS/2 1.x
constexpr std::uint32_t InfoHeaderSize = 40;  // and every longer header: V4 108, V5 124, ...
constexpr std::uint32_t Os2V2HeaderSize = 64; // OS/2 2.x: the info header's fields, then its own
constexpr std::uint32_t MaskBytes = 12;
constexpr std::uint32_t QuadBytes = 4;
constexpr std::uint32_t TripleBytes = 3;
constexpr int MaxPaletteBits = 8;
constexpr std::int64_t MaxCoreExtent = 0xFFFF;

// Run-length escape codes, the byte after a zero count.
constexpr std::uint8_t RleEndOfLine = 0;
constexpr std::uint8_t RleEndOfBitmap = 1;
constexpr std::uint8_t RleDelta = 2;

[[noreturn]] void invalid()
{
    throw EInvalidGraphic(msg::InvalidGraphic);
}
[[noreturn]] void cutShort()
{
    throw EReadError(msg::ReadError);
}

// The system's answer to a picture it cannot make room for.
[[noreturn]] void tooLarge()
{
    throw EOSError(ENOMEM, msg::osError(ENOMEM, std::generic_category().message(ENOMEM)));
}

struct FileHeader {
    std::uint32_t pixelOffset = 0;
};

struct InfoHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
    ColorMasks masks;

    bool isCore() const { return size == CoreHeaderSize; }
    bool topDown() const { return height < 0; }
    std::int64_t rows() const { return height < 0 ? -height : height; }
    bool is(Compression c) const { return compression == std::uint32_t(c); }
    bool isRunLength() const { return ::isRunLength(compression); }
};

// The file size field is not read: writers leave it 0 or get it wrong, and
// a file that ends early still has its pixels up to the cut.
FileHeader readFileHeader(ByteReader& in)
{
    if (!in.has(FileHeaderSize))
        cutShort();
    const std::uint16_t signature = in.u16();
    FileHeader h;
    in.skip(4 + 4); // the file size and two reserved words
    h.pixelOffset = in.u32();
    if (signature != Signature)
        invalid();
    return h;
}

InfoHeader readInfoHeader(ByteReader& in)
{
    const std::size_t start = in.position();
    InfoHeader h;
    h.size = in.u32();
    // 12 is the OS/2 core header; anything from 40 up is the info header,
    // however many fields a writer added after it.
    if (h.size != CoreHeaderSize && h.size < InfoHeaderSize)
        invalid();
    if (!in.has(h.size - 4))
        cutShort();
    // The core header's width and height are unsigned 16-bit, unlike the
    // info header's signed 32-bit ones: never negative, so its rows are
    // always bottom-up, and at most 65535.
    if (h.isCore()) {
        h.width = in.u16();
        h.height = in.u16();
        h.planes = in.u16();
        h.bitCount = in.u16();
        return h;
    }
    h.width = in.i32();
    h.height = in.i32();
    h.planes = in.u16();
    h.bitCount = in.u16();
    h.compression = in.u32();
    h.imageSize = in.u32();
    h.xPelsPerMeter = in.i32();
    h.yPelsPerMeter = in.i32();
    h.colorsUsed = in.u32();
    h.colorsImportant = in.u32();
    // The masks of the longer headers, as many as the header holds; the
    // OS/2 2.x header has fields of its own there.
    if (h.size != Os2V2HeaderSize) {
        std::uint32_t* const masks[] = {&h.masks.Red, &h.masks.Green, &h.masks.Blue, &h.masks.Alpha};
        for (std::uint32_t* mask : masks)
            if (in.position() + 4 <= start + h.size)
                *mask = in.u32();
    }
    in.seek(start + h.size);
    return h;
}

bool compressionFitsDepth(const InfoHeader& h)
{
    switch (Compression(h.compression)) {
    case Compression::Rgb:
        return true;
    case Compression::Rle8:
        return h.bitCount == 8;
    case Compression::Rle4:
        return h.bitCount == 4;
    case Compression::BitFields:
        // OS/2 2.x uses 3 for its Huffman coding, which is not supported.
        return (h.bitCount == 16 || h.bitCount == 32) && h.size != Os2V2HeaderSize;
    }
    return false;
}

void checkInfoHeader(const InfoHeader& h)
{
    if (h.planes != 1 || !Bitmap::isSupportedDepth(h.bitCount) || !compressionFitsDepth(h))
        invalid();
    // A picture without pixels in a non-empty file, a negative width, or a
    // height whose magnitude does not fit (INT_MIN).
    if (h.width <= 0 || h.height == 0 || h.rows() > std::numeric_limits<std::int32_t>::max())
        invalid();
    // Run-length data always runs bottom-up.
    if (h.isRunLength() && h.topDown())
        invalid();
    if (h.width > Bitmap::MaxPixels / h.rows())
        tooLarge();
}

bool isContiguous(std::uint32_t mask)
{
    while ((mask & 1u) == 0)
        mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

// Each colour needs a mask of its own: one run of bits inside the pixel,
// sharing none with another colour. An alpha mask that shares bits with a
// colour or reaches outside the pixel is no alpha at all and is dropped, so
// ink never writes it; one inside the pixel must be a single run too.
void checkMasks(ColorMasks& m, int bitCount)
{
    const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
    std::uint32_t used = 0;
    for (const std::uint32_t mask : {m.Red, m.Green, m.Blue}) {
        if (mask == 0 || !isContiguous(mask) || (mask & ~pixelBits) != 0 || (mask & used) != 0)
            invalid();
        used |= mask;
    }
    if ((m.Alpha & (used | ~pixelBits)) != 0)
        m.Alpha = 0;
    if (m.Alpha != 0 && !isContiguous(m.Alpha))
        invalid();
}

ColorMasks readMasks(ByteReader& in, InfoHeader& h)
{
    if (!h.is(Compression::BitFields))
        return {};
    if (h.size == InfoHeaderSize) {
        if (!in.has(MaskBytes))
            cutShort();
        h.masks.Red = in.u32();
        h.masks.Green = in.u32();
        h.masks.Blue = in.u32();
    }
    checkMasks(h.masks, h.bitCount);
    return h.masks;
}

// As many entries as the colours-used field says, even more than the depth
// can index (those are kept but never used). Without that field (the core
// header, or a field of 0) the table has an entry for every index, unless
// the pixel data offset shows the pixels begin earlier: then the table is
// short and ends there.
std::vector<RgbQuad> readColorTable(ByteReader& in, const InfoHeader& h, const FileHeader& f, std::uint64_t fileSize)
{
    const bool paletted = h.bitCount <= MaxPaletteBits;
    const std::uint32_t entrySize = h.isCore() ? TripleBytes : QuadBytes;
    std::uint64_t entries = paletted ? (std::uint64_t(1) << h.bitCount) : 0;
    if (!h.isCore() && h.colorsUsed != 0) {
        entries = h.colorsUsed;
    } else if (paletted) {
        const std::size_t start = in.position();
        if (f.pixelOffset > start && f.pixelOffset <= fileSize && f.pixelOffset < start + entries * entrySize)
            entries = (f.pixelOffset - start) / entrySize;
    }
    if (entries > in.remaining() / entrySize)
        cutShort();
    std::vector<RgbQuad> table(static_cast<std::size_t>(entries));
    for (RgbQuad& q : table) {
        const std::uint8_t* p = in.take(entrySize);
        q.Blue = p[0];
        q.Green = p[1];
        q.Red = p[2];
    }
    return table;
}

// The file header's offset is honoured when it points past the colour
// table and into the file: some writers leave a gap there. Offsets that
// point back into the headers or the table are bogus and ignored.
std::uint64_t pixelDataStart(const FileHeader& f, const ByteReader& in, std::uint64_t fileSize)
{
    if (f.pixelOffset >= in.position() && f.pixelOffset <= fileSize)
        return f.pixelOffset;
    return in.position();
}

// Everything before the pixel data, read and checked.
struct Layout {
    FileHeader file;
    InfoHeader header;
    ColorMasks masks;
    std::vector<RgbQuad> table;
    std::uint64_t pixelStart = 0;
};

// Reads the headers, masks and colour table from the bytes the reader holds,
// which may be only the first part of a file of fileSize bytes: a read past
// them throws EReadError as the end of the file would.
Layout readLayout(ByteReader& in, std::uint64_t fileSize)
{
    Layout l;
    l.file = readFileHeader(in);
    l.header = readInfoHeader(in);
    checkInfoHeader(l.header);
    l.masks = readMasks(in, l.header);
    l.table = readColorTable(in, l.header, l.file, fileSize);
    l.pixelStart = pixelDataStart(l.file, in, fileSize);
    return l;
}

BmpFileInfo fileInfoOf(const InfoHeader& h)
{
    BmpFileInfo info;
    info.headerSize = h.size;
    info.compression = h.compression;
    info.bottomUp = !h.topDown();
    info.xPelsPerMeter = h.xPelsPerMeter;
    info.yPelsPerMeter = h.yPelsPerMeter;
    info.importantColors = h.colorsImportant;
    info.colorTableAboveDepth = h.bitCount > MaxPaletteBits && h.colorsUsed != 0;
    return info;
}

void checkIndices(const Bitmap& picture)
{
    const std::uint32_t entries = std::uint32_t(picture.colorTable().size());
    if (entries >= (1u << picture.bitsPerPixel()))
        return;
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x)
            if (picture.pixelValueAt(x, y) >= entries)
                invalid(); // an index beyond the colour table
}

// Rows stored as they are, read from the pixel data straight into their
// place in the picture, the first row of a bottom-up file into its last. The
// pixel data is as long as the image size field says, or a whole picture
// when it says 0, but never longer than what the file holds; the rows it
// does not reach stay zero (black or colour 0). Pixels is where the pixel
// data comes from: read(offset, into, count) fills into with count bytes
// from offset on.
template <class Pixels>
Bitmap readUncompressed(const Pixels& pixels, std::uint64_t available, const Layout& l)
{
    const InfoHeader& h = l.header;
    const std::int64_t rowBytes = Bitmap::rowSize(h.width, h.bitCount);
    const std::int64_t rows = h.rows();
    const std::uint64_t needed = std::uint64_t(rowBytes) * std::uint64_t(rows);
    const std::uint64_t declared = h.imageSize != 0 ? h.imageSize : needed;
    const std::uint64_t length = std::min<std::uint64_t>(declared, available);

    Bitmap picture(std::int32_t(h.width), std::int32_t(rows), h.bitCount, l.table, l.masks);
    if (h.topDown()) {
        // The file's rows are the picture's, in the same order and padding.
        pixels.read(0, picture.bits(), std::size_t(std::min<std::uint64_t>(length, needed)));
    } else {
        for (std::int64_t i = 0; i < rows; ++i) {
            const std::uint64_t from = std::uint64_t(i) * std::uint64_t(rowBytes);
            if (from >= length)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(rowBytes), length - from);
            pixels.read(from, picture.scanLine(std::int32_t(rows - 1 - i)), std::size_t(count));
        }
    }
    if (h.bitCount <= MaxPaletteBits)
        checkIndices(picture);
    return picture;
}

// Pixel data held in memory.
class PixelsInMemory {
public:
    explicit PixelsInMemory(const std::uint8_t* data) : m_data(data) {}
    void read(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
    {
        std::memcpy(into, m_data + offset, count);
    }

private:
    const std::uint8_t* m_data;
};

// Pixel data read from the file where it lies.
class PixelsInFile {
public:
    PixelsInFile(const InputFile& file, std::uint64_t start) : m_file(&file), m_start(start) {}
    void read(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
    {
        if (!m_file->readAt(m_start + offset, into, count))
            cutShort();
    }

private:
    const InputFile* m_file;
    std::uint64_t m_start;
};

// Decodes RLE8 or RLE4 data into a 32-bit picture. Pixels the data skips
// (deltas, early ends of line, data that stops early) stay black. A run or
// an absolute run that reaches past the end of its row is cut there, as
// other readers do, and decoding goes on; an end of line after the last row
// ends the picture, whatever follows. Deltas that leave the picture, and
// pixels beyond its top row, make the file invalid.
//
// A few bytes of run-length data may declare a picture of a gigabyte, so the
// data is walked once without drawing before the picture is made: a file
// that turns out invalid costs no allocation.
class RleDecoder {
public:
    RleDecoder(const InfoHeader& h, const std::vector<RgbQuad>& table)
        : m_width(h.width), m_height(h.rows()), m_fourBit(h.is(Compression::Rle4)), m_table(table)
    {
    }

    Bitmap decode(const ByteReader& data)
    {
        walk(data);
        Bitmap picture(std::int32_t(m_width), std::int32_t(m_height), 32);
        for (const RgbQuad& q : m_table)
            m_values.push_back(picture.encode(rgb(q.Red, q.Green, q.Blue)));
        m_picture = &picture;
        walk(data);
        m_picture = nullptr;
        return picture;
    }

private:
    void walk(ByteReader in)
    {
        m_x = 0;
        m_y = 0;
        while (in.has(2)) {
            const std::uint8_t count = in.u8();
            const std::uint8_t code = in.u8();
            if (count > 0) {
                run(count, code);
                continue;
            }
            if (code == RleEndOfBitmap)
                break;
            if (code == RleEndOfLine) {
                m_x = 0;
                if (++m_y >= m_height)
                    break;
            } else if (code == RleDelta) {
                if (!in.has(2))
                    break;
                const std::uint8_t dx = in.u8();
                m_x += dx;
                m_y += in.u8();
                if (m_x > m_width || m_y > m_height)
                    invalid();
            } else {
                literal(in, code);
            }
        }
    }

    void run(int count, std::uint8_t code)
    {
        for (int k = 0; k < count; ++k)
            put(m_fourBit ? nibble(code, k) : code);
    }

    // An absolute run of count pixels, padded to a whole word; cut short
    // data gives the pixels present.
    void literal(ByteReader& in, int count)
    {
        const std::size_t bytes = m_fourBit ? std::size_t(count + 1) / 2 : std::size_t(count);
        const std::size_t present = std::min(bytes, in.remaining());
        const std::uint8_t* p = in.take(present);
        const int pixels = m_fourBit ? std::min<int>(count, int(present) * 2) : int(present);
        for (int k = 0; k < pixels; ++k)
            put(m_fourBit ? nibble(p[k / 2], k) : p[k]);
        if (bytes % 2 != 0 && in.has(1))
            in.skip(1);
    }

    static std::uint8_t nibble(std::uint8_t byte, int k) { return k % 2 == 0 ? byte >> 4 : byte & 0x0F; }

    // Checks the pixel on the first walk, draws it on the second. Pixels
    // past the end of the row are dropped.
    void put(std::uint8_t index)
    {
        if (m_y >= m_height)
            invalid();
        if (m_x >= m_width)
            return;
        if (index >= m_table.size())
            invalid();
        if (m_picture != nullptr)
            m_picture->setPixelValue(std::int32_t(m_x), std::int32_t(m_height - 1 - m_y), m_values[index]);
        ++m_x;
    }

    std::int64_t m_width;
    std::int64_t m_height;
    bool m_fourBit;
    const std::vector<RgbQuad>& m_table;
    std::vector<std::uint32_t> m_values;
    Bitmap* m_picture = nullptr;
    std::int64_t m_x = 0;
    std::int64_t m_y = 0; // counted from the bottom row
};

// A little-endian byte sink for the writer.
class ByteWriter {
public:
    explicit ByteWriter(std::size_t capacity) { m_bytes.reserve(capacity); }
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(std::uint8_t(v));
        u8(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(std::uint16_t(v));
        u16(std::uint16_t(v >> 16));
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void bytes(const std::uint8_t* p, std::size_t n) { m_bytes.insert(m_bytes.end(), p, p + n); }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The colour table a paletted picture is written with: its own entries; a
// picture without any gets a black table, as its indices read.
std::vector<RgbQuad> tableToWrite(const Bitmap& p, const BmpFileInfo& info, bool fullTable)
{
    std::vector<RgbQuad> table = p.colorTable();
    const int bits = p.bitsPerPixel();
    if (bits > MaxPaletteBits)
        return info.colorTableAboveDepth ? table : std::vector<RgbQuad>{};
    const std::size_t full = std::size_t(1) << bits;
    if (table.size() > full)
        table.resize(full);
    if (fullTable || table.empty())
        table.resize(full);
    return table;
}

std::uint32_t checkedFileSize(std::uint64_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw EWriteError(msg::WriteError);
    return std::uint32_t(size);
}

void writeFileHeader(ByteWriter& out, std::uint32_t fileSize, std::uint32_t pixelOffset)
{
    out.u16(Signature);
    out.u32(fileSize);
    out.u16(0);
    out.u16(0);
    out.u32(pixelOffset);
}

void writeRows(ByteWriter& out, const Bitmap& p, bool bottomUp)
{
    for (std::int32_t i = 0; i < p.height(); ++i)
        out.bytes(p.scanLine(bottomUp ? p.height() - 1 - i : i), p.bytesPerLine());
}

bool fitsCoreHeader(const Bitmap& p)
{
    const int bits = p.bitsPerPixel();
    return (bits <= MaxPaletteBits || bits == 24) && p.width() <= MaxCoreExtent && p.height() <= MaxCoreExtent;
}

// The OS/2 form: a 12-byte core header and a full table of 3-byte entries.
std::vector<std::uint8_t> encodeCore(const Bitmap& p, const BmpFileInfo& info)
{
    const std::vector<RgbQuad> table = tableToWrite(p, info, true);
    const std::uint64_t imageSize = std::uint64_t(p.bytesPerLine()) * std::uint64_t(p.height());
    const std::uint32_t offset = FileHeaderSize + CoreHeaderSize + TripleBytes * std::uint32_t(table.size());
    const std::uint32_t fileSize = checkedFileSize(offset + imageSize);

    ByteWriter out(fileSize);
    writeFileHeader(out, fileSize, offset);
    out.u32(CoreHeaderSize);
    out.u16(std::uint16_t(p.width()));
    out.u16(std::uint16_t(p.height()));
    out.u16(1);
    out.u16(std::uint16_t(p.bitsPerPixel()));
    for (const RgbQuad& q : table) {
        out.u8(q.Blue);
        out.u8(q.Green);
        out.u8(q.Red);
    }
    writeRows(out, p, true);
    return out.take();
}

std::vector<std::uint8_t> encodeInfo(const Bitmap& p, const BmpFileInfo& info)
{
    const int bits = p.bitsPerPixel();
    const bool bitFields = (bits == 16 || bits == 32) && !p.masks().isDefault();
    const std::vector<RgbQuad> table = tableToWrite(p, info, false);
    const std::uint64_t imageSize = std::uint64_t(p.bytesPerLine()) * std::uint64_t(p.height());
    const std::uint64_t offset =
        FileHeaderSize + InfoHeaderSize + (bitFields ? MaskBytes : 0) + std::uint64_t(QuadBytes) * table.size();
    const std::uint32_t fileSize = checkedFileSize(offset + imageSize);
    // A picture drawn on is no longer what its file said mattered most.
    const std::uint32_t important = info.modified ? 0 : info.importantColors;

    ByteWriter out(fileSize);
    writeFileHeader(out, fileSize, std::uint32_t(offset));
    out.u32(InfoHeaderSize);
    out.i32(p.width());
    out.i32(info.bottomUp ? p.height() : -p.height());
    out.u16(1);
    out.u16(std::uint16_t(bits));
    out.u32(std::uint32_t(bitFields ? Compression::BitFields : Compression::Rgb));
    out.u32(std::uint32_t(imageSize));
    out.i32(info.xPelsPerMeter);
    out.i32(info.yPelsPerMeter);
    out.u32(std::uint32_t(table.size()));
    out.u32(important);
    if (bitFields) {
        out.u32(p.masks().Red);
        out.u32(p.masks().Green);
        out.u32(p.masks().Blue);
    }
    for (const RgbQuad& q : table) {
        out.u8(q.Blue);
        out.u8(q.Green);
        out.u8(q.Red);
        out.u8(0);
    }
    writeRows(out, p, info.bottomUp);
    return out.take();
}

Bitmap decode(const std::uint8_t* data, std::size_t size, BmpFileInfo& info)
{
    ByteReader in(data, size);
    Layout layout = readLayout(in, size);
    const std::size_t start = std::size_t(layout.pixelStart);
    const std::size_t available = size - start;
    if (layout.header.isRunLength()) {
        const InfoHeader& header = layout.header;
        const std::size_t length =
            header.imageSize != 0 ? std::min<std::size_t>(header.imageSize, available) : available;
        Bitmap picture = RleDecoder(header, layout.table).decode(ByteReader(data + start, length));
        info = fileInfoOf(header);
        info.originalFile.assign(data, data + size);
        return picture;
    }
    Bitmap picture = readUncompressed(PixelsInMemory(data + start), available, layout);
    info = fileInfoOf(layout.header);
    return picture;
}

// The whole file in memory, decoded there.
Bitmap decodeWholeFile(const InputFile& file, BmpFileInfo& info)
{
    if (file.size() > std::numeric_limits<std::size_t>::max())
        tooLarge();
    std::vector<std::uint8_t> bytes(std::size_t(file.size()));
    if (!file.readAt(0, bytes.data(), bytes.size()))
        cutShort();
    return decode(bytes.data(), bytes.size(), info);
}

Bitmap read(const InputFile& file, std::size_t headBytes, BmpFileInfo& info)
{
    const std::uint64_t size = file.size();
    std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(size, headBytes)));
    if (!file.readAt(0, head.data(), head.size()))
        cutShort();
    Layout layout;
    try {
        ByteReader in(head.data(), head.size());
        layout = readLayout(in, size);
    } catch (const EReadError&) {
        if (head.size() == size)
            throw; // the file itself ends there
        // Headers and colour table longer than the head: rare enough to
        // read the whole file for.
        return decodeWholeFile(file, info);
    }
    // Run-length files are small, and their bytes are kept for the rewrite.
    if (layout.header.isRunLength())
        return decodeWholeFile(file, info);
    Bitmap picture = readUncompressed(PixelsInFile(file, layout.pixelStart), size - layout.pixelStart, layout);
    info = fileInfoOf(layout.header);
    return picture;
}

// Sizes are checked before anything is allocated, but memory may still run
// out below the largest picture: that is the system's refusal too.
template <class Read>
Bitmap refusingWhatDoesNotFit(Read read)
{
    try {
        return read();
    } catch (const EOutOfResources&) {
        tooLarge();
    } catch (const std::bad_alloc&) {
        tooLarge();
    }
}

} // namespace

Bitmap decodeBmp(const std::uint8_t* data, std::size_t size, BmpFileInfo* file)
{
    BmpFileInfo unasked;
    BmpFileInfo& info = file ? *file : unasked;
    info = BmpFileInfo();
    if (size == 0)
        return Bitmap();
    return refusingWhatDoesNotFit([&] { return decode(data, size, info); });
}

Bitmap readBmpFile(const InputFile& file, BmpFileInfo* fileInfo, std::size_t headBytes)
{
    BmpFileInfo unasked;
    BmpFileInfo& info = fileInfo ? *fileInfo : unasked;
    info = BmpFileInfo();
    if (file.size() == 0)
        return Bitmap();
    return refusingWhatDoesNotFit([&] { return read(file, headBytes, info); });
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& picture, const BmpFileInfo& file)
{
    if (picture.isEmpty())
        return {};
    if (file.isRunLength() && !file.modified && !file.originalFile.empty())
        return file.originalFile;
    if (file.headerSize == CoreHeaderSize && file.bottomUp && fitsCoreHeader(picture))
        return encodeCore(picture, file);
    return encodeInfo(picture, file);
}
