#include "app/PlatformChoice.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

void preferXWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // Wayland itself stays the fallback should the X11 plugin be missing.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}

std::string missingDesktop()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return std::string();
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::string();
    return "no desktop to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
