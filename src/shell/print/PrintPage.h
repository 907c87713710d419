#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QTransform>

#include <memory>

class QPainter;

// The page of an open document, held in memory until the document ends.
//
// It is drawn on like any paint device, in the printer's own pixels and
// resolution, and keeps each image drawn on it together with everything that
// decides how the printer renders it: the transform, every render hint, the
// opacity. All the work that can fail (making the images) is done while the
// page is drawn; playing it back afterwards hands ready images to the
// printer's painter and nothing else.
//
// Drawing that the page cannot carry (clipped drawing, and shapes or text
// that the painter does not turn into an image) is not dropped: the page
// then counts as not printable.
class PrintPage : public QPaintDevice {
public:
    PrintPage(QSize size, int dpiX, int dpiY);
    ~PrintPage() override;
    PrintPage(const PrintPage&) = delete;
    PrintPage& operator=(const PrintPage&) = delete;

    QPaintEngine* paintEngine() const override;

    // Whether everything drawn so far can be played back.
    bool printable() const;
    // Draws the page, image by image in drawing order, with the state each
    // was drawn with, onto an active painter, through placement: the page's
    // own pixels go where placement takes them on the target (the identity
    // when the target has the page's size). The painter's state is left as
    // the last image had it.
    void playBack(QPainter& target, const QTransform& placement = QTransform()) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;

    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::unique_ptr<Engine> m_engine;
};
