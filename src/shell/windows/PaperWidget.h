#pragma once

#include "files/BmpFileInfo.h"
#include "paper/Picture.h"

#include <QImage>
#include <QWidget>

// The paper control: shows its picture unscaled from its top-left corner,
// one paper pixel per device pixel, and the window's background beyond it.
class PaperWidget : public QWidget {
    Q_OBJECT

public:
    explicit PaperWidget(QWidget* parent = nullptr);

    Picture picture;

    // Replaces the picture by one read from a file, with what a BMP file
    // said of itself (the default for any other).
    void assignLoaded(Bitmap&& bitmap, BmpFileInfo&& file);

    // What the file the picture was loaded from said of itself, marked
    // modified once anything is drawn: a save writes the picture back in
    // that form. The control keeps it beside the picture, since it sees
    // every replacement and every drawing; a paper made here has the
    // default.
    const BmpFileInfo& pictureFile() const { return m_pictureFile; }

    // The picture's canvas; an empty picture first gets a white paper as
    // large as the control.
    Canvas& canvas();

    // The control's size in paper pixels.
    std::int32_t paperWidth() const;
    std::int32_t paperHeight() const;

    // A position relative to the control, in its logical pixels, as a paper
    // position.
    TPoint LocalToClient(const QPointF& local) const;

signals:
    // The mouse moved over the control, or anywhere during a left-button
    // press that began on it; X and Y are paper pixels.
    void OnMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    // The picture was emptied or replaced by another bitmap (Clear, a
    // resize, a load, the new paper made after them): its extent, and with
    // it whether the cursor lies on the paper, may have changed.
    void pictureReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pictureChanged(const TRect* rect);
    QImage imageOf(const QRect& paperRect) const;
    QRect toWidget(const TRect& paperRect) const;
    QRect toPaper(const QRect& widgetRect) const;

    BmpFileInfo m_pictureFile;
};
