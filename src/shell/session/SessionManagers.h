#pragma once

class SessionManager;

// The desktop's session manager, as the main window asks for it.
class SessionManagers {
public:
    virtual ~SessionManagers() = default;

    // The desktop's session manager, which asks before a log-off; null
    // when the program runs outside a managed session.
    virtual SessionManager* sessionManager() = 0;
};
