#include "print/PaperImage.h"

#include "paper/Bitmap.h"
#include "program/Exception.h"
#include "program/Messages.h"

QImage paperImage(const Bitmap& paper)
{
    // A 0 x 0 paper has no picture to draw: printing it is refused as an
    // invalid picture.
    if (paper.isEmpty())
        throw EInvalidGraphic(msg::InvalidGraphic);

    QImage image(paper.width(), paper.height(), QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfResources(msg::OutOfResources);

    for (std::int32_t y = 0; y < paper.height(); ++y)
        paper.rgbRow(y, 0, paper.width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}
