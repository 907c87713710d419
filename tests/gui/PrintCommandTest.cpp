// The Print command's errors as the user meets them. The test answers for
// the system's printers, so no print scheduler takes part: its printer is a
// PDF printer writing into the test's folder, and a Print that goes through
// leaves a one-page file there.

#include "MainWindowFixture.h"

#include "app/Application.h"
#include "brush/Timer.h"
#include "paper/Bitmap.h"
#include "print/TPrinter.h"
#include "program/ErrorText.h"
#include "program/Messages.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

class PrintCommandTest;
// What the system and the user do before the Print under test.
using Situation = std::function<void(PrintCommandTest&)>;

class PrintCommandTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private:
    QTemporaryDir folder;
    // The boxes shown while the brush was still paused.
    int boxesWhileBrushPaused = 0;

    QString output() const { return folder.filePath("page.pdf"); }

    // A printer that writes what it prints to a PDF file at path.
    static std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }

    // The system has a default printer writing to path, and the user
    // confirms the setup dialog on whatever printer it shows.
    void installPrinter(const QString& path)
    {
        desktop.defaultPrinterAnswer = [path] { return pdfPrinter(path); };
        desktop.installedAnswer = nullptr;
        desktop.printerAnswer = [](QPrinter&) { return true; };
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const FakeDesktop::Box& box : desktop.boxes)
            texts << QString::fromStdString(box.text);
        return texts;
    }

    // The pages of a PDF file Qt wrote; -1 when there is no such file.
    static int pdfPages(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QString pdf = QString::fromLatin1(file.readAll());
        if (!pdf.startsWith("%PDF-"))
            return 0;
        return int(pdf.count(QRegularExpression("/Type\\s*/Page\\b(?!s)")));
    }

private slots:
    void init()
    {
        desktop.reset();
        boxesWhileBrushPaused = 0;
        desktop.answer = [this](const FakeDesktop::Box&) {
            boxesWhileBrushPaused += !form->Timer1->Enabled();
            return BoxAnswer::Ok;
        };
        startProgramHidden();
        QFile::remove(output());
    }
    void cleanup() { endProgram(); }

    void aPrintThatGoesThroughPrintsOnePage()
    {
        installPrinter(output());
        form->btnPrint->click();
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(desktop.printerSetups, 1);
        QCOMPARE(pdfPages(output()), 1);
        QVERIFY(!Printer().Printing());
        QVERIFY(form->Timer1->Enabled());
    }

    // The first setup dialog starts from the page size and orientation of
    // the default printer's queue; the page is then laid out for them, and
    // a later dialog starts from what the user confirmed.
    void theFirstSetupStartsFromTheQueuesDefaults_data()
    {
        QTest::addColumn<QPageSize::PageSizeId>("size");
        QTest::addColumn<QPageLayout::Orientation>("orientation");
        QTest::newRow("Letter, landscape") << QPageSize::Letter << QPageLayout::Landscape;
        QTest::newRow("A5, portrait") << QPageSize::A5 << QPageLayout::Portrait;
        QTest::newRow("A4, landscape") << QPageSize::A4 << QPageLayout::Landscape;
    }
    void theFirstSetupStartsFromTheQueuesDefaults()
    {
        QFETCH(QPageSize::PageSizeId, size);
        QFETCH(QPageLayout::Orientation, orientation);
        installPrinter(output());
        desktop.queueDefaults = PrinterDefaults{QPageSize(size), orientation};
        QList<QPageLayout> shown;
        desktop.printerAnswer = [&](QPrinter& printer) {
            shown << printer.pageLayout();
            return true;
        };
        form->imgPaper->replacePicture(Bitmap(100, 50, 24));
        form->btnPrint->click();
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(desktop.defaultsAsked.size(), 1);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].pageSize().id(), size);
        QCOMPARE(shown[0].orientation(), orientation);
        QCOMPARE(pdfPages(output()), 1);

        // The user turns the page in the dialog: the next one starts there,
        // and the queue is not asked again.
        const QPageLayout::Orientation other =
            orientation == QPageLayout::Landscape ? QPageLayout::Portrait : QPageLayout::Landscape;
        desktop.printerAnswer = [&](QPrinter& printer) {
            shown << printer.pageLayout();
            printer.setPageOrientation(other);
            return true;
        };
        form->btnPrint->click();
        form->btnPrint->click();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[2].orientation(), other);
        QCOMPARE(shown[2].pageSize().id(), size);
        QCOMPARE(desktop.defaultsAsked.size(), 1);
    }

    // The page rectangle follows the queue's default orientation: the
    // paper is stretched over the printable area turned for a landscape
    // default.
    void thePageFollowsTheQueuesDefaultOrientation()
    {
        installPrinter(output());
        TRect portrait;
        TRect landscape;
        for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
            TPrinter printer(desktop);
            desktop.queueDefaults = PrinterDefaults{QPageSize(QPageSize::A4), orientation};
            printer.TakeDefaultPrinter();
            printer.BeginDoc();
            (orientation == QPageLayout::Portrait ? portrait : landscape) = printer.PageRect();
            printer.Abort();
        }
        QVERIFY(portrait.height() > portrait.width());
        QCOMPARE(landscape.width(), portrait.height());
        QCOMPARE(landscape.height(), portrait.width());
    }

    void aFailedPrintShowsItsErrorPrintsNothingAndTheNextOneWorks_data()
    {
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<QString>("message"); // empty: no error box
        QTest::addColumn<int>("dialogs");
        // A document the test opened itself stays open; any other ends.
        QTest::addColumn<bool>("stillPrinting");
        // Without a printer taken, the next Print looks for the default again.
        QTest::addColumn<bool>("looksAgain");

        QTest::newRow("no default printer")
            << Situation([](PrintCommandTest&) {}) << QString::fromUtf8(msg::NoDefaultPrinter) << 0 << false << true;
        QTest::newRow("the setup dialog cancelled") << Situation([](PrintCommandTest& t) {
            t.installPrinter(t.output());
            t.desktop.printerAnswer = nullptr;
        }) << QString() << 1 << false << false;
        QTest::newRow("the printer removed while the dialog is up") << Situation([](PrintCommandTest& t) {
            t.installPrinter(t.output());
            t.desktop.printerAnswer = [&t](QPrinter&) {
                t.desktop.installedAnswer = [](const QString&) { return false; };
                return true;
            };
        }) << QString::fromUtf8(msg::InvalidPrinter) << 1 << false << false;
        QTest::newRow("a printer that cannot be opened")
            << Situation([](PrintCommandTest& t) { t.installPrinter(t.folder.filePath("no-such-folder/page.pdf")); })
            << QString::fromUtf8(msg::InvalidPrinter) << 1 << false << false;
        QTest::newRow("a document still open") << Situation([](PrintCommandTest& t) {
            t.installPrinter(t.output());
            Printer().TakeDefaultPrinter();
            Printer().BeginDoc();
        }) << QString::fromUtf8(msg::Printing) << 1
                                               << true << false;
        QTest::newRow("a paper without a picture") << Situation([](PrintCommandTest& t) {
            t.installPrinter(t.output());
            t.form->imgPaper->replacePicture(std::nullopt);
        }) << QString::fromUtf8(msg::InvalidGraphic)
                                                   << 1 << false << false;
    }

    void aFailedPrintShowsItsErrorPrintsNothingAndTheNextOneWorks()
    {
        QFETCH(Situation, situation);
        QFETCH(QString, message);
        QFETCH(int, dialogs);
        QFETCH(bool, stillPrinting);
        QFETCH(bool, looksAgain);
        const Bitmap paper = *form->imgPaper->picture.graphic();

        situation(*this);
        form->btnPrint->click();
        QStringList expected;
        if (!message.isEmpty())
            expected << QString::fromStdString(errorBoxText(message.toStdString()));
        QCOMPARE(shownTexts(), expected);
        // The brush runs again before the error box shows.
        QCOMPARE(boxesWhileBrushPaused, 0);
        QCOMPARE(desktop.defaultPrinterAsks, 1);
        QCOMPARE(desktop.printerSetups, dialogs);
        QCOMPARE(Printer().Printing(), stillPrinting);
        QCOMPARE(pdfPages(output()), -1);
        QVERIFY(form->Timer1->Enabled());

        // The system and the user are well again: the printer is there and
        // writes where it can, the test's own document is dropped and the
        // paper is back.
        Printer().Abort();
        installPrinter(output());
        desktop.printerAnswer = [this](QPrinter& printer) {
            printer.setOutputFileName(output());
            return true;
        };
        form->imgPaper->replacePicture(Bitmap(paper));
        desktop.boxes.clear();
        form->btnPrint->click();
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(pdfPages(output()), 1);
        QCOMPARE(desktop.defaultPrinterAsks, looksAgain ? 2 : 1);
        QVERIFY(!Printer().Printing());
        QVERIFY(form->Timer1->Enabled());
    }
};

QTEST_MAIN(PrintCommandTest)
#include "PrintCommandTest.moc"
