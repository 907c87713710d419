#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>

// The pointer as the X server reports it, screen-wide: XInput 2 raw motion
// and button events selected on the root window, which the server sends
// wherever the pointer is and also while another client holds a grab, and
// the pointer events of the program's own windows (a warp over them moves
// no device). It says that the pointer moved, never where: the one query
// of the position is left to whoever needs it next.
class X11PointerWatch : public QAbstractNativeEventFilter {
public:
    // Watches on the program's own X connection and calls changed (on the
    // event loop) after each event that moved the pointer or changed a
    // button. Empty when the program does not run on X11 or the server has
    // no XInput 2.
    static std::unique_ptr<X11PointerWatch> start(std::function<void()> changed);
    ~X11PointerWatch() override;

    // Whether the pointer moved since the last call.
    bool takeMoved();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11PointerWatch(std::uint8_t xinputOpcode, std::function<void()> changed);

    std::uint8_t m_xinputOpcode;
    std::function<void()> m_changed;
    bool m_moved = true; // nothing is known before the first query
};
