#pragma once

#include <QObject>

#include <functional>

// The pointer as the program's own windows see it, for a platform that tells
// a program nothing more (Wayland): its moves and buttons over them, and its
// entering and leaving them. It calls changed (on the event loop) after
// each such event; where the pointer is elsewhere on the screen nobody can
// tell.
class OwnPointerWatch : public QObject {
    Q_OBJECT

public:
    explicit OwnPointerWatch(std::function<void()> changed);
    ~OwnPointerWatch() override;

    // Whether the last event said the pointer is over none of the program's
    // windows: it left them, or has not come over one yet. A press held
    // from a window keeps its moves coming (the window has the pointer until
    // the release), so the pointer counts as over it meanwhile.
    bool outside() const { return m_outside; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_changed;
    bool m_outside = true;
};
