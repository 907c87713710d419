#pragma once

#include <QObject>

// The desktop's session manager as the program meets it: what it asks
// arrives as signals, always from the event loop (never from inside the
// manager's own message handling), and the program answers through the
// calls. Each save request is answered by exactly one saveYourselfDone.
class SessionManager : public QObject {
    Q_OBJECT

public:
    // How far the manager lets its clients ask the user during a save.
    enum class Interaction { None, ErrorsOnly, Any };
    Q_ENUM(Interaction)

    using QObject::QObject;

    // Asks for the turn to show a question; interact() says when it is ours.
    virtual void requestInteraction() = 0;
    // The question is answered; true refuses the shutdown for the whole
    // session, before any other program is asked.
    virtual void interactDone(bool cancelShutdown) = 0;
    virtual void saveYourselfDone(bool success) = 0;

signals:
    // Save what is needed to come back; with shutdown the session is ending
    // unless someone refuses. A checkpoint is a save without shutdown.
    void saveYourself(bool shutdown, SessionManager::Interaction interaction);
    void interact();
    // The session ends now: the program is to end at once.
    void die();
    // Someone refused the shutdown: the session goes on.
    void shutdownCancelled();
    // The manager is gone (its connection broke): nothing more will come.
    void lost();
};
