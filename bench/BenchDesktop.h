#pragma once

#include "app/QtDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <optional>

// The real desktop (cursor position from the X server, real dialogs), but
// with the left button's state chosen by the benchmark, so that it can hold
// the brush at one size: a tick with the button held and one without move
// the size between 2k and 2k + 1, which draw the same disc. Reading the flag
// costs what the real query does: Qt keeps the button state in memory.
//
// Where no program may move the pointer (Wayland), the cursor can be put at
// a fixed place on the widget instead (cursorAt); unset, the real desktop
// answers.
class BenchDesktop : public QtDesktop {
public:
    bool held = false;
    bool leftButtonHeld() override { return held; }

    std::optional<QPointF> cursorAt;
    std::optional<QPointF> cursorPosOn(const QWidget& widget) override
    {
        return cursorAt ? cursorAt : QtDesktop::cursorPosOn(widget);
    }
};

namespace bench {

// Runs the event loop until the condition holds; false on timeout.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace bench
