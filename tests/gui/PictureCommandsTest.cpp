#include "LittleEndian.h"
#include "MainWindowFixture.h"

#include "app/Application.h"
#include "brush/Timer.h"
#include "program/Messages.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// An empty result means either an empty file or one that could not be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Save and Load as the user meets them: the dialog's file-type entry
// decides the format, errors reach the error box and leave the paper alone.
class PictureCommandsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private:
    // Lives as long as the test object, so files stay from one test to the next: names must differ
    // between tests, and "missing.bmp" must never be created.
    QTemporaryDir folder;

    // Confirms the next file dialog with a path and a file-type entry,
    // noting whether the brush was still during it.
    void confirmWith(const QString& path, int filterIndex, bool* brushStill = nullptr)
    {
        // Runs later, during the click, so path and filterIndex are captured by value. Only the
        // pointer brushStill is copied, so the flag it points to must outlive the click.
        desktop.fileAnswer = [=](FileDialog& dialog) {
            if (brushStill)
                *brushStill = !form->Timer1->Enabled();
            dialog.FileName = path.toStdString();
            // Entries count from 1: here 1 is the bitmap entry and 2 the JPEG one.
            dialog.FilterIndex = filterIndex;
            return true;
        };
    }

private slots:
    // Qt Test calls this before each test function and each data row. The desktop is reset first
    // so that the program starts without an earlier test's answers and boxes.
    void init()
    {
        desktop.reset();
        startProgramHidden();
    }
    void cleanup() { endProgram(); }

    void savingAFreshPaperAsBmpWritesThe32BitLayout()
    {
        const QString path = folder.filePath("fresh.bmp");
        bool brushStill = false;
        confirmWith(path, 1, &brushStill);
        form->btnSave->click();
        // The flag starts false, so this also fails if the dialog never opened.
        QVERIFY(brushStill);
        QVERIFY(form->Timer1->Enabled());
        QVERIFY(desktop.boxes.empty());

        const QByteArray bytes = readAll(path);
        const int w = paper().width(), h = paper().height();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        // 54 is the 14-byte file header plus the 40-byte info header. At four bytes a pixel the
        // rows need no padding, so a 100 x 50 paper would give 54 + 20000 = 20054.
        QCOMPARE(readLe32(bytes, 2), quint32(54 + w * h * 4));
        QCOMPARE(readLe32(bytes, 10), 54u);
        QCOMPARE(readLe32(bytes, 14), 40u);
        QCOMPARE(qint32(readLe32(bytes, 22)), h); // positive: rows bottom-up
        QCOMPARE(readLe16(bytes, 28), quint16(32));
        QCOMPARE(readLe32(bytes, 30), 0u);
        // No colours counted in a table, which fits pixels starting right at byte 54.
        QCOMPARE(readLe32(bytes, 46), 0u);
    }

    void theJpegEntryWritesJpegWhateverTheName()
    {
        const QString path = folder.filePath("really-a-jpeg.bmp");
        confirmWith(path, 2);
        form->btnSave->click();
        const QByteArray bytes = readAll(path);
        // The explicit length makes the comparison cover exactly the three bytes that open a JPEG
        // stream.
        QVERIFY(bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)));
    }

    void eachDialogRemembersItsOwnLastChoice()
    {
        const QString path = folder.filePath("again.jpg");
        confirmWith(path, 2);
        form->btnSave->click();
        desktop.fileAnswer = nullptr; // the user cancels from now on
        form->btnSave->click();
        form->btnLoad->click();
        QCOMPARE(desktop.fileDialogs.size(), size_t(3));
        // Dialogs are recorded in the order they opened, cancelled ones included: 0 is the
        // confirmed save, 1 the cancelled save, 2 the load.
        const FileDialog& secondSave = desktop.fileDialogs[1];
        QCOMPARE(secondSave.FileName, path.toStdString());
        QCOMPARE(secondSave.FilterIndex, 2);
        QCOMPARE(secondSave.DefaultExt, std::string("bmp"));
        QCOMPARE(secondSave.Filter, std::string(msg::PictureFilter));
        const FileDialog& load = desktop.fileDialogs[2];
        // The load dialog still has its starting values, so the save's path and entry 2 did not
        // carry over.
        QCOMPARE(load.FileName, std::string());
        QCOMPARE(load.FilterIndex, 1);
        QCOMPARE(load.DefaultExt, std::string("jpg"));
        QVERIFY(form->Timer1->Enabled());
    }

    void loadingReplacesThePaperWithThePictureAtItsOwnSize()
    {
        const QString fixtures = qEnvironmentVariable("ZUNPAKO_FIXTURES_DIR");
        confirmWith(fixtures + "/bmpsuite/good/pal8.bmp", 1);
        const int maxBefore = form->brush().BrushSizeMax;
        form->btnLoad->click();
        // The description may read boxes[0] only when a box exists, hence the check for an empty
        // list.
        QVERIFY2(desktop.boxes.empty(), desktop.boxes.empty() ? "" : desktop.boxes[0].text.c_str());
        QCOMPARE(paper().width(), 127);
        QCOMPARE(paper().height(), 64);
        // The picture keeps its own depth instead of taking the 32 bits of a fresh paper.
        QCOMPARE(paper().bitsPerPixel(), 8);
        QCOMPARE(form->brush().BrushSizeMax, maxBefore);
    }

    // A loaded run-length file is saved back byte for byte only while the
    // paper still holds that file's picture untouched.
    void aRunLengthFileIsWrittenBackOnlyWhileUntouched_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("asItWas");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("ink drawn") << "draw" << false;
        QTest::newRow("paper cleared") << "clear" << false;
        QTest::newRow("window resized") << "resize" << false;
        QTest::newRow("another file loaded") << "load" << false;
    }
    void aRunLengthFileIsWrittenBackOnlyWhileUntouched()
    {
        QFETCH(QString, between);
        QFETCH(bool, asItWas);
        const QString good = qEnvironmentVariable("ZUNPAKO_FIXTURES_DIR") + "/bmpsuite/good/";
        const QString original = good + "pal8rle.bmp";
        confirmWith(original, 1);
        form->btnLoad->click();
        QVERIFY(desktop.boxes.empty());
        if (between == "draw") {
            form->imgPaper->repaintDrawn(form->imgPaper->canvas().FillRect(TRect{0, 0, 3, 3}));
        } else if (between == "clear") {
            form->btnClear->click();
        } else if (between == "resize") {
            form->FormResize();          // the paper goes, as a resize of the window does
            form->imgPaper->makePaper(); // and the next tick makes a new one
        } else if (between == "load") {
            confirmWith(good + "pal8.bmp", 1);
            form->btnLoad->click();
        }
        const QString saved = folder.filePath("saved-" + between + ".bmp");
        confirmWith(saved, 1);
        form->btnSave->click();
        QVERIFY(desktop.boxes.empty());

        const QByteArray bytes = readAll(saved);
        QCOMPARE(bytes == readAll(original), asItWas);
        if (!asItWas && !bytes.isEmpty()) {    // a cleared paper not yet remade saves as no bytes
            QCOMPARE(readLe32(bytes, 30), 0u); // uncompressed
            QCOMPARE(readLe32(bytes, 2), quint32(bytes.size()));
        }
    }

    void aFailedLoadShowsTheErrorAndKeepsThePaper_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("message");
        // How the box's text starts: the message, "%s" being the path, and
        // the full stop the box adds; a JPEG error's number is libjpeg's.
        const QString jpegError = QString::fromUtf8(msg::JpegError);
        // Empty content tells the test to create no file at all.
        QTest::newRow("missing file") << "missing.bmp" << QByteArray() << 1 << QString::fromUtf8(msg::FOpenError) + ".";
        QTest::newRow("not a bitmap") << "text.bmp" << QByteArray("hello, world: plain text, not a picture") << 1
                                      << QString::fromUtf8(msg::InvalidGraphic) + ".";
        QTest::newRow("short header") << "short.bmp" << QByteArray("BM\x10\x00", 4) << 1
                                      << QString::fromUtf8(msg::ReadError);
        // Refused only once its rows are read into the new paper: a 1 x 1
        // picture whose one pixel is colour 5 of a table of two.
        QTest::newRow("index beyond the table")
            << "index.bmp"
            << QByteArray("BMB\0\0\0\0\0\0\0>\0\0\0(\0\0\0\1\0\0\0\1\0\0\0\1\0\x08\0"
                          "\0\0\0\0\4\0\0\0\0\0\0\0\0\0\0\0\2\0\0\0\0\0\0\0"
                          "\0\0\0\0\xff\xff\xff\0\5\0\0\0",
                          66)
            << 1 << QString::fromUtf8(msg::InvalidGraphic) + ".";
        // Entry 2 sends bitmap bytes to the JPEG reader. The expected text stops before "%d"
        // because the number put there is not fixed by the test.
        QTest::newRow("bitmap read as jpeg")
            << "pic.jpg" << QByteArray("BM\x10\x00\x00\x00", 6) << 2 << jpegError.left(jpegError.indexOf("%d"));
    }
    void aFailedLoadShowsTheErrorAndKeepsThePaper()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, filterIndex);
        QFETCH(QString, message);
        const QString path = folder.filePath(name);
        // The braces close the file, which flushes it, before the click makes the program read it.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Kept for its address alone: the later comparison shows that the paper still holds the
        // same Bitmap object, not merely an equal one.
        const Bitmap* before = form->imgPaper->picture.graphic();
        confirmWith(path, filterIndex);
        form->btnLoad->click();
        QCOMPARE(desktop.boxes.size(), size_t(1));
        const QString shown = QString::fromStdString(desktop.boxes[0].text);
        // replace changes the string it is called on, so it works on a copy; a message without
        // "%s" stays as it is.
        QVERIFY2(shown.startsWith(QString(message).replace("%s", path)), qPrintable(shown));
        QCOMPARE(form->imgPaper->picture.graphic(), before);
        QVERIFY(form->Timer1->Enabled());
    }

    // The parent folder does not exist, so the file cannot be created. Here the whole text is
    // compared, not just its start.
    void aSaveThatCannotCreateItsFileNamesThePath()
    {
        const QString path = folder.filePath("no-such-folder/x.bmp");
        confirmWith(path, 1);
        form->btnSave->click();
        QCOMPARE(desktop.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(desktop.boxes[0].text),
                 QString::fromStdString(msg::withText(msg::FCreateError, path.toStdString()) + "."));
        QVERIFY(form->Timer1->Enabled());
    }
};

// Supplies main, which creates the application and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(PictureCommandsTest)
#include "PictureCommandsTest.moc"
