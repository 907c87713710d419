/*
 * Asks the X server about a window's frame and place over Qt's connection. The queries block until
 * their replies are in, and a missing connection or failed request gives an empty result.
 * frameExtents reads what the window manager has set, requestFrameExtents prompts it to do so, and
 * isFrameExtentsChange recognises the notice that the value changed.
 */
#include "x11/X11Frame.h"

#include "x11/X11Connection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace x11frame {

namespace {

constexpr int FrameExtentsCount = 4; // left, right, top, bottom
constexpr std::uint32_t MaxSupportedAtoms = 1024;

// xcb replies are malloc'ed and must be freed.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create a name it does not know, so a null reply means that the request
    // itself failed.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms are the same for the whole run; ask the server once.
xcb_atom_t frameExtentsAtom(xcb_connection_t* c)
{
    static const xcb_atom_t a = atom(c, "_NET_FRAME_EXTENTS");
    return a;
}

} // namespace

bool available()
{
    return x11::connection() != nullptr;
}

bool windowManagerSupports(const char* feature)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    const xcb_atom_t wanted = atom(c, feature);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootOf(c), atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, MaxSupportedAtoms), nullptr));
    // An absent property comes back as a reply with format 0, so this test catches it as well.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 320 bytes make 80 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

std::optional<QMargins> frameExtents(WId window)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), frameExtentsAtom(c), XCB_ATOM_CARDINAL, 0, FrameExtentsCount),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != FrameExtentsCount * 4)
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The property runs left, right, top, bottom, but QMargins takes left, top, right, bottom: 1,
    // 2, 30, 4 becomes QMargins(1, 30, 2, 4).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

void requestFrameExtents(WId window)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    // The message names the window but goes to the root, where a window manager listens with the
    // redirect mask.
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // No reply is awaited that would push the request out, so it is flushed here.
    xcb_flush(c);
}

std::optional<QRect> clientRect(WId window)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return std::nullopt;
    const auto w = xcb_window_t(window);
    // Both requests go out before either reply is awaited, which saves a round trip.
    const auto geometryCookie = xcb_get_geometry(c, w);
    const auto originCookie = xcb_translate_coordinates(c, w, rootOf(c), 0, 0);
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    // The geometry's own x and y are relative to the parent, which may be the frame, so the
    // position comes from the translated origin.
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

bool isFrameExtentsChange(const void* xcbEvent, WId window)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks events sent by a client's SendEvent and is masked out: 0x9C counts as
    // 0x1C.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(xcbEvent);
    xcb_connection_t* c = x11::connection();
    return c && notify->window == xcb_window_t(window) && notify->atom == frameExtentsAtom(c);
}

} // namespace x11frame
