#include "windows/PaperWidget.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

QList<QRgb> colorTableOf(const Bitmap& bitmap)
{
    // Indices beyond a short table show as black, as they read.
    QList<QRgb> table(1 << bitmap.bitsPerPixel(), qRgb(0, 0, 0));
    const auto& entries = bitmap.colorTable();
    for (int i = 0; i < table.size() && i < int(entries.size()); ++i)
        table[i] = qRgb(entries[i].Red, entries[i].Green, entries[i].Blue);
    return table;
}

// The Qt format that reads the bitmap's memory as it is, if there is one.
QImage::Format directFormat(const Bitmap& bitmap)
{
    const ColorMasks masks = bitmap.effectiveMasks();
    switch (bitmap.bitsPerPixel()) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        // Taking Alpha from the masks themselves makes the comparison depend on red, green and
        // blue alone.
        if (masks == ColorMasks{0x7C00, 0x03E0, 0x001F, masks.Alpha})
            return QImage::Format_RGB555;
        if (masks == ColorMasks{0xF800, 0x07E0, 0x001F, masks.Alpha})
            return QImage::Format_RGB16;
        return QImage::Format_Invalid;
    case 24:
        return QImage::Format_BGR888;
    case 32:
        return bitmap.masks().isDefault() ? QImage::Format_RGB32 : QImage::Format_Invalid;
    default:
        return QImage::Format_Invalid;
    }
}

// With ZUNPAKO_REPORT_FIRST_PAINT set, the first paint of a paper says so on
// stderr, with the monotonic clock's time: the benchmarks time start-up by it.
// Without it, this is one test of a flag per paint.
void reportFirstPaint(const Bitmap& bitmap)
{
    static bool pending = qEnvironmentVariableIsSet("ZUNPAKO_REPORT_FIRST_PAINT");
    if (!pending)
        return;
    // The flag is static, so one report is made per process, however many papers there are.
    pending = false;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "first paint at %lld ns, paper %dx%d\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                 bitmap.width(), bitmap.height());
}

// What the pixels the painter finally writes keep of alpha. Qt paints a
// window's backing store with premultiplied alpha on every platform, but
// an X window of the usual 24-bit visual drops the fourth byte on its way to
// the screen; a Wayland buffer has alpha (and KWin and mutter heed it), as
// has an image the widget is rendered into.
enum class TargetAlpha { None, Premultiplied, Other };

bool ignoresAlpha(const QWidget& widget, const QPaintDevice* device)
{
    const QWidget* window = widget.window();
    QBackingStore* store = window->backingStore();
    const QWindow* native = window->windowHandle();
    return store && store->paintDevice() == device && native && !native->format().hasAlpha() &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

TargetAlpha targetAlpha(QPainter& painter, const QWidget& widget)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return TargetAlpha::Other; // no pixels to look at: make sure
    const QImage& image = *static_cast<const QImage*>(device);
    if (!image.hasAlphaChannel() || ignoresAlpha(widget, device))
        return TargetAlpha::None;
    return image.format() == QImage::Format_ARGB32_Premultiplied ? TargetAlpha::Premultiplied : TargetAlpha::Other;
}

// Sets the alpha byte of the pixels just drawn in the part of the widget
// given, in the painter's image itself: each holds a colour with alpha 0
// copied from the paper, which with full alpha is that colour, opaque. The
// raster engine has written them already; this is one pass over the part,
// as cheap as the copy, where Qt's own composition modes take several times
// longer. Nothing outside the widget's own pixels is touched.
void makeOpaque(QPainter& painter, const QRectF& part, const QRect& widget)
{
    const QImage& image = *static_cast<const QImage*>(painter.paintEngine()->paintDevice());
    const QTransform& toDevice = painter.deviceTransform();
    const QRect pixels =
        toDevice.mapRect(part).toAlignedRect() & toDevice.mapRect(QRectF(widget)).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        // The engine's own memory: constScanLine never detaches the image.
        auto* row = reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constScanLine(y))) + pixels.left();
        for (int x = 0; x < pixels.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

} // namespace

PaperWidget::PaperWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

std::int32_t PaperWidget::paperWidth() const
{
    return std::int32_t(std::lround(width() * devicePixelRatioF()));
}

std::int32_t PaperWidget::paperHeight() const
{
    return std::int32_t(std::lround(height() * devicePixelRatioF()));
}

TPoint PaperWidget::localToClient(const QPointF& local) const
{
    const QPointF p = local * devicePixelRatioF();
    return TPoint{std::int32_t(std::floor(p.x())), std::int32_t(std::floor(p.y()))};
}

void PaperWidget::replacePicture(std::optional<Bitmap> bitmap, BmpFileInfo file)
{
    if (bitmap) {
        m_picture.assign(std::move(*bitmap));
    } else {
        if (m_picture.isEmpty())
            return; // nothing to take away, nothing to show
        m_picture.clear();
    }
    showReplaced(std::move(file));
}

void PaperWidget::makePaper()
{
    if (m_picture.makePaper(paperWidth(), paperHeight()))
        showReplaced(BmpFileInfo());
}

void PaperWidget::makeEmptyBitmap()
{
    if (m_picture.makeEmptyBitmap())
        showReplaced(BmpFileInfo());
}

// Whatever came of a file went with the old bitmap; the new one comes with
// its own.
void PaperWidget::showReplaced(BmpFileInfo&& file)
{
    m_pictureFile = std::move(file);
    update();
    emit pictureReplaced();
}

void PaperWidget::repaintDrawn(const TRect& paperRect)
{
    if (paperRect.isEmpty())
        return;
    m_pictureFile.modified = true;
    update(toWidget(paperRect));
}

// Rounds outward so that partly touched logical pixels are repainted too. At a ratio of 2, Left 3
// and Right 5 (exclusive) give 1 and 3, which is a QRect of columns 1 to 2.
QRect PaperWidget::toWidget(const TRect& paperRect) const
{
    const qreal dpr = devicePixelRatioF();
    const int left = int(std::floor(paperRect.Left / dpr));
    const int top = int(std::floor(paperRect.Top / dpr));
    const int right = int(std::ceil(paperRect.Right / dpr));
    const int bottom = int(std::ceil(paperRect.Bottom / dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// QRect's right() is the last column itself, hence the + 1 before scaling and the - 1 after. At a
// ratio of 1.5, columns 1 to 2 give floor(1.5) = 1 and ceil(4.5) = 5, so paper columns 1 to 4.
QRect PaperWidget::toPaper(const QRect& widgetRect) const
{
    const qreal dpr = devicePixelRatioF();
    const int left = int(std::floor(widgetRect.left() * dpr));
    const int top = int(std::floor(widgetRect.top() * dpr));
    const int right = int(std::ceil((widgetRect.right() + 1) * dpr));
    const int bottom = int(std::ceil((widgetRect.bottom() + 1) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Needs a picture that exists and a paperRect inside it, as paintEvent ensures. The result is
// either the whole bitmap, borrowing its memory and so not to be kept past it, or a converted copy
// of paperRect alone.
QImage PaperWidget::imageOf(const QRect& paperRect) const
{
    const Bitmap& bitmap = *picture.graphic();
    const QImage::Format format = directFormat(bitmap);
    if (format != QImage::Format_Invalid) {
        // Reads the paper's own memory; nothing is copied.
        QImage image(bitmap.bits(), bitmap.width(), bitmap.height(), qsizetype(bitmap.bytesPerLine()), format);
        if (bitmap.bitsPerPixel() <= 8)
            image.setColorTable(colorTableOf(bitmap));
        return image;
    }
    // Other layouts (4-bit, unusual masks) are converted, just the part shown.
    QImage image(paperRect.size(), QImage::Format_RGB32);
    for (int y = 0; y < paperRect.height(); ++y)
        bitmap.rgbRow(paperRect.top() + y, paperRect.left(), paperRect.width(),
                      reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

void PaperWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    const Bitmap* bitmap = picture.graphic();
    if (!bitmap || bitmap->isEmpty()) {
        painter.fillRect(event->rect(), background);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QRect paperRect = toPaper(event->rect()).intersected(QRect(0, 0, bitmap->width(), bitmap->height()));
    if (!paperRect.isEmpty()) {
        QImage image = imageOf(paperRect);
        image.setDevicePixelRatio(dpr);
        const bool whole = image.width() == bitmap->width() && image.height() == bitmap->height();
        const QRect source = whole ? paperRect : QRect(QPoint(0, 0), paperRect.size());
        const QPointF at(paperRect.left() / dpr, paperRect.top() / dpr);
        // Qt copies RGB32 as it stands, and the fourth byte of a 32-bit
        // paper shown from its own memory is 0 (or whatever a file held),
        // not the 0xFF that RGB32 means: on a target with alpha those pixels
        // would be transparent. Where the target ignores that byte, nothing
        // more is done.
        const TargetAlpha alpha =
            directFormat(*bitmap) == QImage::Format_RGB32 ? targetAlpha(painter, *this) : TargetAlpha::None;
        if (alpha == TargetAlpha::Other) {
            // The part shown, copied with full alpha.
            QImage opaque = image.copy(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            opaque.setDevicePixelRatio(dpr);
            painter.drawImage(at, opaque);
        } else {
            painter.drawImage(at, image, source);
        }
        if (alpha == TargetAlpha::Premultiplied)
            makeOpaque(painter, QRectF(at, QSizeF(paperRect.size()) / dpr), rect());
        reportFirstPaint(*bitmap);
    }
    // The window's background shows beyond the paper's right and bottom edges.
    QRegion beyond(event->rect());
    beyond -= QRect(0, 0, int(std::ceil(bitmap->width() / dpr)), int(std::ceil(bitmap->height() / dpr)));
    for (const QRect& r : beyond)
        painter.fillRect(r, background);
}

void PaperWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position() * devicePixelRatioF();
    emit OnMouseMove(event->modifiers(), int(std::floor(p.x())), int(std::floor(p.y())));
}
