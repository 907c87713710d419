#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct xcb_connection_t xcb_connection_t;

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

    // Whether the pointer moved since the last call; always true while the
    // moves are not followed.
    bool takeMoved();

    // Follows the pointer's moves anywhere on the screen (as at the start),
    // or only its buttons: moves then neither call changed nor wake the
    // program at all.
    void followMoves(bool follow);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11PointerWatch(std::uint8_t xinputOpcode, std::function<void()> changed);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_following = true;
    std::uint8_t m_xinputOpcode;
    std::function<void()> m_changed;
    bool m_moved = true; // nothing is known before the first query
};

namespace x11pointer {

// The pointer relative to the window's own top-left corner, in the X
// server's pixels, asked of the X server in one round trip: the server
// knows where the window is, also when a window manager moved it without
// telling the program (weston's Xwayland sends no configure event for its
// moves). The position may lie outside the window. Empty when the program
// does not run on X11 or the pointer is on another screen.
std::optional<QPoint> positionIn(WId window);

} // namespace x11pointer
