#include "ScratchFolder.h"
#include "SmallFileSystem.h"

#include "files/FileDialogName.h"
#include "files/PictureFile.h"
#include "paper/Canvas.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pen and brush share one colour, so the outline and the inside of the ellipse are the same blue
// on white. The ellipse spans 5 to 35 across and 5 to 25 down, which puts its centre at (20, 15),
// the point the JPEG test samples later. Moving or recolouring it means changing that test too.
Bitmap drawing()
{
    Bitmap paper = Bitmap::whitePaper(40, 30);
    Canvas canvas(paper);
    canvas.setPenColor(clBlue);
    canvas.setBrushColor(clBlue);
    canvas.Ellipse(5, 5, 35, 25);
    return paper;
}

// Catches E alone, so an exception of an unrelated type passes through and fails the calling test.
// When nothing is thrown the fixed sentence comes back instead, which matches none of the expected
// messages; LoadErrorsNameThePath compares against that sentence directly, so both places must
// stay the same.
template <typename E>
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error of the expected kind)";
}

TEST(PictureFile, SavedBmpLoadsBackPixelForPixel)
{
    ScratchFolder folder;
    const std::string path = folder.file("drawing.jpg"); // the name does not decide the format
    const Bitmap paper = drawing();
    // The filter index picks the format here: 1 must give BMP although the name ends in .jpg, and
    // in the next test 2 must give JPEG under a .bmp name.
    savePicture(paper, path, pictureFormatFromFilterIndex(1));
    const std::string bytes = readWholeFile(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    const Bitmap loaded = loadPicture(path, PictureFormat::Bmp);
    ASSERT_EQ(loaded.width(), paper.width());
    ASSERT_EQ(loaded.height(), paper.height());
    // An ASSERT in the loop ends the test at the first wrong pixel, so a shifted picture gives one
    // message and not up to 1200 of them (40 by 30).
    for (std::int32_t y = 0; y < paper.height(); ++y)
        for (std::int32_t x = 0; x < paper.width(); ++x)
            ASSERT_EQ(loaded.pixel(x, y), paper.pixel(x, y)) << x << "," << y;
}

TEST(PictureFile, JpegEntryWritesJpegWhateverTheName)
{
    ScratchFolder folder;
    const std::string path = folder.file("drawing.bmp");
    savePicture(drawing(), path, pictureFormatFromFilterIndex(2));
    const std::string bytes = readWholeFile(path);
    ASSERT_GE(bytes.size(), 3u);
    // A JPEG file opens with the marker FF D8, and the FF after it begins the next marker.
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const Bitmap loaded = loadPicture(path, PictureFormat::Jpeg);
    // JPEG is lossy, so the size is compared here and the pixels are not.
    EXPECT_EQ(loaded.width(), 40);
    EXPECT_EQ(loaded.height(), 30);
    // The reader is chosen by the format argument: a valid JPEG file asked for as BMP is refused,
    // not recognised by its content.
    EXPECT_EQ(messageOf<EInvalidGraphic>([&] { loadPicture(path, PictureFormat::Bmp); }), msg::InvalidGraphic);
}

// A colour JPEG file is quantised to at most 236 colours only where the
// display has a colour table; a BMP file keeps its own format everywhere.
TEST(PictureFile, ColourJpegIsQuantisedOnPalettedDisplays)
{
    ScratchFolder folder;
    const std::string jpeg = folder.file("drawing.jpg");
    const std::string bmp = folder.file("drawing.bmp");
    savePicture(drawing(), jpeg, PictureFormat::Jpeg);
    savePicture(drawing(), bmp, PictureFormat::Bmp);
    for (int displayBits : {32, 24, 16, 8, 4, 1}) {
        const DisplayFormat display = DisplayFormat::forDisplayBits(displayBits);
        const Bitmap loaded = loadPicture(jpeg, PictureFormat::Jpeg, display);
        // Depths 8, 4 and 1 all count as paletted and all load as 8 bits per pixel; 32, 24 and 16
        // load as 24.
        const bool paletted = displayBits <= 8;
        EXPECT_EQ(loaded.bitsPerPixel(), paletted ? 8 : 24) << displayBits;
        if (paletted) {
            EXPECT_FALSE(loaded.colorTable().empty()) << displayBits;
            EXPECT_LE(loaded.colorTable().size(), 236u) << displayBits;
        }
        // The centre of the ellipse, far from its edge. Compression and quantising may both shift
        // the colour a little, so the blue is checked within bounds and not for equality.
        const TColor middle = loaded.pixel(20, 15);
        EXPECT_LT(redOf(middle), 40) << displayBits;
        EXPECT_GT(blueOf(middle), 200) << displayBits;
        // The saved drawing has 32 bits per pixel and must come back so even for a 1-bit display.
        EXPECT_EQ(loadPicture(bmp, PictureFormat::Bmp, display).bitsPerPixel(), 32) << displayBits;
    }
}

// A run-length file is decoded as the display shows it, and saved back
// byte for byte until something is drawn; then it is written at the
// display's depth, uncompressed.
TEST(PictureFile, RunLengthBmpTakesTheDisplaysFormat)
{
    ScratchFolder folder;
    for (const char* name : {"pal8rle.bmp", "pal4rle.bmp"}) {
        const std::string path = std::string(ZUNPAKO_FIXTURES_DIR) + "/bmpsuite/good/" + name;
        // Loaded without a display argument the file decodes to 32 bits, which serves as the true
        // colours for the comparisons below.
        const Bitmap usual = loadPicture(path, PictureFormat::Bmp);
        ASSERT_EQ(usual.bitsPerPixel(), 32) << name;
        for (int displayBits : {24, 16, 8}) {
            const std::string where = std::string(name) + " on " + std::to_string(displayBits) + " bits";
            // Filled in by loadPicture and handed back to savePicture, this carries what the save
            // needs to know of the original file; the bitmap alone is now in the display's depth.
            BmpFileInfo file;
            Bitmap loaded = loadPicture(path, PictureFormat::Bmp, DisplayFormat::forDisplayBits(displayBits), &file);
            ASSERT_EQ(loaded.bitsPerPixel(), displayBits) << where;
            ASSERT_EQ(loaded.width(), usual.width()) << where;
            ASSERT_EQ(loaded.height(), usual.height()) << where;
            // Each pixel is the nearest colour the display has.
            const DisplayFormat display = DisplayFormat::forDisplayBits(displayBits);
            // A one-pixel bitmap in the display's own format works as a converter: encode turns a
            // true colour into a pixel value of that format, and reading the pixel gives the
            // colour the display would show.
            Bitmap nearest = display.whitePaper(1, 1);
            for (std::int32_t y = 0; y < usual.height(); y += 3)
                for (std::int32_t x = 0; x < usual.width(); x += 3) {
                    nearest.setPixelValue(0, 0, nearest.encode(usual.pixel(x, y)));
                    ASSERT_EQ(loaded.pixel(x, y), nearest.pixel(0, 0)) << where << " at " << x << "," << y;
                }
            // With 24 bits no colour is lost, so here the pixel must equal the true one and not
            // merely the nearest.
            if (displayBits == 24) {
                EXPECT_EQ(loaded.pixel(10, 10), usual.pixel(10, 10)) << where;
            }
            const std::string saved = folder.file("saved.bmp");
            savePicture(loaded, saved, PictureFormat::Bmp, file);
            EXPECT_EQ(readWholeFile(saved), readWholeFile(path)) << where;

            // The canvas paints on the bitmap and is given no reference to the file information,
            // which is why the modified flag has to be set by hand below.
            Canvas canvas(loaded);
            canvas.setBrushColor(clRed);
            canvas.FillRect(TRect{0, 0, 4, 4});
            file.modified = true; // as the paper control marks it
            savePicture(loaded, saved, PictureFormat::Bmp, file);
            const std::string bytes = readWholeFile(saved);
            // A BMP file has a 14-byte file header and a 40-byte information header, 54 bytes
            // together, so anything longer holds picture data and the offsets read below exist.
            ASSERT_GT(bytes.size(), 54u) << where;
            // Bytes 28 and 29 hold the bits per pixel, low byte first, so one byte is enough for
            // 24, 16 or 8. The four bytes from 30 hold the compression kind, where zero means
            // uncompressed.
            EXPECT_EQ(std::uint8_t(bytes[28]), displayBits) << where;
            EXPECT_EQ(bytes.substr(30, 4), std::string(4, '\0')) << where;
        }
    }
}

TEST(PictureFile, EmptyPictureIsAnEmptyFileAndLoadsBackEmpty)
{
    ScratchFolder folder;
    const std::string path = folder.file("empty.bmp");
    // The file starts with content, so a save that skipped writing for an empty picture would be
    // noticed.
    writeWholeFile(path, "old content");
    savePicture(Bitmap(), path, PictureFormat::Bmp);
    EXPECT_EQ(readWholeFile(path), "");
    EXPECT_TRUE(loadPicture(path, PictureFormat::Bmp).isEmpty());
}

TEST(PictureFile, LoadErrorsNameThePath)
{
    ScratchFolder folder;
    const std::string missing = folder.file("missing.bmp");
    EXPECT_EQ(messageOf<EFOpenError>([&] { loadPicture(missing, PictureFormat::Bmp); }),
              msg::withText(msg::FOpenError, missing));
    // A folder can't be read as a picture and must give the same open error as a missing file,
    // with its own path in the text.
    EXPECT_EQ(messageOf<EFOpenError>([&] { loadPicture(folder.path(), PictureFormat::Jpeg); }),
              msg::withText(msg::FOpenError, folder.path()));

    const std::string bmp = folder.file("picture.bmp");
    savePicture(drawing(), bmp, PictureFormat::Bmp);
    // Only the kind of error is checked, by comparing with the text messageOf gives when nothing
    // was thrown; the wording itself is left open.
    EXPECT_NE(messageOf<EJPEG>([&] { loadPicture(bmp, PictureFormat::Jpeg); }), "(no error of the expected kind)");
}

TEST(PictureFile, FailedSaveLeavesTheEarlierFileAndNamesThePath)
{
    ScratchFolder folder;
    const std::string inMissingFolder = folder.file("no/such/folder/x.bmp");
    EXPECT_EQ(messageOf<EFCreateError>([&] { savePicture(drawing(), inMissingFolder, PictureFormat::Bmp); }),
              msg::withText(msg::FCreateError, inMissingFolder));

    const std::string readOnly = folder.file("kept.bmp");
    writeWholeFile(readOnly, "earlier drawing");
    // The folder stays writable, so putting a new file in place of this one would be possible; the
    // save must still respect the missing write bit on the file itself.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    for (PictureFormat format : {PictureFormat::Bmp, PictureFormat::Jpeg})
        EXPECT_EQ(messageOf<EFCreateError>([&] { savePicture(drawing(), readOnly, format); }),
                  msg::withText(msg::FCreateError, readOnly));
    EXPECT_EQ(readWholeFile(readOnly), "earlier drawing");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.bmp"}) << "no partial file left behind";
}

// A picture in a folder that takes no new files is written in place; when
// the disk then runs full, the old file is gone and the message says the
// new one is cut short. With a folder that takes files, the same full disk
// keeps the old file and gives the plain write error.
TEST(PictureFile, FullDiskSaysWhetherThePictureWasCutShort)
{
    ScratchFolder folder;
    SmallFileSystem disk(folder.file("disk"), "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    const std::string shared = folder.file("disk/shared");
    const std::string own = folder.file("disk/own");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string inPlace = shared + "/picture.bmp";
    const std::string replaced = own + "/picture.bmp";
    writeWholeFile(inPlace, "earlier drawing");
    writeWholeFile(replaced, "earlier drawing");
    ASSERT_EQ(::chmod(shared.c_str(), 0555), 0);
    disk.fill();
    const Bitmap big = Bitmap::whitePaper(300, 300); // 360,054 bytes as a BMP

    EXPECT_EQ(messageOf<EWriteError>([&] { savePicture(big, replaced, PictureFormat::Bmp); }), msg::WriteError);
    EXPECT_EQ(readWholeFile(replaced), "earlier drawing");
    EXPECT_EQ(messageOf<EWriteError>([&] { savePicture(big, inPlace, PictureFormat::Bmp); }),
              msg::withText(msg::InPlaceWriteError, inPlace));
    EXPECT_NE(readWholeFile(inPlace), "earlier drawing");
    ::chmod(shared.c_str(), 0755);
}

} // namespace
