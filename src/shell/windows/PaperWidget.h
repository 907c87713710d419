#pragma once

#include "files/BmpFileInfo.h"
#include "paper/Picture.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <utility>

// The paper control: shows its picture unscaled from its top-left corner,
// one paper pixel per device pixel, and the window's background beyond it.
class PaperWidget : public QWidget {
    Q_OBJECT

public:
    explicit PaperWidget(QWidget* parent = nullptr);

    // The picture shown, to read. It changes only through the calls below:
    // replacePicture, the two makes, and drawing on canvas() followed by
    // repaintDrawn.
    const Picture& picture = m_picture;

    // Replaces the picture: by nothing (Clear, a resize), or by a bitmap
    // read from a file with what a BMP file said of itself (the default for
    // any other). The control shows the new picture, and pictureReplaced
    // tells that the paper's extent may have changed.
    void replacePicture(std::optional<Bitmap> bitmap, BmpFileInfo file = BmpFileInfo());

    // An empty picture gets a white paper as large as the control, in the
    // format set here (the display's): at start-up, Clear, and the first
    // tick after a resize.
    void makePaper();
    void setPaperFormat(DisplayFormat format) { m_picture.setPaperFormat(std::move(format)); }
    // An empty picture gets an empty 0 x 0 bitmap: what Save and Print of
    // no paper work on.
    void makeEmptyBitmap();

    // The canvas of the paper made; what is drawn on it shows once its
    // rectangle is passed to repaintDrawn.
    Canvas& canvas() { return m_picture.canvas(); }
    // Repaints the rectangle just drawn in and marks the picture modified.
    void repaintDrawn(const TRect& paperRect);

    // What the file the picture was loaded from said of itself, marked
    // modified once anything is drawn: a save writes the picture back in
    // that form. The control keeps it beside the picture, since every
    // replacement and every drawing goes through it; a paper made here has
    // the default.
    const BmpFileInfo& pictureFile() const { return m_pictureFile; }

    // The control's size in paper pixels.
    std::int32_t paperWidth() const;
    std::int32_t paperHeight() const;

    // A position relative to the control, in its logical pixels, as a paper
    // position.
    TPoint localToClient(const QPointF& local) const;

signals:
    // The mouse moved over the control, or anywhere during a left-button
    // press that began on it; X and Y are paper pixels.
    void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    // The picture was emptied or replaced by another bitmap (Clear, a
    // resize, a load, a paper made after them): its extent, and with it
    // whether the cursor lies on the paper, may have changed.
    void pictureReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showReplaced(BmpFileInfo&& file);
    QImage imageOf(const QRect& paperRect) const;
    QRect toWidget(const TRect& paperRect) const;
    QRect toPaper(const QRect& widgetRect) const;

    Picture m_picture;
    BmpFileInfo m_pictureFile;
};
