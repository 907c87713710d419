#include "brush/Timer.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <QSignalSpy>
#include <QTest>

#include <exception>
#include <string>

#include <sys/resource.h>

// The brush's timer: ticks while on, none once off or resting, and a timer
// that the system could not give a timerfd stays silent until a later
// switch-on gets one.
class TimerTest : public QObject {
    Q_OBJECT

private slots:
    void ticksWhileOnAndNotAfterSwitchingOff();
    void withoutATimerfdSwitchingOnFailsAndALaterOneGetsATimer();
    void restingItStaysOnButSilentUntilWokenOrSwitchedOn();
};

void TimerTest::ticksWhileOnAndNotAfterSwitchingOff()
{
    Timer timer;
    timer.setInterval(5);
    QSignalSpy ticks(&timer, &Timer::OnTimer);
    timer.setEnabled(true);
    QVERIFY(ticks.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 5000);

    timer.setEnabled(false);
    const int counted = ticks.count();
    QTest::qWait(100);
    QCOMPARE(ticks.count(), counted);
}

void TimerTest::withoutATimerfdSwitchingOnFailsAndALaterOneGetsATimer()
{
    rlimit files{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
    rlimit none = files;
    none.rlim_cur = 0; // no new descriptor at all
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &none), 0);
    Timer timer;
    timer.setInterval(5);
    QSignalSpy ticks(&timer, &Timer::OnTimer);
    std::exception_ptr failure;
    try {
        timer.setEnabled(true);
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is looked at with descriptors to hand again: the sanitizers'
    // own checks need some.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);

    bool refused = false;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const EOutOfResources& error) {
        refused = error.what() == std::string(msg::TimerUnavailable);
    }
    QVERIFY(refused);
    QVERIFY(timer.Enabled());
    QTest::qWait(100);
    QCOMPARE(ticks.count(), 0);

    // Off and on again, as every pausing handler does: now it gets one.
    timer.setEnabled(false);
    timer.setEnabled(true);
    QVERIFY(ticks.wait(5000));
}

void TimerTest::restingItStaysOnButSilentUntilWokenOrSwitchedOn()
{
    Timer timer;
    timer.setInterval(1);
    QSignalSpy ticks(&timer, &Timer::OnTimer);
    timer.wake(); // off: nothing to wake
    QVERIFY(!timer.resting());
    timer.rest(); // off: nothing to rest
    QVERIFY(!timer.resting());

    timer.setEnabled(true);
    QVERIFY(ticks.wait(5000));
    timer.rest();
    QVERIFY(timer.Enabled());
    QVERIFY(timer.resting());
    const int counted = ticks.count();
    QTest::qWait(100); // six clock edges
    QCOMPARE(ticks.count(), counted);

    // Woken, it ticks on the next edge and goes on ticking.
    timer.wake();
    QVERIFY(!timer.resting());
    QVERIFY(ticks.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= counted + 3, 5000);

    // A switch-off and -on, as a pausing handler makes, ends a rest too.
    timer.rest();
    timer.setEnabled(false);
    timer.setEnabled(true);
    QVERIFY(!timer.resting());
    QVERIFY(ticks.wait(5000));

    // Switched off while resting, it stays silent and does not rest on.
    timer.rest();
    timer.setEnabled(false);
    QVERIFY(!timer.resting());
    timer.wake();
    const int atOff = ticks.count();
    QTest::qWait(100);
    QCOMPARE(ticks.count(), atOff);
}

QTEST_GUILESS_MAIN(TimerTest)
#include "TimerTest.moc"
