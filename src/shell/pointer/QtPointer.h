#pragma once

#include "pointer/Pointer.h"

#include <memory>

class OwnPointerWatch;
class X11PointerWatch;

// The real mouse. Once watched, the cursor's position on a widget is asked
// of the X server only after an event said the pointer or a window moved.
// Where the X server is not there to ask (Wayland), the program's own
// windows' pointer events are watched, and the cursor is off them after it
// left them.
class QtPointer : public Pointer {
public:
    QtPointer();
    ~QtPointer() override;

    std::optional<QPointF> cursorPosOn(const QWidget& widget) override;
    bool leftButtonHeld() override;
    bool watchPointer(std::function<void()> changed) override;
    void followPointerMoves(bool follow) override;

private:
    std::unique_ptr<X11PointerWatch> m_pointer;
    std::unique_ptr<OwnPointerWatch> m_ownPointer;
    const QWidget* m_cursorWidget = nullptr; // the widget m_cursorOn is relative to
    QPointF m_cursorOn;
};
