#include "windows/FrameGeometry.h"

#include "app/PlatformChoice.h"
#include "x11/X11Frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How long start-up waits for the window manager to tell the frame it is
// going to draw. Window managers answer within a round trip or two; one
// that does not answer is corrected for after the window is shown.
constexpr int FrameExtentsWaitMs = 300;
constexpr int FrameExtentsPollMs = 2;
// A window manager sets the frame when it takes the window on; a frame
// change later than this after the first show is the user's doing (such as
// maximising) and moves nothing.
constexpr int SettleMs = 1000;

// Wayland lets no client place its own top-level windows or learn where
// they are.
bool placesOwnWindows()
{
    return !onWayland();
}

// Qt draws no frame of its own on Wayland when told so by the user
// (QT_WAYLAND_DISABLE_WINDOWDECORATION, read as Qt reads it): the compositor
// is then left to draw one.
bool drawsOwnFrame()
{
    return qgetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION").toInt() == 0;
}

// The rectangle with one edge moved or one size set (QRect::moveTop, ...).
QRect changed(QRect rect, void (QRect::*change)(int) noexcept, int value)
{
    (rect.*change)(value);
    return rect;
}

} // namespace

FrameGeometry::FrameGeometry(QWidget& window, QSize minimumOuterSize)
    : QObject(&window), m_window(window), m_minimumOuterSize(minimumOuterSize), m_placesWindows(placesOwnWindows())
{
    m_window.installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    askFrameExtents();
    m_wanted = QRect(m_window.pos(), m_window.size()).marginsAdded(m_extents);
    updateMinimumSize();
}

FrameGeometry::~FrameGeometry()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

// The native window is made here, before the window is shown, so that the
// window manager can be asked about it.
void FrameGeometry::askFrameExtents()
{
    if (!x11frame::available())
        return;
    const WId window = m_window.winId();
    if (!x11frame::windowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
        return;
    x11frame::requestFrameExtents(window);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < FrameExtentsWaitMs) {
        if (const auto extents = x11frame::frameExtents(window)) {
            m_extents = *extents;
            return;
        }
        QThread::msleep(FrameExtentsPollMs);
    }
}

QRect FrameGeometry::outerBounds() const
{
    if (!m_shown)
        return m_wanted;
    // The window manager may move an iconified frame about (openbox animates
    // it towards the bottom of the screen); Qt keeps the bounds from before.
    if (m_window.isMinimized())
        return m_window.geometry().marginsAdded(m_extents);
    if (!m_placesWindows)
        return QRect(m_wanted.topLeft(), m_window.frameGeometry().size());
    if (x11frame::available()) {
        const WId window = m_window.winId();
        const auto client = x11frame::clientRect(window);
        if (client)
            return client->marginsAdded(x11frame::frameExtents(window).value_or(m_extents));
    }
    return m_window.frameGeometry();
}

void FrameGeometry::setTop(int top)
{
    setOuterBounds(changed(outerBounds(), &QRect::moveTop, top));
}

void FrameGeometry::setLeft(int left)
{
    setOuterBounds(changed(outerBounds(), &QRect::moveLeft, left));
}

void FrameGeometry::setWidth(int width)
{
    setOuterBounds(changed(outerBounds(), &QRect::setWidth, width));
}

void FrameGeometry::setHeight(int height)
{
    setOuterBounds(changed(outerBounds(), &QRect::setHeight, height));
}

void FrameGeometry::setOuterBounds(QRect outer)
{
    outer.setWidth(std::max(outer.width(), m_minimumOuterSize.width()));
    outer.setHeight(std::max(outer.height(), m_minimumOuterSize.height()));
    m_wanted = outer;
    applyWanted();
}

// Qt places the window's own area; with the frame known, that puts the
// frame's outer edge where it was asked for.
void FrameGeometry::applyWanted()
{
    const QRect own = m_wanted.marginsRemoved(m_extents);
    if (m_placesWindows)
        m_window.setGeometry(own);
    else
        m_window.resize(own.size());
}

void FrameGeometry::updateMinimumSize()
{
    const QSize frame(m_extents.left() + m_extents.right(), m_extents.top() + m_extents.bottom());
    m_window.setMinimumSize((m_minimumOuterSize - frame).expandedTo(QSize(0, 0)));
}

// The window's Show comes before its native window is shown, which on
// Wayland is when Qt makes the window's shell surface: made while the window
// is frameless, the surface gets no decoration object, so a compositor that
// would draw the title bar itself (KWin) leaves that to the program, and Qt
// draws its own frame, whose size it knows, once the flags are back.
void FrameGeometry::beforeNativeShow()
{
    QWindow* window = m_window.windowHandle();
    if (m_placesWindows || !window || !drawsOwnFrame())
        return;
    const Qt::WindowFlags flags = window->flags();
    if (flags & Qt::FramelessWindowHint)
        return;
    window->setFlags(flags | Qt::FramelessWindowHint);
    m_framelessForShow = true;
}

void FrameGeometry::afterNativeShow()
{
    if (!m_framelessForShow)
        return;
    m_framelessForShow = false;
    if (QWindow* window = m_window.windowHandle())
        window->setFlags(window->flags() & ~Qt::FramelessWindowHint);
}

bool FrameGeometry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Show && !m_placesWindows) {
        beforeNativeShow();
        QMetaObject::invokeMethod(this, &FrameGeometry::afterNativeShow, Qt::QueuedConnection);
    }
    if (watched == &m_window && event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        QTimer::singleShot(SettleMs, this, [this] { m_settled = true; });
        // The window is shown, with the frame it draws itself, once the
        // event loop next runs.
        if (!m_placesWindows)
            QMetaObject::invokeMethod(this, &FrameGeometry::ownFrameKnown, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool FrameGeometry::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t" && m_window.internalWinId() &&
        x11frame::isFrameExtentsChange(message, m_window.internalWinId()))
        QMetaObject::invokeMethod(this, &FrameGeometry::frameExtentsChanged, Qt::QueuedConnection);
    return false;
}

// The frame Qt draws around the window where the program draws its own:
// the window's own area shrinks by it, so the outer size is the one asked
// for.
void FrameGeometry::ownFrameKnown()
{
    const QWindow* window = m_window.windowHandle();
    if (!window || window->frameMargins() == m_extents)
        return;
    m_extents = window->frameMargins();
    updateMinimumSize();
    if (m_window.windowState() == Qt::WindowNoState)
        applyWanted();
}

// The frame the window manager really draws. The first time it is known
// after the window is shown, a frame other than the one assumed moves the
// window's own area so the outer bounds are the ones asked for; later
// changes (a maximised window losing its border) only move the minimum.
void FrameGeometry::frameExtentsChanged()
{
    if (!m_shown)
        return;
    const auto extents = x11frame::frameExtents(m_window.winId());
    if (!extents)
        return;
    const bool first = !m_settled;
    m_settled = true;
    if (*extents == m_extents)
        return;
    m_extents = *extents;
    updateMinimumSize();
    if (first && m_window.windowState() == Qt::WindowNoState)
        applyWanted();
}
