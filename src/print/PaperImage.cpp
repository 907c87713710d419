#include "print/PaperImage.h"

#include "paper/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Messages.h"

QImage paperImage(const Bitmap& paper)
{
    // A 0 x 0 paper has no picture to draw: the classic driver refuses to
    // copy it, and so do we.
    if (paper.isEmpty())
        throw EInvalidGraphic(msg::InvalidGraphic);

    QImage image(paper.width(), paper.height(), QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfResources(msg::OutOfResources);

    // The paper as the program makes it (32 bits, no masks) and plain 24-bit
    // files are read straight from their blue-green-red bytes; every other
    // form goes through pixel(), which knows colour tables and masks.
    const int bpp = paper.bitsPerPixel();
    const bool direct = bpp == 24 || (bpp == 32 && paper.masks().isDefault());
    const int step = bpp / 8;
    for (std::int32_t y = 0; y < paper.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* in = paper.scanLine(y);
        for (std::int32_t x = 0; x < paper.width(); ++x) {
            if (direct) {
                const std::uint8_t* bgr = in + std::size_t(x) * step;
                line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
                continue;
            }
            const TColor c = paper.pixel(x, y);
            line[x] = qRgb(redOf(c), greenOf(c), blueOf(c));
        }
    }
    return image;
}
