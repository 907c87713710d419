#include "app/ProgramIcon.h"

#include <QSize>
#include <QString>

namespace {

constexpr int LargeIconSize = 32;
constexpr int SmallIconSize = 16;

} // namespace

// The icon pictures are compiled into the static GUI library. A static library's resource initialiser
// is dropped by the linker unless something refers to it, so the icon registers its bundle itself.
// Q_INIT_RESOURCE must be used outside any namespace.
static bool registerIconResources()
{
    Q_INIT_RESOURCE(zunpako);
    return true;
}

QIcon programIcon()
{
    [[maybe_unused]] static const bool registered = registerIconResources();

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/zunpako-32.xpm"), QSize(LargeIconSize, LargeIconSize));
    icon.addFile(QStringLiteral(":/icons/zunpako-16.xpm"), QSize(SmallIconSize, SmallIconSize));
    return icon;
}
