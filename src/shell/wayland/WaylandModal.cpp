#include "wayland/WaylandModal.h"

#include "app/PlatformChoice.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace {

// The part of GTK's private protocol the program speaks, version 1: the
// requests in mutter's order (their opcodes are their places) and the events
// the compositor may send, which the program reads and drops.
enum : uint32_t { GetGtkSurface = 0 };
enum : uint32_t { SetModal = 1 };

extern const wl_interface gtkSurfaceInterface;

const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface* getGtkSurfaceTypes[] = {&gtkSurfaceInterface, &wl_surface_interface};
const wl_interface* systemBellTypes[] = {&gtkSurfaceInterface};

const wl_message shellRequests[] = {
    {"get_gtk_surface", "no", getGtkSurfaceTypes},
    {"set_startup_id", "?s", noTypes},
    {"system_bell", "?o", systemBellTypes},
};
const wl_message shellEvents[] = {
    {"capabilities", "u", noTypes},
};
const wl_interface gtkShellInterface = {"gtk_shell1", 1, 3, shellRequests, 1, shellEvents};

const wl_message surfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
    {"set_modal", "", noTypes},
    {"unset_modal", "", noTypes},
    {"present", "u", noTypes},
};
const wl_message surfaceEvents[] = {
    {"configure", "a", noTypes},
    {"configure_edges", "2a", noTypes},
};
const wl_interface gtkSurfaceInterface = {"gtk_surface1", 1, 4, surfaceRequests, 2, surfaceEvents};

// gtk_shell1 bound on Qt's connection, on a queue of the program's own: the
// compositor's answers to these objects never reach Qt's queue, and Qt's
// events are never dispatched here.
struct GtkShell {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_proxy* shell = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* shell = static_cast<GtkShell*>(data);
    if (!shell->shell && std::strcmp(interface, gtkShellInterface.name) == 0)
        shell->shell = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &gtkShellInterface, 1));
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

GtkShell bindShell()
{
    GtkShell shell;
    if (!onWayland())
        return shell;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return shell;
    shell.display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!shell.display)
        return shell;
    shell.queue = wl_display_create_queue(shell.display);
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(shell.display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), shell.queue);
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &shell);
    wl_display_roundtrip_queue(shell.display, shell.queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(display);
    return shell;
}

// Looked up once, on the first dialog; kept for the program's life, as Qt
// keeps its connection.
const GtkShell& gtkShell()
{
    static const GtkShell shell = bindShell();
    return shell;
}

// The gtk_surface1 of the window's surface, kept as the window's child: gone
// with the window, forgotten when it hides, since Qt drops the surface then
// and makes a new one for the next showing. Version 1 has no destructor
// request; the compositor drops its side with the surface.
class MarkedSurface : public QObject {
public:
    explicit MarkedSurface(QWindow& window) : QObject(&window) { window.installEventFilter(this); }
    ~MarkedSurface() override { forget(); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            forget();
        return false;
    }

    void mark(wl_surface* surface, wl_proxy* shell)
    {
        forget();
        m_surface = surface;
        m_gtkSurface = wl_proxy_marshal_flags(shell, GetGtkSurface, &gtkSurfaceInterface, wl_proxy_get_version(shell),
                                              0, nullptr, surface);
        if (m_gtkSurface)
            wl_proxy_marshal_flags(m_gtkSurface, SetModal, nullptr, wl_proxy_get_version(m_gtkSurface), 0);
    }

    wl_surface* surface() const { return m_surface; }

private:
    void forget()
    {
        if (m_gtkSurface)
            wl_proxy_destroy(m_gtkSurface);
        m_gtkSurface = nullptr;
        m_surface = nullptr;
    }

    wl_surface* m_surface = nullptr;
    wl_proxy* m_gtkSurface = nullptr;
};

} // namespace

namespace waylandmodal {

void markModal(QWindow& window)
{
    const GtkShell& shell = gtkShell();
    if (!shell.shell)
        return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", &window));
    if (!surface)
        return;
    MarkedSurface* marked = nullptr;
    for (QObject* child : window.children())
        if (auto* found = dynamic_cast<MarkedSurface*>(child))
            marked = found;
    if (marked && marked->surface())
        return;
    if (!marked)
        marked = new MarkedSurface(window);
    marked->mark(surface, shell.shell);
    // What the compositor sent to these objects is read off the queue and
    // dropped; the requests go out ahead of the window's first frame.
    wl_display_dispatch_queue_pending(shell.display, shell.queue);
    wl_display_flush(shell.display);
}

} // namespace waylandmodal
