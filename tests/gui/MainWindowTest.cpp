#include "LittleEndian.h"
#include "MainWindowFixture.h"
#include "MainWindowLayout.h"

#include "app/Application.h"
#include "files/SettingsPlace.h"
#include "program/ErrorText.h"
#include "program/Exception.h"
#include "program/Messages.h"
#include "windows/ColorSwatch.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"
#include "windows/Version.h"

#include <QApplication>
#include <QLayout>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

int inkedPixels(const Bitmap& bitmap)
{
    int n = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            n += bitmap.pixel(x, y) != clWhite;
    return n;
}

} // namespace

class MainWindowTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private:
    // Puts the cursor on a paper position.
    void pointAt(int x, int y)
    {
        desktop.cursor = form->imgPaper->mapToGlobal(QPoint(x, y));
        emit form->imgPaper->OnMouseMove(Qt::NoModifier, x, y);
    }
    // n ticks of the brush's clock, each through the window's own binding;
    // false when the timer was off for any of them.
    bool tick(int n = 1) { return desktop.ticks->tick(n) == n; }

    // The close question's box cannot be shown: it fails with "no box today".
    void closeBoxFails()
    {
        desktop.answer = [](const FakeDesktop::Box& box) {
            if (box.buttons == BoxButtons::YesNo)
                throw EOutOfResources("no box today");
            return BoxAnswer::Ok;
        };
    }
    // Starts the program on the test's desktop and waits for its window.
    void startProgram()
    {
        startProgramHidden();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Starts the program afresh on a display whose pixels have that many bits.
    void restartOnDisplay(int bits)
    {
        endProgram();
        desktop.displayBits = bits;
        desktop.displayBitsReads = 0;
        startProgram();
    }
    // Starts the program afresh on a desktop that tells when the pointer
    // moves or a button changes; the first tick, off the paper, leaves the
    // brush resting.
    void restartWithPointerEvents()
    {
        endProgram();
        desktop.pointerEvents = true;
        startProgram();
        QCoreApplication::processEvents();
        QVERIFY(tick());
        QVERIFY(desktop.ticks->resting());
        QVERIFY(!desktop.followingMoves);
    }
    // Ticks until the timer delivers none (at most limit); how many came.
    int ticksUntilRest(int limit = 400)
    {
        int delivered = 0;
        while (delivered < limit && desktop.ticks->tick())
            ++delivered;
        return delivered;
    }
    // The colour the paper control shows at a paper position.
    QColor shownAt(int x, int y) const { return form->imgPaper->grab().toImage().pixelColor(x, y); }

private slots:
    void init()
    {
        // A settings file left by an earlier close would move the window.
        QFile::remove(QString::fromStdString(settingsFileName()));
        desktop.reset();
        startProgram();
    }
    void cleanup()
    {
        endProgram();
        QFile::remove(QString::fromStdString(settingsFileName()));
    }

    void startUpLeavesAWhitePaperAsLargeAsTheControl()
    {
        const Bitmap* bitmap = form->imgPaper->picture.graphic();
        QVERIFY(bitmap);
        QCOMPARE(bitmap->width(), form->imgPaper->width());
        QCOMPARE(bitmap->height(), form->imgPaper->height());
        QCOMPARE(bitmap->bitsPerPixel(), 32);
        QCOMPARE(inkedPixels(*bitmap), 0);
        const int paperTop = mainlayout::facts().toolBarHeight;
        QCOMPARE(form->imgPaper->geometry(), QRect(0, paperTop, form->width(), form->height() - paperTop));
        QCOMPARE(form->brush().BrushSizeMax, std::min(form->width(), form->height() - paperTop));
        QCOMPARE(form->brush().BrushSize, 0);
        // The creation handler's own tick switched the timer on, once.
        QVERIFY(form->Timer1->Enabled());
        QCOMPARE(desktop.ticks->switchOns, 1);
        QCOMPARE(form->Timer1->Interval(), 1);
    }

    void heldButtonGrowsTheDiscAndReleaseShrinksIt()
    {
        pointAt(100, 100);
        desktop.leftButton = true;
        QVERIFY(tick(20));
        QCOMPARE(form->brush().BrushSize, 20);
        QCOMPARE(paper().pixel(100, 100), clBlack);
        QCOMPARE(paper().pixel(90, 100), clBlack);
        QCOMPARE(paper().pixel(89, 100), clWhite);
        desktop.leftButton = false;
        QVERIFY(tick(25));
        QCOMPARE(form->brush().BrushSize, 0);
        QVERIFY(form->Timer1->Enabled());
    }

    void cursorOffThePaperNeitherStampsNorChangesTheSize()
    {
        pointAt(50, 50);
        desktop.leftButton = true;
        QVERIFY(tick(2));
        desktop.cursor = form->imgPaper->mapToGlobal(QPoint(-1, 50));
        QVERIFY(tick());
        QCOMPARE(form->brush().BrushSize, 2);
        // The column just right of the paper still counts as on it.
        desktop.cursor = form->imgPaper->mapToGlobal(QPoint(paper().width(), 50));
        QVERIFY(tick());
        QCOMPARE(form->brush().BrushSize, 3);
    }

    void resizeEmptiesThePaperAndTheNextTickMakesOneOfTheNewSize()
    {
        const int maxAtStart = form->brush().BrushSizeMax;
        pointAt(10, 10);
        desktop.leftButton = true;
        QVERIFY(tick(6));
        // No tick comes while the events are processed: the test gives it.
        form->resize(640, 480);
        QCoreApplication::processEvents();
        QVERIFY(form->imgPaper->picture.isEmpty());
        desktop.cursor = QPoint(-5000, -5000);
        QVERIFY(tick()); // off the paper, yet the cursor test makes the paper
        QVERIFY(!form->imgPaper->picture.isEmpty());
        QCOMPARE(paper().width(), 640);
        QCOMPARE(paper().height(), 480 - mainlayout::facts().toolBarHeight);
        QCOMPARE(inkedPixels(paper()), 0);
        QCOMPARE(form->brush().BrushSizeMax, maxAtStart); // computed once, at start-up
    }

    void clearGivesAWhitePaperAndKeepsTheBrush()
    {
        pointAt(30, 30);
        desktop.leftButton = true;
        QVERIFY(tick(8));
        form->radioRed->click();
        QTest::keyClick(form.get(), Qt::Key_C);
        QCOMPARE(inkedPixels(paper()), 0);
        QCOMPARE(form->brush().BrushSize, 8);
        QCOMPARE(form->brush().BrushColor, clRed);
        QCOMPARE(form->brush().BrushPos, (TPoint{30, 30}));
    }

    void closeAnsweredNoKeepsTheWindowAndTheDrawing()
    {
        pointAt(40, 40);
        desktop.leftButton = true;
        QVERIFY(tick(10));
        bool tickedDuringTheBox = false;
        desktop.answer = [&](const FakeDesktop::Box&) {
            tickedDuringTheBox = desktop.ticks->tick();
            return BoxAnswer::No;
        };
        form->close();
        QVERIFY(!tickedDuringTheBox);
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QCOMPARE(desktop.boxes[0].text, std::string(msg::ExitQuestion));
        QCOMPARE(desktop.boxes[0].caption, std::string(msg::ExitCaption));
        QCOMPARE(desktop.boxes[0].buttons, BoxButtons::YesNo);
        QCOMPARE(desktop.boxes[0].icon, BoxIcon::None);
        QVERIFY(!application->Terminated());
        QCOMPARE(paper().pixel(40, 40), clBlack);
        QVERIFY(form->Timer1->Enabled());
        QVERIFY(tick());
    }

    void closeAnsweredYesEndsTheRunWithoutAskingToSave()
    {
        bool timerWasStopped = false;
        desktop.answer = [&](const FakeDesktop::Box&) {
            timerWasStopped = !form->Timer1->Enabled();
            return BoxAnswer::Yes;
        };
        form->btnExit->click();
        QVERIFY(timerWasStopped);
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QVERIFY(application->Terminated());
    }

    void anErrorWhileClosingIsShownAndTheWindowStays()
    {
        closeBoxFails();
        form->close();
        QCOMPARE(desktop.boxes.size(), size_t(2));
        QCOMPARE(desktop.boxes[1].text, std::string("no box today."));
        QCOMPARE(desktop.boxes[1].buttons, BoxButtons::Ok);
        QCOMPARE(desktop.boxes[1].icon, BoxIcon::Error);
        QCOMPARE(desktop.boxes[1].caption, application->Title());
        QVERIFY(!application->Terminated());
        QVERIFY(form->Timer1->Enabled());
    }

    void aRepeatingTickErrorShowsOneBoxAtATime()
    {
        int nestedTicks = 0;
        desktop.beforeCursor = [] { throw EOSError(5, "cursor unavailable"); };
        desktop.answer = [&](const FakeDesktop::Box&) {
            // Ticks go on while the error box is up.
            if (nestedTicks++ < 3)
                desktop.ticks->tick();
            return BoxAnswer::Ok;
        };
        QVERIFY(tick());
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QCOMPARE(nestedTicks, 1);
        QVERIFY(form->Timer1->Enabled());
        QVERIFY(tick());
        QCOMPARE(desktop.boxes.size(), size_t(2)); // once the box is gone, the next error shows
    }

    // The system has no timer left when a command switches the brush on
    // again: the error box says so, the brush stands still with its timer
    // on, and the next command that gets a timer starts it again.
    void aTimerRefusedAfterACommandIsShownAndTheBrushStandsStill()
    {
        pointAt(30, 30);
        desktop.leftButton = true;
        desktop.ticks->refuseSwitchOn = true;
        form->btnSave->click(); // its file dialog cancelled
        QCOMPARE(desktop.fileDialogs.size(), size_t(1));
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QCOMPARE(desktop.boxes[0].text, errorBoxText(msg::TimerUnavailable));
        QCOMPARE(desktop.boxes[0].buttons, BoxButtons::Ok);
        QCOMPARE(desktop.boxes[0].icon, BoxIcon::Error);
        QVERIFY(form->Timer1->Enabled());
        QVERIFY(!tick());
        QCOMPARE(form->brush().BrushSize, 0);

        desktop.ticks->refuseSwitchOn = false;
        form->btnSave->click();
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QVERIFY(tick(3));
        QCOMPARE(form->brush().BrushSize, 3);
    }

    // A command that ends with an error of its own shows that error, also
    // when the timer is refused on its way out.
    void aCommandsOwnErrorGoesBeforeARefusedTimer()
    {
        desktop.ticks->refuseSwitchOn = true;
        closeBoxFails();
        form->close();
        QCOMPARE(desktop.boxes.size(), size_t(2));
        QCOMPARE(desktop.boxes[1].text, std::string("no box today."));
        QVERIFY(!application->Terminated());
        QVERIFY(form->Timer1->Enabled());
    }

    // The boxes are dialogs of the main window while it is shown; before
    // it is (an error in its creation handler, or anywhere in start-up)
    // they stand alone.
    void boxesBelongToTheMainWindowWhileItIsShown()
    {
        TfrmMain* mainForm = nullptr;
        desktop.beforeCursor = [] { throw EOSError(5, "cursor unavailable"); };
        application->CreateForm(mainForm); // its first tick fails inside the creation handler
        desktop.beforeCursor = nullptr;
        QVERIFY(mainForm);
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QCOMPARE(desktop.boxes[0].owner, static_cast<QWidget*>(nullptr));

        application->ShowException(Exception("before the window is shown"));
        QCOMPARE(desktop.boxes.size(), size_t(2));
        QCOMPARE(desktop.boxes[1].owner, static_cast<QWidget*>(nullptr));

        mainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainForm));
        desktop.answer = [](const FakeDesktop::Box& box) {
            return box.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        };
        mainForm->close();
        application->ShowException(Exception("while the window is shown"));
        QCOMPARE(desktop.boxes.size(), size_t(4));
        QCOMPARE(desktop.boxes[2].text, std::string(msg::ExitQuestion));
        QCOMPARE(desktop.boxes[2].owner, static_cast<QWidget*>(mainForm));
        QCOMPARE(desktop.boxes[3].owner, static_cast<QWidget*>(mainForm));

        // The Version command's dialog belongs to the main window too.
        TfrmVersion version;
        frmVersion = &version;
        mainForm->btnVersion->click();
        frmVersion = nullptr;
        QCOMPARE(desktop.modalCount, 1);
        QCOMPARE(desktop.modalOwner, static_cast<QWidget*>(mainForm));
    }

    void commandKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("asksToExit");
        QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << true;
        QTest::newRow("E") << int(Qt::Key_E) << int(Qt::ShiftModifier) << true;
        QTest::newRow("e") << int(Qt::Key_E) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << false;
        QTest::newRow("X") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(Qt::ControlModifier) << false;
    }
    void commandKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, asksToExit);
        desktop.answer = [](const FakeDesktop::Box&) { return BoxAnswer::No; };
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(!desktop.boxes.empty(), asksToExit);
    }

    void swatchSelectionSetsTheInkOnce()
    {
        form->radioBlack->click(); // already selected: nothing changes
        QCOMPARE(form->brush().BrushColor, clBlack);
        QVERIFY(form->radioBlack->isChecked());

        form->radioRed->click();
        QVERIFY(form->radioRed->isChecked());
        QVERIFY(!form->radioBlack->isChecked());
        pointAt(60, 60);
        desktop.leftButton = true;
        QVERIFY(tick(6));
        QCOMPARE(paper().pixel(60, 60), clRed);

        // Only the selected swatch is a tab stop; the arrow keys move the choice.
        QCOMPARE(form->radioRed->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(form->radioBlack->focusPolicy(), Qt::ClickFocus);
        form->radioRed->setFocus();
        QTest::keyClick(form->radioRed, Qt::Key_Left);
        QVERIFY(form->radioFuchsia->isChecked());
        QCOMPARE(form->brush().BrushColor, clFuchsia);
    }

    // The arrow keys walk the swatches in tab order, white before black,
    // wrapping at both ends; every step selects one swatch and sets its ink.
    void swatchArrowKeysWalkTheGroupInTabOrder()
    {
        const std::pair<ColorSwatch*, const char*> group[] = {
            {form->radioWhite, "white"},     {form->radioBlack, "black"}, {form->radioAqua, "aqua"},
            {form->radioBlue, "blue"},       {form->radioLime, "lime"},   {form->radioYellow, "yellow"},
            {form->radioFuchsia, "fuchsia"}, {form->radioRed, "red"},
        };
        std::vector<ColorSwatch*> selected;
        for (const auto& [swatch, name] : group) {
            connect(swatch, &QAbstractButton::toggled, form.get(), [&selected, swatch = swatch](bool on) {
                if (on)
                    selected.push_back(swatch);
            });
        }
        const struct {
            Qt::Key key;
            ColorSwatch* expected;
        } steps[] = {
            // Right all the way round, from black back to black.
            {Qt::Key_Right, form->radioAqua},
            {Qt::Key_Right, form->radioBlue},
            {Qt::Key_Right, form->radioLime},
            {Qt::Key_Right, form->radioYellow},
            {Qt::Key_Right, form->radioFuchsia},
            {Qt::Key_Right, form->radioRed},
            {Qt::Key_Right, form->radioWhite},
            {Qt::Key_Right, form->radioBlack},
            // Left all the way round the other way.
            {Qt::Key_Left, form->radioWhite},
            {Qt::Key_Left, form->radioRed},
            {Qt::Key_Left, form->radioFuchsia},
            {Qt::Key_Left, form->radioYellow},
            {Qt::Key_Left, form->radioLime},
            {Qt::Key_Left, form->radioBlue},
            {Qt::Key_Left, form->radioAqua},
            {Qt::Key_Left, form->radioBlack},
            // Down goes forward and Up back, wrapping alike.
            {Qt::Key_Down, form->radioAqua},
            {Qt::Key_Up, form->radioBlack},
            {Qt::Key_Up, form->radioWhite},
            {Qt::Key_Up, form->radioRed},
            {Qt::Key_Down, form->radioWhite},
            {Qt::Key_Down, form->radioBlack},
        };
        form->radioBlack->setFocus();
        QCOMPARE(QApplication::focusWidget(), form->radioBlack);
        int step = 0;
        for (const auto& s : steps) {
            const QByteArray where = "step " + QByteArray::number(++step) + ", to " + s.expected->objectName().toUtf8();
            selected.clear();
            QTest::keyClick(QApplication::focusWidget(), s.key);
            QVERIFY2(selected.size() == 1 && selected[0] == s.expected, where);
            QVERIFY2(QApplication::focusWidget() == s.expected, where);
            QVERIFY2(form->brush().BrushColor == s.expected->Color(), where);
            for (const auto& [swatch, name] : group) {
                QVERIFY2(swatch->isChecked() == (swatch == s.expected), where + ": " + name);
                QVERIFY2((swatch->focusPolicy() == Qt::StrongFocus) == (swatch == s.expected), where + ": " + name);
            }
        }
    }

    // Every paper the program makes, at start-up, by Clear and after a
    // resize, has the display's format; the brush paints on it in the
    // nearest colour it has, the control shows it and Save writes it.
    void newPapersTakeTheDisplaysFormat_data()
    {
        QTest::addColumn<int>("displayBits");
        QTest::addColumn<int>("paperBits");
        QTest::addColumn<TColor>("redInk");
        QTest::newRow("32") << 32 << 32 << clRed;
        QTest::newRow("24") << 24 << 24 << clRed;
        QTest::newRow("16") << 16 << 16 << clRed;
        QTest::newRow("15") << 15 << 16 << clRed;
        QTest::newRow("8") << 8 << 8 << clRed;
        QTest::newRow("4") << 4 << 4 << clRed;
        QTest::newRow("1") << 1 << 1 << clBlack;
    }
    void newPapersTakeTheDisplaysFormat()
    {
        QFETCH(int, displayBits);
        QFETCH(int, paperBits);
        QFETCH(TColor, redInk);
        restartOnDisplay(displayBits);
        QCOMPARE(paper().bitsPerPixel(), paperBits);
        QCOMPARE(paper().width(), form->imgPaper->width());
        QCOMPARE(inkedPixels(paper()), 0);

        pointAt(100, 100);
        desktop.leftButton = true;
        QVERIFY(tick(10));
        QCOMPARE(paper().pixel(100, 100), clBlack);
        form->radioRed->click();
        pointAt(200, 100);
        QVERIFY(tick(10));
        QCOMPARE(paper().pixel(200, 100), redInk);
        QCOMPARE(paper().pixel(300, 100), clWhite);
        QCOMPARE(shownAt(100, 100), QColor(Qt::black));
        QCOMPARE(shownAt(200, 100), QColor(redOf(redInk), greenOf(redInk), blueOf(redInk)));
        QCOMPARE(shownAt(300, 100), QColor(Qt::white));

        QTemporaryDir folder;
        const std::string path = folder.filePath("paper.bmp").toStdString();
        desktop.fileAnswer = [&](FileDialog& dialog) {
            dialog.FileName = path;
            dialog.FilterIndex = 1;
            return true;
        };
        form->btnSave->click();
        QFile saved(QString::fromStdString(path));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.size() > 54);
        QCOMPARE(int(readLe16(bytes, 28)), paperBits);
        QCOMPARE(bytes.mid(30, 4), QByteArray(4, '\0')); // no compression, no bit fields

        QTest::keyClick(form.get(), Qt::Key_C);
        QCOMPARE(paper().bitsPerPixel(), paperBits);
        QCOMPARE(inkedPixels(paper()), 0);

        form->resize(640, 480);
        QCoreApplication::processEvents();
        QVERIFY(form->imgPaper->picture.isEmpty());
        QVERIFY(tick());
        QCOMPARE(paper().bitsPerPixel(), paperBits);
        QCOMPARE(paper().width(), 640);
        QCOMPARE(shownAt(600, 400), QColor(Qt::white));

        QCOMPARE(desktop.displayBitsReads, 1); // read once, at start-up
    }

    // Where the desktop tells when the pointer changes, the timer rests as
    // soon as no tick could change anything, Enabled staying true; the next
    // change of the pointer or the button wakes it, and the brush carries
    // on exactly as if it had ticked all along.
    void brushRestsOnceNoTickCouldChangeAnything_data()
    {
        QTest::addColumn<bool>("onPaper");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("size");
        // The ticks that come after the change, the one that sees it
        // included; 400: it never rests.
        QTest::addColumn<int>("ticksBeforeRest");
        QTest::newRow("off the paper, button up") << false << false << 0 << 1;
        QTest::newRow("off the paper, button held, size 6") << false << true << 6 << 1;
        QTest::newRow("off the paper, button up, size 6") << false << false << 6 << 1;
        QTest::newRow("on the paper, button up, size 0") << true << false << 0 << 1;
        QTest::newRow("on the paper, button up, size 5: shrinks first") << true << false << 5 << 5;
        QTest::newRow("on the paper, button held: grows and stamps") << true << true << 0 << 400;
        QTest::newRow("on the paper, button held at the largest size") << true << true << -1 << 400;
    }
    void brushRestsOnceNoTickCouldChangeAnything()
    {
        QFETCH(bool, onPaper);
        QFETCH(bool, held);
        QFETCH(int, size);
        QFETCH(int, ticksBeforeRest);
        restartWithPointerEvents();
        if (size < 0)
            size = form->brush().BrushSizeMax;
        const QPoint on = form->imgPaper->mapToGlobal(QPoint(100, 100));
        const QPoint off = form->imgPaper->mapToGlobal(QPoint(-1, 100));
        emit form->imgPaper->OnMouseMove(Qt::NoModifier, 100, 100);
        desktop.movePointer(on);
        desktop.setLeftButton(true);
        QVERIFY(tick(size));
        QCOMPARE(form->brush().BrushSize, size);

        desktop.movePointer(onPaper ? on : off);
        desktop.setLeftButton(held);
        QCOMPARE(ticksUntilRest(), ticksBeforeRest);
        QVERIFY(form->Timer1->Enabled());
        if (ticksBeforeRest == 400)
            return;
        const int restingSize = form->brush().BrushSize;
        QCOMPARE(restingSize, onPaper ? 0 : size);

        // With the button up and the brush at its smallest no move could
        // matter and none is followed; otherwise a move, even to the same
        // place, wakes it, and the tick changes nothing.
        const bool followed = held || restingSize != 0;
        QCOMPARE(desktop.followingMoves, followed);
        desktop.movePointer(onPaper ? on : off);
        QCOMPARE(ticksUntilRest(), followed ? 1 : 0);
        QCOMPARE(form->brush().BrushSize, restingSize);
        // A press wakes it; on the paper the brush grows from the first tick.
        desktop.setLeftButton(true);
        QCOMPARE(ticksUntilRest(10), onPaper ? 10 : 1);
        QCOMPARE(form->brush().BrushSize, onPaper ? 10 : restingSize);
    }

    // The window moved under a still cursor: the cursor now lies over the
    // paper, and the held button grows the brush there.
    void aWindowMovedUnderAStillCursorWakesTheBrush()
    {
        restartWithPointerEvents();
        const QPoint still = form->imgPaper->mapToGlobal(QPoint(-40, 100));
        desktop.movePointer(still);
        desktop.setLeftButton(true);
        QCOMPARE(ticksUntilRest(), 1);
        QCOMPARE(form->brush().BrushSize, 0);

        form->move(form->pos() - QPoint(80, 0));
        QTRY_VERIFY(!desktop.ticks->resting());
        QVERIFY(form->imgPaper->mapFromGlobal(still).x() > 0);
        QVERIFY(tick(3));
        QCOMPARE(form->brush().BrushSize, 3);
    }

    // The window manager placed or dragged the window without telling Qt:
    // the display server's place decides whether the cursor is on the
    // paper, never the place Qt was last told.
    void theCursorIsFoundOnThePaperWhereTheServerHasTheWindow_data()
    {
        QTest::addColumn<QPoint>("moved");   // the server's place less Qt's
        QTest::addColumn<QPoint>("onPaper"); // the cursor, in the true paper's pixels
        QTest::addColumn<bool>("grows");
        // Each cursor lies off the paper where Qt thinks the window is.
        QTest::newRow("placed away from where Qt thinks, cursor mid-paper")
            << QPoint(368, 328) << QPoint(250, 189) << true;
        QTest::newRow("dragged right and down, cursor near the bottom-right corner")
            << QPoint(200, 150) << QPoint(400, 300) << true;
        QTest::newRow("dragged left and down, cursor near the bottom-left corner")
            << QPoint(-120, 90) << QPoint(60, 300) << true;
        QTest::newRow("dragged up and left, cursor near the top-left corner")
            << QPoint(-100, -80) << QPoint(50, 40) << true;
        QTest::newRow("cursor over the paper where Qt thinks it is, off the true one")
            << QPoint(368, 328) << QPoint(250 - 368, 189 - 328) << false;
        QTest::newRow("just left of the true paper") << QPoint(300, 0) << QPoint(-1, 100) << false;
    }
    void theCursorIsFoundOnThePaperWhereTheServerHasTheWindow()
    {
        QFETCH(QPoint, moved);
        QFETCH(QPoint, onPaper);
        QFETCH(bool, grows);
        const QPoint qtPlace = form->mapToGlobal(QPoint(0, 0));
        desktop.windowOnServer = qtPlace + moved;
        desktop.cursor = *desktop.windowOnServer + form->imgPaper->mapTo(form.get(), onPaper);
        desktop.leftButton = true;
        QVERIFY(tick(3));
        QCOMPARE(form->brush().BrushSize, grows ? 3 : 0);
    }

    // Where the desktop knows the pointer only over the program's windows, a
    // pointer that left them is off the paper: the held button grows
    // nothing, and the timer rests; a resized paper is still made.
    void aPointerOverNoWindowIsOffThePaper()
    {
        restartWithPointerEvents();
        emit form->imgPaper->OnMouseMove(Qt::NoModifier, 100, 100);
        desktop.pointerNowhere = true;
        desktop.setLeftButton(true);
        QCOMPARE(ticksUntilRest(), 1);
        QCOMPARE(form->brush().BrushSize, 0);
        form->resize(640, 480);
        QCoreApplication::processEvents();
        QCOMPARE(ticksUntilRest(), 1);
        QVERIFY(!form->imgPaper->picture.isEmpty());
        QCOMPARE(form->brush().BrushSize, 0);

        desktop.pointerNowhere = false;
        desktop.movePointer(form->imgPaper->mapToGlobal(QPoint(100, 100)));
        QVERIFY(tick(5));
        QCOMPARE(form->brush().BrushSize, 5);
    }

    // A resized paper is made by the next tick, wherever the cursor is.
    void aResizeWakesTheBrushToMakeTheNewPaper()
    {
        restartWithPointerEvents();
        form->resize(640, 480);
        QCoreApplication::processEvents();
        QVERIFY(form->imgPaper->picture.isEmpty());
        QCOMPARE(ticksUntilRest(), 1);
        QVERIFY(!form->imgPaper->picture.isEmpty());
        QCOMPARE(paper().width(), 640);
    }

    // Clear makes a paper as large as the control again: a still cursor
    // beyond a small loaded picture is on the paper now, with no pointer
    // event to say so. The resting brush wakes and goes on from the size it
    // kept there, shrinking with the button up, growing with it held.
    void clearWakesABrushRestingBeyondASmallPicture_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("released beyond the picture") << false;
        QTest::newRow("held beyond the picture") << true;
    }
    void clearWakesABrushRestingBeyondASmallPicture()
    {
        QFETCH(bool, held);
        restartWithPointerEvents();
        form->imgPaper->replacePicture(Bitmap(100, 100, 24));
        QCoreApplication::processEvents();
        emit form->imgPaper->OnMouseMove(Qt::NoModifier, 50, 50);
        desktop.movePointer(form->imgPaper->mapToGlobal(QPoint(50, 50)));
        desktop.setLeftButton(true);
        QVERIFY(tick(30));
        QCOMPARE(form->brush().BrushSize, 30);

        emit form->imgPaper->OnMouseMove(Qt::NoModifier, 300, 200);
        desktop.movePointer(form->imgPaper->mapToGlobal(QPoint(300, 200)));
        desktop.setLeftButton(held);
        QCOMPARE(ticksUntilRest(), 1);
        QCOMPARE(form->brush().BrushSize, 30);

        QTest::keyClick(form.get(), Qt::Key_C);
        QVERIFY(!desktop.ticks->resting());
        QVERIFY(tick(10));
        QCOMPARE(form->brush().BrushSize, held ? 40 : 20);
        QCOMPARE(paper().pixel(300, 200), clBlack);
        QCOMPARE(paper().pixel(300 - (held ? 20 : 14), 200), clBlack);
    }

    // A command's box switches the timer off and on: the first tick after
    // it looks afresh, whatever happened to the pointer meanwhile.
    void theFirstTickAfterACommandsBoxComes()
    {
        restartWithPointerEvents();
        desktop.cursor = form->imgPaper->mapToGlobal(QPoint(50, 50)); // no event told it
        desktop.leftButton = true;
        form->btnSave->click();
        QCOMPARE(desktop.fileDialogs.size(), size_t(1));
        QVERIFY(!desktop.ticks->resting());
        QVERIFY(tick(4));
        QCOMPARE(form->brush().BrushSize, 4);
    }

    // The desktop outlives the window, whose timer its watch must no longer
    // wake.
    void aClosedWindowEndsThePointerWatch()
    {
        restartWithPointerEvents();
        QVERIFY(desktop.pointerChanged);
        form.reset();
        QVERIFY(!desktop.pointerChanged);
    }

    // A desktop that cannot tell when the pointer moves keeps the timer
    // ticking as it always did.
    void withoutPointerEventsTheTimerNeverRests()
    {
        QCOMPARE(ticksUntilRest(), 400);
        QCOMPARE(form->brush().BrushSize, 0);
    }

    void layoutTable()
    {
        const mainlayout::Facts& layout = mainlayout::facts();
        for (const mainlayout::Control& row : layout.controls) {
            QWidget* widget = form->findChild<QWidget*>(row.name);
            QVERIFY2(widget, qPrintable(row.name));
            QCOMPARE(widget->parentWidget(), form->ToolBar1);
            QCOMPARE(widget->x(), row.x);
            QCOMPARE(widget->width(), row.width);
            QCOMPARE(widget->height(), layout.buttonHeight);
            QCOMPARE(widget->y() + layout.buttonHeight, form->ToolBar1->height());
            if (!row.caption.isEmpty())
                QCOMPARE(static_cast<QToolButton*>(widget)->text(), row.caption);
            if (row.color.isValid())
                QCOMPARE(static_cast<ColorSwatch*>(widget)->swatchColor(), row.color);
        }
        QCOMPARE(form->ToolBar1->geometry(), QRect(0, 0, form->width(), layout.toolBarHeight));
        QCOMPARE(form->windowTitle(), QString("Zunpako"));
        QVERIFY(form->radioBlack->isChecked());

        // The tab order puts white before black.
        QCOMPARE(form->radioWhite->nextInFocusChain(), form->radioBlack);
        QCOMPARE(form->radioBlack->nextInFocusChain(), form->radioAqua);
        QCOMPARE(form->font().family(), layout.fontFamily);
        QCOMPARE(form->font().pixelSize(), layout.fontPixels);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
