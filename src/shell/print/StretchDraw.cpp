#include "print/StretchDraw.h"

#include "print/PaperImage.h"
#include "print/StretchGeometry.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace {

// Restores the target's state on every way out, an exception included.
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    ~PainterStateGuard() { m_painter.restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter& m_painter;
};

bool drawsExactPixels(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == qRound(t.dx()) && t.dy() == qRound(t.dy());
}

// One destination row at a time: the row is built from the column runs,
// then drawn once over the rows that take the same source row. Drawing a
// one-row image stretched only vertically samples that row alone, so the
// result is exact, and memory stays at one destination row.
void drawExact(QPainter& painter, const TRect& rect, const QImage& image)
{
    const auto columns = stretchRuns(image.width(), rect.width());
    const auto rows = stretchRuns(image.height(), rect.height());
    QImage line(rect.width(), 1, QImage::Format_RGB32);
    auto* out = reinterpret_cast<QRgb*>(line.scanLine(0));
    for (const StretchRun& row : rows) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(row.source));
        for (const StretchRun& column : columns)
            std::fill(out + column.destBegin, out + column.destEnd, in[column.source]);
        painter.drawImage(QRect(rect.Left, rect.Top + row.destBegin, rect.width(), row.destEnd - row.destBegin), line);
    }
}

} // namespace

void drawBitmapStretched(QPainter& target, const TRect& rect, const Bitmap& source)
{
    // The image is made before anything is drawn, so a failure leaves the
    // target untouched.
    const QImage image = paperImage(source);
    if (rect.isEmpty())
        return;

    const PainterStateGuard keep(target);
    target.setRenderHint(QPainter::SmoothPixmapTransform, false);
    target.setRenderHint(QPainter::Antialiasing, false);
    // Without this hint the PDF engine stores opaque images as JPEG, which
    // would change the paper's colours and soften its edges.
    target.setRenderHint(QPainter::LosslessImageRendering, true);
    target.setOpacity(1.0);

    if (drawsExactPixels(target)) {
        drawExact(target, rect, image);
        return;
    }
    target.drawImage(QRect(rect.Left, rect.Top, rect.width(), rect.height()), image);
}
