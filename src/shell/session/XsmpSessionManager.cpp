#include "session/XsmpSessionManager.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

// libICE's headers define Bool and Status as macros: they come last.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

constexpr int ErrorTextSize = 256;

// A write to a manager that has just gone away raises SIGPIPE, which would
// end the program: while libSM talks to the manager the signal is held back
// and one it raised is taken away unseen, so the write fails with EPIPE and
// the broken connection is noticed on the next read.
class BrokenPipeHeldBack {
public:
    BrokenPipeHeldBack()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_pendingBefore = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~BrokenPipeHeldBack()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!m_pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    BrokenPipeHeldBack(const BrokenPipeHeldBack&) = delete;
    BrokenPipeHeldBack& operator=(const BrokenPipeHeldBack&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_pendingBefore = false;
};

// libICE's default handler for a broken connection calls exit(): a session
// manager that dies would take the program with it. This one returns, and
// the read that failed reports the break (processMessages).
void keepRunningOnBrokenConnection(IceConn) {}

// libSM's default handler for a protocol error ends the program too.
void reportProtocolError(SmcConn, Bool, int minorOpcode, unsigned long, int errorClass, int, SmPointer)
{
    std::fprintf(stderr, "Zunpako: session manager protocol error (request %d, class %d)\n", minorOpcode, errorClass);
}

SessionManager::Interaction interactionOf(int interactStyle)
{
    switch (interactStyle) {
    case SmInteractStyleAny:
        return SessionManager::Interaction::Any;
    case SmInteractStyleErrors:
        return SessionManager::Interaction::ErrorsOnly;
    default:
        return SessionManager::Interaction::None;
    }
}

std::string userName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::string();
    return found->pw_name;
}

// One property of text values; the values live as long as the call.
void setListProperty(SmcConn connection, const char* name, const char* type, const QList<QByteArray>& values)
{
    std::vector<SmPropValue> items;
    for (const QByteArray& value : values)
        items.push_back(SmPropValue{int(value.size()), const_cast<char*>(value.constData())});
    SmProp property{const_cast<char*>(name), const_cast<char*>(type), int(items.size()), items.data()};
    SmProp* properties[] = {&property};
    SmcSetProperties(connection, 1, properties);
}

} // namespace

std::string takeSessionManagerAddress()
{
    const char* address = std::getenv("SESSION_MANAGER");
    std::string taken = address ? address : "";
    unsetenv("SESSION_MANAGER");
    return taken;
}

std::unique_ptr<XsmpSessionManager> XsmpSessionManager::connect(const std::string& address,
                                                                const std::string& previousId,
                                                                const QStringList& restartCommand)
{
    if (address.empty())
        return nullptr;
    IceSetIOErrorHandler(keepRunningOnBrokenConnection);
    SmcSetErrorHandler(reportProtocolError);

    SmcCallbacks callbacks{};
    callbacks.save_yourself.callback = onSaveYourself;
    callbacks.die.callback = onDie;
    callbacks.save_complete.callback = onSaveComplete;
    callbacks.shutdown_cancelled.callback = onShutdownCancelled;
    // The callbacks get the object as their client data once it exists
    // (see the constructor); no message is read before then.
    std::string addressCopy = address;
    std::string previous = previousId;
    char* clientId = nullptr;
    char error[ErrorTextSize] = "";
    SmcConn connection = nullptr;
    {
        const BrokenPipeHeldBack noSignal;
        connection = SmcOpenConnection(
            addressCopy.data(), nullptr, SmProtoMajor, SmProtoMinor,
            SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
            &callbacks, previous.empty() ? nullptr : previous.data(), &clientId, ErrorTextSize, error);
    }
    if (!connection) {
        std::fprintf(stderr, "Zunpako: no session manager: %s\n", error);
        return nullptr;
    }
    std::string id = clientId ? clientId : "";
    std::free(clientId);
    std::unique_ptr<XsmpSessionManager> manager(new XsmpSessionManager(connection, std::move(id)));
    manager->setProperties(restartCommand);
    return manager;
}

XsmpSessionManager::XsmpSessionManager(SmcConn connection, std::string clientId)
    : m_connection(connection), m_clientId(std::move(clientId))
{
    // Every callback carries this object as its client data.
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {onSaveYourself, this};
    callbacks.die = {onDie, this};
    callbacks.save_complete = {onSaveComplete, this};
    callbacks.shutdown_cancelled = {onShutdownCancelled, this};
    SmcModifyCallbacks(
        m_connection, SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
        &callbacks);
    m_notifier =
        new QSocketNotifier(IceConnectionNumber(SmcGetIceConnection(m_connection)), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &XsmpSessionManager::processMessages);
}

XsmpSessionManager::~XsmpSessionManager()
{
    close();
}

// The properties every XSMP client gives: how to start it again in this
// session, and another copy of it; its program; its user.
void XsmpSessionManager::setProperties(const QStringList& restartCommand)
{
    QList<QByteArray> restart;
    for (const QString& part : restartCommand)
        restart << part.toLocal8Bit();
    const QList<QByteArray> clone = restart;
    restart << QByteArray("-session") << QByteArray::fromStdString(m_clientId);
    const BrokenPipeHeldBack noSignal;
    setListProperty(m_connection, SmRestartCommand, SmLISTofARRAY8, restart);
    setListProperty(m_connection, SmCloneCommand, SmLISTofARRAY8, clone);
    if (!clone.isEmpty())
        setListProperty(m_connection, SmProgram, SmARRAY8, {clone.first()});
    setListProperty(m_connection, SmUserID, SmARRAY8, {QByteArray::fromStdString(userName())});
    const QByteArray hint(1, char(SmRestartIfRunning));
    setListProperty(m_connection, SmRestartStyleHint, SmCARD8, {hint});
}

void XsmpSessionManager::close()
{
    if (!m_connection)
        return;
    // The notifier may be the one whose signal is running now.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    const BrokenPipeHeldBack noSignal;
    SmcCloseConnection(m_connection, 0, nullptr);
    m_connection = nullptr;
}

// One message, read at the top of the event loop: the signals it raises are
// queued, so a question the program shows never runs inside libSM.
void XsmpSessionManager::processMessages()
{
    if (!m_connection)
        return;
    IceProcessMessagesStatus status;
    {
        const BrokenPipeHeldBack noSignal;
        status = IceProcessMessages(SmcGetIceConnection(m_connection), nullptr, nullptr);
    }
    if (status == IceProcessMessagesSuccess)
        return;
    close();
    QMetaObject::invokeMethod(this, &SessionManager::lost, Qt::QueuedConnection);
}

void XsmpSessionManager::requestInteraction()
{
    if (!m_connection)
        return;
    const BrokenPipeHeldBack noSignal;
    SmcInteractRequest(m_connection, SmDialogNormal, onInteract, this);
}

void XsmpSessionManager::interactDone(bool cancelShutdown)
{
    if (!m_connection)
        return;
    const BrokenPipeHeldBack noSignal;
    SmcInteractDone(m_connection, cancelShutdown);
}

void XsmpSessionManager::saveYourselfDone(bool success)
{
    if (!m_connection)
        return;
    const BrokenPipeHeldBack noSignal;
    SmcSaveYourselfDone(m_connection, success);
}

void XsmpSessionManager::onSaveYourself(SmcConn, void* self, int, int shutdown, int interactStyle, int)
{
    auto* manager = static_cast<XsmpSessionManager*>(self);
    if (!manager)
        return;
    const bool ending = shutdown != 0;
    const Interaction interaction = interactionOf(interactStyle);
    QMetaObject::invokeMethod(
        manager, [manager, ending, interaction] { emit manager->saveYourself(ending, interaction); },
        Qt::QueuedConnection);
}

void XsmpSessionManager::onInteract(SmcConn, void* self)
{
    if (!self)
        return;
    QMetaObject::invokeMethod(static_cast<XsmpSessionManager*>(self), &SessionManager::interact, Qt::QueuedConnection);
}

void XsmpSessionManager::onDie(SmcConn, void* self)
{
    if (!self)
        return;
    QMetaObject::invokeMethod(static_cast<XsmpSessionManager*>(self), &SessionManager::die, Qt::QueuedConnection);
}

void XsmpSessionManager::onSaveComplete(SmcConn, void*) {}

void XsmpSessionManager::onShutdownCancelled(SmcConn, void* self)
{
    if (!self)
        return;
    QMetaObject::invokeMethod(static_cast<XsmpSessionManager*>(self), &SessionManager::shutdownCancelled,
                              Qt::QueuedConnection);
}
