#include "pointer/OwnPointerWatch.h"

#include <QCoreApplication>
#include <QEvent>

OwnPointerWatch::OwnPointerWatch(std::function<void()> changed) : m_changed(std::move(changed))
{
    QCoreApplication::instance()->installEventFilter(this);
}

OwnPointerWatch::~OwnPointerWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

// Every pointer event reaches a window before its widgets: the windows'
// events alone tell everything once.
bool OwnPointerWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Enter:
        m_outside = false;
        break;
    case QEvent::Leave:
        m_outside = true;
        break;
    default:
        return false;
    }
    if (m_changed)
        m_changed();
    return false;
}
