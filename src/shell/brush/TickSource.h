#pragma once

#include <QObject>

// What drives the brush: a timer that can be switched on and off. Switching
// it on starts the period afresh; while it is off no tick comes. The
// program's own is Timer, on the system clock's edges; a test's delivers a
// tick when the test says.
class TickSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool Enabled() const = 0;
    // Does nothing when the value equals the current one. Switching on
    // throws EOutOfResources when the system gives no timer; the timer is
    // then on but silent, until a later switch-on gets one.
    virtual void setEnabled(bool enabled) = 0;

    virtual int Interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;

    // Rest: no tick until wake() or the next switch-on, while Enabled stays
    // true. For a brush that no tick could change: a resting timer costs
    // the program no wake-up at all.
    virtual void rest() = 0;
    // Ends a rest: the next tick comes as after a switch-on. Does nothing
    // when the timer is not resting.
    virtual void wake() = 0;
    virtual bool resting() const = 0;

signals:
    void OnTimer();
};

// Makes the brush's timer: the system clock's (Timer) unless the desktop
// drives the ticks itself.
class TickSources {
public:
    virtual ~TickSources() = default;

    // A new brush timer, a child of owner.
    virtual TickSource* newTickSource(QObject* owner) = 0;
};
