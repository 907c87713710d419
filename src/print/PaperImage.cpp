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

    for (std::int32_t y = 0; y < paper.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < paper.width(); ++x) {
            const TColor c = paper.pixel(x, y);
            line[x] = qRgb(redOf(c), greenOf(c), blueOf(c));
        }
    }
    return image;
}
