#include "pointer/X11Pointer.h"

#include "x11/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstddef>
#include <cstdlib>

namespace {

// The raw events' mask on the root window, for the master pointer: motion
// and the buttons of every device that drives it. XInput 2 takes an event
// mask as a record of varying length: the xcb_input_event_mask_t header
// (deviceid, then mask_len, the count of 32-bit mask words) and straight
// after it the mask words. xcb_input_xi_select_events reads header and
// words as one block from the header's address, 4 + 4 * mask_len bytes, so
// the one word (mask_len 1) must follow the 4-byte header without padding.
struct RawPointerMask {
    xcb_input_event_mask_t header;
    std::uint32_t bits;
};
static_assert(offsetof(RawPointerMask, bits) == sizeof(xcb_input_event_mask_t) && sizeof(xcb_input_event_mask_t) == 4);

enum class PointerEvent { None, Moved, Button };

// Raw button events always; raw motion while the moves are followed.
std::uint32_t rawMask(bool moves)
{
    return (moves ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0) | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
           XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
}

xcb_void_cookie_t selectRaw(xcb_connection_t* c, xcb_window_t root, bool moves)
{
    RawPointerMask mask{};
    mask.header.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.header.mask_len = 1;
    mask.bits = rawMask(moves);
    return xcb_input_xi_select_events_checked(c, root, 1, &mask.header);
}

PointerEvent kindOf(const xcb_generic_event_t* event, std::uint8_t xinputOpcode)
{
    switch (event->response_type & 0x7f) {
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        return PointerEvent::Moved;
    // A window of the program moved or changed size: the pointer's place on
    // it changed even where the pointer stood still.
    case XCB_CONFIGURE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        return PointerEvent::Moved;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        return PointerEvent::Button;
    case XCB_GE_GENERIC:
        break;
    default:
        return PointerEvent::None;
    }
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != xinputOpcode)
        return PointerEvent::None;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
    case XCB_INPUT_MOTION:
    case XCB_INPUT_ENTER:
    case XCB_INPUT_LEAVE:
        return PointerEvent::Moved;
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE:
    case XCB_INPUT_BUTTON_PRESS:
    case XCB_INPUT_BUTTON_RELEASE:
        return PointerEvent::Button;
    default:
        return PointerEvent::None;
    }
}

bool isRaw(const xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto type = reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type;
    return type == XCB_INPUT_RAW_MOTION || type == XCB_INPUT_RAW_BUTTON_PRESS || type == XCB_INPUT_RAW_BUTTON_RELEASE;
}

} // namespace

std::unique_ptr<X11PointerWatch> X11PointerWatch::start(std::function<void()> changed)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return nullptr;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xinput || !xinput->present)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return nullptr;
    // Qt has announced the XInput version it speaks on this connection; a
    // server without XInput 2 refuses the selection, and then there is no
    // watch.
    if (xcb_generic_error_t* error = xcb_request_check(c, selectRaw(c, screen->root, true))) {
        std::free(error);
        return nullptr;
    }
    std::unique_ptr<X11PointerWatch> watch(new X11PointerWatch(xinput->major_opcode, std::move(changed)));
    watch->m_connection = c;
    watch->m_root = screen->root;
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

X11PointerWatch::X11PointerWatch(std::uint8_t xinputOpcode, std::function<void()> changed)
    : m_xinputOpcode(xinputOpcode), m_changed(std::move(changed))
{
}

X11PointerWatch::~X11PointerWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool X11PointerWatch::takeMoved()
{
    const bool moved = m_moved || !m_following;
    m_moved = false;
    return moved;
}

void X11PointerWatch::followMoves(bool follow)
{
    if (follow == m_following)
        return;
    m_following = follow;
    xcb_discard_reply(m_connection, selectRaw(m_connection, m_root, follow).sequence);
    xcb_flush(m_connection);
}

// The raw events are this watch's own (Qt selects none on the root window)
// and end here; the program's window events go on to Qt.
bool X11PointerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const PointerEvent kind = kindOf(event, m_xinputOpcode);
    if (kind == PointerEvent::None)
        return false;
    if (kind == PointerEvent::Moved)
        m_moved = true;
    if (m_changed && (m_following || kind == PointerEvent::Button))
        m_changed();
    return isRaw(event);
}

namespace x11pointer {

std::optional<QPoint> positionIn(WId window)
{
    xcb_connection_t* c = x11::connection();
    if (!c || !window)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_window_t(window)), nullptr);
    if (!reply)
        return std::nullopt;
    const bool sameScreen = reply->same_screen;
    const QPoint position(reply->win_x, reply->win_y);
    std::free(reply);
    if (!sameScreen)
        return std::nullopt;
    return position;
}

} // namespace x11pointer
