#pragma once

#include "session/SessionManager.h"

#include <QStringList>

#include <memory>
#include <string>

class QSocketNotifier;
struct _SmcConn;

// An X session manager (XSMP over ICE, through libSM) as the program's
// session manager. Qt's own client is kept out of the way (see
// takeSessionManagerAddress): it cannot tell a checkpoint from a shutdown,
// reports a refused log-off as a failed save, and a broken connection ends
// the process through libICE's default handler.
class XsmpSessionManager : public SessionManager {
    Q_OBJECT

public:
    // Registers with the manager at address (SESSION_MANAGER's value) as the
    // client previousId names, or as a new one when it is empty; the manager
    // restarts the program with restartCommand followed by "-session" and
    // the client's id. Null when there is no address or no manager there.
    static std::unique_ptr<XsmpSessionManager> connect(const std::string& address, const std::string& previousId,
                                                       const QStringList& restartCommand);
    ~XsmpSessionManager() override;

    void requestInteraction() override;
    void interactDone(bool cancelShutdown) override;
    void saveYourselfDone(bool success) override;

    const std::string& clientId() const { return m_clientId; }

private:
    XsmpSessionManager(_SmcConn* connection, std::string clientId);
    void setProperties(const QStringList& restartCommand);
    void processMessages();
    void close();

    static void onSaveYourself(_SmcConn*, void* self, int saveType, int shutdown, int interactStyle, int fast);
    static void onInteract(_SmcConn*, void* self);
    static void onDie(_SmcConn*, void* self);
    static void onSaveComplete(_SmcConn*, void* self);
    static void onShutdownCancelled(_SmcConn*, void* self);

    _SmcConn* m_connection;
    std::string m_clientId;
    QSocketNotifier* m_notifier = nullptr;
};

// SESSION_MANAGER's value, removed from the environment, so that Qt, made
// after this, registers no client of its own with the session manager.
std::string takeSessionManagerAddress();
