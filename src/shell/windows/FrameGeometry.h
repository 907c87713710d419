#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// A top-level window's outer bounds: the frame the window manager draws
// around it included. Qt places and sizes the window's own area; this class
// works out that area from the outer bounds asked for, so the frame lands
// exactly there, and keeps the outer size at or above a minimum.
//
// The frame is not known before the window is first shown. The window
// manager is asked for the frame it will draw (_NET_REQUEST_FRAME_EXTENTS)
// when this object is made; if the frame it finally draws differs, the
// window's own area is corrected once, right after it is shown. Without a
// window manager, or on a platform without frames (offscreen), the frame is
// empty.
//
// On Wayland the program draws the frame itself (Qt's decoration), and the
// compositor alone places windows: the window's own area is the outer size
// less that frame, which Qt knows once the window is shown, and the place
// kept is the one asked for, since the program neither sets nor learns its
// window's place there. A compositor that offers to draw the title bar
// itself (KWin, through xdg-decoration) tells the program nothing of its
// size, so the window is shown without asking for one: Qt's frame is then
// the frame there too.
class FrameGeometry : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    FrameGeometry(QWidget& window, QSize minimumOuterSize);
    ~FrameGeometry() override;

    // The outer bounds in screen pixels, as the window system last reported
    // them: the maximised frame for a maximised window, the bounds from
    // before for a minimised one. Before the window is shown, the bounds
    // asked for.
    QRect outerBounds() const;

    // Each moves or resizes the window at once, keeping the other three.
    void setTop(int top);
    void setLeft(int left);
    void setWidth(int width);
    void setHeight(int height);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askFrameExtents();
    void beforeNativeShow();
    void afterNativeShow();
    void ownFrameKnown();
    void setOuterBounds(QRect outer);
    void applyWanted();
    void frameExtentsChanged();
    void updateMinimumSize();

    QWidget& m_window;
    const QSize m_minimumOuterSize;
    const bool m_placesWindows; // false where only the compositor places windows
    QMargins m_extents;
    QRect m_wanted;
    bool m_shown = false;
    bool m_settled = false;
    bool m_framelessForShow = false; // made frameless while its native window is shown
};
