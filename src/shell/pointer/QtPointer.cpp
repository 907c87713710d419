#include "pointer/QtPointer.h"

#include "app/PlatformChoice.h"
#include "pointer/OwnPointerWatch.h"
#include "pointer/X11Pointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

QtPointer::QtPointer() = default;
QtPointer::~QtPointer() = default;

// On X11 the X server says where the pointer is on the widget's window, in
// one round trip, and the widget's place within its window is the
// program's own layout: the window's place on the screen, which the window
// manager may have changed without a word, plays no part. The round trip
// is left out while the pointer is watched and no event has moved the
// pointer or a window since the last one.
std::optional<QPointF> QtPointer::cursorPosOn(const QWidget& widget)
{
    if (m_ownPointer && m_ownPointer->outside())
        return std::nullopt;
    if (m_pointer && &widget == m_cursorWidget && !m_pointer->takeMoved())
        return m_cursorOn;
    m_cursorWidget = &widget;
    const QWidget* window = widget.window();
    if (const auto onWindow = x11pointer::positionIn(window->internalWinId())) {
        const QPointF logical = QPointF(*onWindow) / window->devicePixelRatioF();
        m_cursorOn = logical - QPointF(widget.mapTo(window, QPoint(0, 0)));
        return m_cursorOn;
    }
    m_cursorOn = QPointF(widget.mapFromGlobal(QCursor::pos()));
    return m_cursorOn;
}

void QtPointer::followPointerMoves(bool follow)
{
    if (m_pointer)
        m_pointer->followMoves(follow);
}

bool QtPointer::watchPointer(std::function<void()> changed)
{
    m_pointer.reset();
    m_ownPointer.reset();
    if (!changed)
        return false;
    if (onWayland()) {
        m_ownPointer = std::make_unique<OwnPointerWatch>(std::move(changed));
        return true;
    }
    m_pointer = X11PointerWatch::start(std::move(changed));
    return m_pointer != nullptr;
}

bool QtPointer::leftButtonHeld()
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}
