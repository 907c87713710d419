#include "app/Timer.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

// The brush's timer: ticks while on, none once off, and a timer that the
// system could not give a timerfd stays silent until a later switch-on gets
// one.
class TimerTest : public QObject {
    Q_OBJECT

private slots:
    void ticksWhileOnAndNotAfterSwitchingOff();
    void withoutATimerfdItStaysSilentUntilALaterSwitchOn();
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

void TimerTest::withoutATimerfdItStaysSilentUntilALaterSwitchOn()
{
    rlimit files {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
    rlimit none = files;
    none.rlim_cur = 0; // no new descriptor at all
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &none), 0);
    Timer timer;
    timer.setInterval(5);
    QSignalSpy ticks(&timer, &Timer::OnTimer);
    timer.setEnabled(true);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);

    QVERIFY(timer.Enabled());
    QTest::qWait(100);
    QCOMPARE(ticks.count(), 0);

    // Off and on again, as every pausing handler does: now it gets one.
    timer.setEnabled(false);
    timer.setEnabled(true);
    QVERIFY(ticks.wait(5000));
}

QTEST_GUILESS_MAIN(TimerTest)
#include "TimerTest.moc"
