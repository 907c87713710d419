#include "MainWindowFixture.h"

#include "app/Application.h"
#include "files/SettingsPlace.h"
#include "program/Exception.h"
#include "program/Messages.h"
#include "session/SessionManager.h"
#include "windows/Main.h"

#include <QFile>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Answers = std::vector<std::string>;
using Interaction = SessionManager::Interaction;
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(BoxAnswer)

// The session manager's requests as the main window answers them: which
// ask the exit question, what the manager is told, when the run ends and
// whether the geometry is written.
class LogOffTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private:
    FakeSessionManager& session() { return *desktop.session; }
    bool settingsWritten() const { return QFile::exists(QString::fromStdString(settingsFileName())); }
    int questions() const
    {
        int n = 0;
        for (const FakeDesktop::Box& box : desktop.boxes)
            n += box.text == msg::ExitQuestion;
        return n;
    }
    // A shutdown that lets programs ask, up to the program's turn.
    void logOffUpToTheTurn()
    {
        emit session().saveYourself(true, Interaction::Any);
        QCOMPARE(session().answers, Answers{"may I ask"});
        emit session().interact();
    }
    // The close box's question is answered so, after running during(),
    // which stands for what the box's event loop delivers meanwhile.
    void answerCloseBoxAfter(BoxAnswer answer, const std::function<void()>& during)
    {
        desktop.answer = [this, answer, during](const FakeDesktop::Box& box) {
            if (box.text == msg::ExitQuestion && questions() == 1)
                during();
            return answer;
        };
    }

private slots:
    void init()
    {
        QFile::remove(QString::fromStdString(settingsFileName()));
        desktop.reset();
        desktop.session = std::make_shared<FakeSessionManager>();
        startProgramHidden();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        endProgram();
        QFile::remove(QString::fromStdString(settingsFileName()));
    }

    // A checkpoint, or a shutdown that lets no program ask, is answered at
    // once without a question; only a shutdown then ends the run, when the
    // manager says so, and nothing is written. The close box asks as
    // before afterwards: no request leaves a mark.
    void requestsThatAskNothing_data()
    {
        QTest::addColumn<bool>("shutdown");
        QTest::addColumn<Interaction>("interaction");
        QTest::newRow("checkpoint, questions allowed") << false << Interaction::Any;
        QTest::newRow("checkpoint, no questions") << false << Interaction::None;
        QTest::newRow("shutdown, no questions") << true << Interaction::None;
        QTest::newRow("shutdown, error reports only") << true << Interaction::ErrorsOnly;
    }
    void requestsThatAskNothing()
    {
        QFETCH(bool, shutdown);
        QFETCH(Interaction, interaction);
        emit session().saveYourself(shutdown, interaction);
        QCOMPARE(questions(), 0);
        QCOMPARE(session().answers, Answers{"saved"});
        QVERIFY(!application->Terminated());

        desktop.answer = [](const FakeDesktop::Box&) { return BoxAnswer::No; };
        form->close();
        QCOMPARE(questions(), 1);
        QVERIFY(!application->Terminated());

        emit session().die();
        QVERIFY(application->Terminated());
        QVERIFY(!settingsWritten());
    }

    // The log-off asks the exit question in its turn, with the brush
    // paused. No refuses the shutdown for everyone at once, the save went
    // well; Yes lets the session go on, and the run ends on the manager's
    // word, without writing the geometry.
    void aLogOffAsksInItsTurn_data()
    {
        QTest::addColumn<BoxAnswer>("answer");
        QTest::addColumn<Answers>("told");
        QTest::newRow("No") << BoxAnswer::No << Answers{"may I ask", "cancel", "saved"};
        QTest::newRow("Yes") << BoxAnswer::Yes << Answers{"may I ask", "go on", "saved"};
    }
    void aLogOffAsksInItsTurn()
    {
        QFETCH(BoxAnswer, answer);
        QFETCH(Answers, told);
        bool brushPaused = false;
        desktop.answer = [&](const FakeDesktop::Box&) {
            brushPaused = !form->Timer1->Enabled();
            return answer;
        };
        logOffUpToTheTurn();
        QCOMPARE(questions(), 1);
        QCOMPARE(desktop.boxes[0].caption, std::string(msg::ExitCaption));
        QCOMPARE(desktop.boxes[0].buttons, BoxButtons::YesNo);
        QVERIFY(brushPaused);
        QVERIFY(form->Timer1->Enabled());
        QCOMPARE(session().answers, told);
        QVERIFY(!application->Terminated());

        if (answer == BoxAnswer::Yes)
            emit session().die();
        else
            emit session().shutdownCancelled();
        QCOMPARE(application->Terminated(), answer == BoxAnswer::Yes);
        QVERIFY(!settingsWritten());
        QCOMPARE(session().answers, told);
    }

    // After a refused or cancelled log-off the close box asks again, and
    // its Yes writes the geometry as ever.
    void theCloseBoxAsksAfterALogOff_data()
    {
        QTest::addColumn<BoxAnswer>("answer");
        QTest::newRow("after No") << BoxAnswer::No;
        QTest::newRow("after Yes, refused by another program") << BoxAnswer::Yes;
    }
    void theCloseBoxAsksAfterALogOff()
    {
        QFETCH(BoxAnswer, answer);
        desktop.answer = [answer](const FakeDesktop::Box&) { return answer; };
        logOffUpToTheTurn();
        emit session().shutdownCancelled();
        desktop.answer = [](const FakeDesktop::Box&) { return BoxAnswer::Yes; };
        form->close();
        QCOMPARE(questions(), 2);
        QVERIFY(application->Terminated());
        QVERIFY(settingsWritten());
    }

    // Refused before the program's turn (another program said No): no
    // question, the save is reported done, a late turn asks nothing.
    void aLogOffRefusedBeforeTheTurnAsksNothing()
    {
        emit session().saveYourself(true, Interaction::Any);
        emit session().shutdownCancelled();
        emit session().interact();
        QCOMPARE(questions(), 0);
        QCOMPARE(session().answers, (Answers{"may I ask", "saved"}));
        QVERIFY(!application->Terminated());
    }

    // The question fails to show: the error box says why, and the log-off
    // is refused as by No.
    void aQuestionThatFailsRefusesTheLogOff()
    {
        desktop.answer = [](const FakeDesktop::Box& box) {
            if (box.buttons == BoxButtons::YesNo)
                throw EOutOfResources("no box today");
            return BoxAnswer::Ok;
        };
        logOffUpToTheTurn();
        QCOMPARE(desktop.boxes.size(), size_t(2));
        QCOMPARE(desktop.boxes[1].text, std::string("no box today."));
        QCOMPARE(session().answers, (Answers{"may I ask", "cancel", "saved"}));
        QVERIFY(!application->Terminated());
    }

    // One question at a time: a log-off whose turn comes while the close
    // box's question is up asks nothing more and takes that answer. Yes
    // then ends the run as the close box's Yes does, geometry and all.
    void aLogOffDuringTheCloseQuestionTakesItsAnswer_data()
    {
        QTest::addColumn<BoxAnswer>("answer");
        QTest::addColumn<Answers>("told");
        QTest::newRow("No") << BoxAnswer::No << Answers{"may I ask", "cancel", "saved"};
        QTest::newRow("Yes") << BoxAnswer::Yes << Answers{"may I ask", "go on", "saved"};
    }
    void aLogOffDuringTheCloseQuestionTakesItsAnswer()
    {
        QFETCH(BoxAnswer, answer);
        QFETCH(Answers, told);
        answerCloseBoxAfter(answer, [this] { logOffUpToTheTurn(); });
        form->btnExit->click();
        QCOMPARE(questions(), 1);
        QCOMPARE(session().answers, told);
        QCOMPARE(application->Terminated(), answer == BoxAnswer::Yes);
        QCOMPARE(settingsWritten(), answer == BoxAnswer::Yes);
    }

    // A close request while the log-off's question is up asks nothing more.
    void aCloseRequestDuringTheLogOffQuestionAsksNothing()
    {
        desktop.answer = [this](const FakeDesktop::Box&) {
            form->close();
            return BoxAnswer::No;
        };
        logOffUpToTheTurn();
        QCOMPARE(questions(), 1);
        QCOMPARE(session().answers, (Answers{"may I ask", "cancel", "saved"}));
    }

    // The manager ends the session while the close box's question is up
    // (a shutdown without questions): the run ends at once, and the box's
    // end writes nothing.
    void theSessionEndingDuringTheCloseQuestionWritesNothing()
    {
        answerCloseBoxAfter(BoxAnswer::Ok, [this] { emit session().die(); });
        form->close();
        QVERIFY(application->Terminated());
        QVERIFY(!settingsWritten());
    }

    // The manager is lost while nothing is asked: the program goes on,
    // and its close box asks as ever.
    void aManagerLostWhileIdleChangesNothing()
    {
        emit session().lost();
        QVERIFY(!application->Terminated());
        desktop.answer = [](const FakeDesktop::Box&) { return BoxAnswer::No; };
        form->close();
        QCOMPARE(questions(), 1);
        QVERIFY(!application->Terminated());
    }

    // Lost after a Yes to a log-off, the word to end will never come: the
    // run ends at once, without writing.
    void aManagerLostAfterYesEndsTheRun()
    {
        desktop.answer = [](const FakeDesktop::Box&) { return BoxAnswer::Yes; };
        logOffUpToTheTurn();
        QVERIFY(!application->Terminated());
        emit session().lost();
        QVERIFY(application->Terminated());
        QVERIFY(!settingsWritten());
    }

    // The manager is lost while the log-off's question is up: the answer
    // still counts for the program, Yes ending it without writing.
    void aManagerLostDuringTheQuestion_data()
    {
        QTest::addColumn<BoxAnswer>("answer");
        QTest::newRow("No") << BoxAnswer::No;
        QTest::newRow("Yes") << BoxAnswer::Yes;
    }
    void aManagerLostDuringTheQuestion()
    {
        QFETCH(BoxAnswer, answer);
        desktop.answer = [this, answer](const FakeDesktop::Box&) {
            emit session().lost();
            return answer;
        };
        logOffUpToTheTurn();
        QCOMPARE(application->Terminated(), answer == BoxAnswer::Yes);
        QVERIFY(!settingsWritten());
    }
};

QTEST_MAIN(LogOffTest)
#include "LogOffTest.moc"
