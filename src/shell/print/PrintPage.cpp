#include "print/PrintPage.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <climits>
#include <vector>

namespace {

// One image of the page with the drawing state the printer needs for it.
struct PageImage {
    QRectF target;
    QImage image;
    QRectF source;
    Qt::ImageConversionFlags flags;
    QTransform transform;
    QPainter::RenderHints hints;
    qreal opacity = 1.0;
};

} // namespace

// Keeps images and refuses the rest. It claims every feature, so the painter
// hands it images untransformed and unblended (it plays them back with their
// transform and opacity) and sends shapes and text here as paths, which are
// refused, rather than turning them into images of its own.
class PrintPage::Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // The state is read from the painter when an image is drawn.
    void updateState(const QPaintEngineState&) override {}

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        if (!carriesState()) {
            m_refused = true;
            return;
        }
        m_images.push_back(
            PageImage{target, image, source, flags, state->transform(), state->renderHints(), state->opacity()});
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        // A bitmap takes its colour from the pen, which the page does not keep.
        if (pixmap.isQBitmap()) {
            m_refused = true;
            return;
        }
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    using QPaintEngine::drawPolygon;
    void drawPath(const QPainterPath&) override { m_refused = true; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { m_refused = true; }

    bool refused() const { return m_refused; }
    const std::vector<PageImage>& images() const { return m_images; }

private:
    // Clipping and blend modes other than plain painting are not kept.
    bool carriesState() const
    {
        const QPainter* p = painter();
        return !p->hasClipping() && p->compositionMode() == QPainter::CompositionMode_SourceOver;
    }

    std::vector<PageImage> m_images;
    bool m_refused = false;
};

PrintPage::PrintPage(QSize size, int dpiX, int dpiY)
    : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY), m_engine(std::make_unique<Engine>())
{
}

PrintPage::~PrintPage() = default;

QPaintEngine* PrintPage::paintEngine() const
{
    return m_engine.get();
}

bool PrintPage::printable() const
{
    return !m_engine->refused();
}

void PrintPage::playBack(QPainter& target, const QTransform& placement) const
{
    for (const PageImage& item : m_engine->images()) {
        target.setTransform(item.transform * placement);
        target.setRenderHints(target.renderHints(), false);
        target.setRenderHints(item.hints, true);
        target.setOpacity(item.opacity);
        target.drawImage(item.target, item.image, item.source, item.flags);
    }
}

int PrintPage::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return qRound(m_size.width() * 25.4 / m_dpiX);
    case PdmHeightMM:
        return qRound(m_size.height() * 25.4 / m_dpiY);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return m_dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return m_dpiY;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
