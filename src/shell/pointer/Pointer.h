#pragma once

#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

// Where the mouse is and what its left button does, as the brush asks.
class Pointer {
public:
    virtual ~Pointer() = default;

    // The mouse cursor's position relative to the widget's top-left corner,
    // in the widget's logical pixels (fractions where a logical pixel spans
    // several of the screen's); empty when the pointer is over none of the
    // program's windows and the desktop cannot tell where it is (Wayland).
    // Where a window manager may move a window without telling the program,
    // the display server is asked where the window is.
    virtual std::optional<QPointF> cursorPosOn(const QWidget& widget) = 0;

    // Whether the left button is held, as far as the event queue has told.
    virtual bool leftButtonHeld() = 0;

    // From now on calls changed, on the event loop, whenever the pointer
    // may have moved or a mouse button may have changed, anywhere on the
    // screen, instead of any function given before; an empty function ends
    // the watch. True when the desktop can tell; without that the brush's
    // timer never rests. Where the program learns only of its own windows'
    // events (Wayland), those are what it watches.
    virtual bool watchPointer(std::function<void()> changed) = 0;

    // Whether the watch follows the pointer's moves (the default) or only
    // its buttons and the program's own windows; not following, the next
    // position is asked afresh.
    virtual void followPointerMoves(bool follow) = 0;
};
