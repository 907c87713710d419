#include "FakeDesktop.h"
#include "MainWindowLayout.h"
#include "ProgramVersion.h"

#include "app/Application.h"
#include "app/ProgramIcon.h"
#include "app/QtDesktop.h"
#include "brush/Timer.h"
#include "windows/Main.h"
#include "windows/Version.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Two screens side by side, of different heights: the desktop they span is
// 2304 × 1024.
const char* const ScreensJson = R"({"screens": [
    {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024},
    {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768}]})";
const QSize DesktopSize(2304, 1024);
const QSize DialogSize(235, 146);

const QColor BlueText(0, 0, 255);

// Whether any pixel in the rectangle differs from the background colour.
bool hasInk(const QImage& image, const QRect& area, QColor background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return true;
    return false;
}

// Where the text is drawn: every pixel that differs from the bottom-left
// one, which a top-aligned line leaves blank.
QImage inkMask(const QImage& image)
{
    const QColor background = image.pixelColor(0, image.height() - 1);
    QImage mask(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, image.pixelColor(x, y) != background);
    return mask;
}

} // namespace

class VersionDialogTest : public QObject {
    Q_OBJECT

private:
    FakeDesktop desktop;
    std::unique_ptr<TApplication> application;

    // Opens the dialog the way the program does: the main window's Version
    // command hands it to the desktop's showModal with the window as its
    // owner, and the Qt desktop's own showModal runs it. Does action once
    // the dialog is up; returns how it was closed.
    int showAndThen(TfrmVersion& dialog, const std::function<void()>& action)
    {
        frmVersion = &dialog;
        TfrmMain form;
        QtDesktop qtDesktop;
        int result = -1;
        desktop.modalAnswer = [&](QDialog& modal) {
            result = qtDesktop.showModal(modal, desktop.modalOwner);
            return result;
        };
        const int opened = desktop.modalCount;
        QTimer::singleShot(0, &dialog, action);
        form.btnVersion->click();
        desktop.modalAnswer = nullptr;
        frmVersion = nullptr;
        if (desktop.modalCount != opened + 1 || desktop.modalOwner != &form)
            return -1; // not the one showing the command makes
        return result;
    }

private slots:
    void initTestCase()
    {
        application = std::make_unique<TApplication>(desktop);
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }
    void cleanupTestCase() { application.reset(); }

    void layout()
    {
        TfrmVersion dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Version Information"));
        QCOMPARE(dialog.size(), DialogSize);
        QCOMPARE(dialog.minimumSize(), DialogSize);
        QCOMPARE(dialog.maximumSize(), DialogSize);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.font().family(), mainlayout::facts().fontFamily);
        QCOMPARE(dialog.font().pixelSize(), mainlayout::facts().fontPixels);

        const QColor text = dialog.palette().color(QPalette::WindowText);
        const struct {
            QWidget* control;
            QWidget* parent;
            QRect geometry;
            const char* caption;
            int pixelSize;
            bool bold;
            QColor colour;
            bool fitsText; // sizes itself to its text: may grow, never shrinks
        } table[] = {
            {dialog.GroupBox1, &dialog, {8, 8, 217, 97}, "", 12, false, text, false},
            {dialog.lbVersion, dialog.GroupBox1, {136, 48, 57, 17}, programversion::Text, 15, false, text, false},
            {dialog.Label1, dialog.GroupBox1, {72, 16, 110, 21}, "Zunpako", 21, true, BlueText, true},
            {dialog.Label2, dialog.GroupBox1, {32, 72, 159, 13}, nullptr, 13, false, text, true},
            {dialog.Label3, dialog.GroupBox1, {80, 48, 48, 15}, "Version", 15, false, text, true},
            {dialog.Image1, dialog.GroupBox1, {16, 16, 32, 32}, nullptr, 12, false, text, false},
            {dialog.btnClose, &dialog, {80, 112, 75, 25}, "&Close", 12, false, text, false},
        };
        for (const auto& row : table) {
            const QString name = row.control->objectName();
            QVERIFY2(row.control->parentWidget() == row.parent, qPrintable(name));
            QCOMPARE(row.control->pos(), row.geometry.topLeft());
            if (row.fitsText) {
                const auto* label = static_cast<QLabel*>(row.control);
                const QFontMetrics metrics(label->font());
                QCOMPARE(label->width(), std::max(row.geometry.width(), metrics.horizontalAdvance(label->text())));
                QCOMPARE(label->height(), std::max(row.geometry.height(), metrics.height()));
                QVERIFY2(label->geometry().right() < dialog.GroupBox1->width() - 2, qPrintable(name));
            } else {
                QCOMPARE(row.control->size(), row.geometry.size());
            }
            if (row.caption) {
                const auto* label = qobject_cast<QLabel*>(row.control);
                const auto* button = qobject_cast<QPushButton*>(row.control);
                const auto* box = qobject_cast<QGroupBox*>(row.control);
                const QString caption = label ? label->text() : button ? button->text() : box->title();
                QCOMPARE(caption, QString::fromUtf8(row.caption));
            }
            QCOMPARE(row.control->font().family(), mainlayout::facts().fontFamily);
            QCOMPARE(row.control->font().pixelSize(), row.pixelSize);
            QCOMPARE(row.control->font().bold(), row.bold);
            if (qobject_cast<QLabel*>(row.control) && row.control != dialog.Image1)
                QCOMPARE(row.control->palette().color(row.control->foregroundRole()), row.colour);
        }
        // The name is drawn in blue, the others in the window text colour.
        const QImage name = dialog.Label1->grab().toImage();
        const QImage caption = dialog.Label3->grab().toImage();
        auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
        auto count = [](const QImage& image, const std::function<bool(QColor)>& match) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += match(image.pixelColor(x, y));
            return n;
        };
        QVERIFY(count(name, isBlue) > 20);
        QCOMPARE(count(caption, isBlue), 0);
        QVERIFY(count(caption, [](QColor c) { return c.lightness() < 60; }) > 20);
        QVERIFY(!dialog.Label2->text().isEmpty());
        QVERIFY(dialog.btnClose->isDefault());
        QCOMPARE(dialog.Image1->pixmap().size(), QSize(32, 32));
        QCOMPARE(dialog.Image1->pixmap().toImage(), programIcon().pixmap(QSize(32, 32)).toImage());
    }

    // The version label keeps its 57 pixels and shows the text's start,
    // cut at its edge, without dots.
    void longVersionIsCutOff()
    {
        TfrmVersion dialog;
        const QString version = QStringLiteral("10.20.30.40-beta");
        dialog.lbVersion->setText(version);
        QCOMPARE(dialog.lbVersion->size(), QSize(57, 17));
        QVERIFY(dialog.lbVersion->fontMetrics().horizontalAdvance(version) > 57 + 20);

        const QImage shown = dialog.grab().toImage();
        const QRect label(dialog.lbVersion->mapTo(&dialog, QPoint(0, 0)), dialog.lbVersion->size());
        const QColor background = shown.pixelColor(label.right() + 2, label.top());
        QVERIFY(hasInk(shown, label.adjusted(label.width() - 4, 0, 0, 0), background)); // the text reaches the edge
        QVERIFY(!hasInk(shown, QRect(label.right() + 1, label.top(), 12, label.height()), background));

        // The same text on a wide label, cut to 57 pixels: no elision in between.
        QLabel wide(version);
        wide.setFont(dialog.lbVersion->font());
        wide.setPalette(dialog.lbVersion->palette());
        wide.setAlignment(dialog.lbVersion->alignment());
        wide.resize(200, 17);
        const QImage reference = wide.grab().toImage().copy(0, 0, 57, 17);
        QCOMPARE(inkMask(shown.copy(label)), inkMask(reference));
    }

    void closingWays_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("click") << 0 << int(TfrmVersion::mrOk);
        QTest::newRow("Enter") << 1 << int(TfrmVersion::mrOk);
        QTest::newRow("Esc") << 2 << int(TfrmVersion::mrOk);
        QTest::newRow("Alt+C") << 3 << int(TfrmVersion::mrOk);
        QTest::newRow("close box") << 4 << int(TfrmVersion::mrCancel);
    }
    void closingWays()
    {
        QFETCH(int, way);
        QFETCH(int, result);
        TfrmVersion dialog;
        const int shown = showAndThen(dialog, [&] {
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            switch (way) {
            case 0:
                QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
                break;
            case 1:
                QTest::keyClick(&dialog, Qt::Key_Return);
                break;
            case 2:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            case 3:
                QTest::keyClick(dialog.windowHandle(), Qt::Key_C, Qt::AltModifier);
                break;
            case 4:
                dialog.close();
                break;
            }
            // A mnemonic presses its button after a short visible delay.
            if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000))
                dialog.done(-1); // the way did not close it
        });
        QCOMPARE(shown, result);
        QVERIFY(!dialog.isVisible());
    }

    // The Version command pauses the brush, puts the executable's version
    // into the label and shows the one dialog. This test program carries no
    // version record, so the label is emptied, not left at the form's version.
    void versionCommandSetsTheLabelAndPauses()
    {
        desktop.reset();
        TfrmVersion dialog;
        frmVersion = &dialog;
        TfrmMain form;
        QDialog* shown = nullptr;
        QString label = QStringLiteral("not shown");
        bool paused = false;
        desktop.modalAnswer = [&](QDialog& modal) {
            shown = &modal;
            label = dialog.lbVersion->text();
            paused = !form.Timer1->Enabled();
            return int(TfrmVersion::mrCancel);
        };
        QCOMPARE(dialog.lbVersion->text(), QString::fromUtf8(programversion::Text));
        form.btnVersion->click();
        frmVersion = nullptr;
        QCOMPARE(desktop.modalCount, 1);
        QCOMPARE(shown, &dialog);
        QCOMPARE(label, QString());
        QVERIFY(paused);
        QVERIFY(form.Timer1->Enabled());
    }

    // Centred on the desktop the screens span at the first opening; after
    // that it opens where it was last closed.
    void placement()
    {
        TfrmVersion dialog;
        QPoint first;
        showAndThen(dialog, [&] {
            first = dialog.frameGeometry().topLeft();
            dialog.done(TfrmVersion::mrOk);
        });
        QCOMPARE(first, QPoint((DesktopSize.width() - DialogSize.width()) / 2,
                               (DesktopSize.height() - DialogSize.height()) / 2));

        QPoint second;
        showAndThen(dialog, [&] {
            second = dialog.pos();
            dialog.move(1500, 300); // the user drags it onto the right screen
            dialog.close();
        });
        QCOMPARE(second, first);

        for (int opening = 3; opening <= 4; ++opening) {
            QPoint again;
            showAndThen(dialog, [&] {
                again = dialog.pos();
                dialog.done(TfrmVersion::mrOk);
            });
            QCOMPARE(again, QPoint(1500, 300));
        }
    }

    // The dialog's frame is not known before its first showing; the frame of
    // a window already up stands in, so that the whole frame is centred.
    void placementCountsTheFrame()
    {
        QWidget other;
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QSize border = other.frameGeometry().size() - other.size();
        QVERIFY(border.width() > 0 && border.height() > 0);

        TfrmVersion dialog;
        QRect frame;
        showAndThen(dialog, [&] {
            frame = dialog.frameGeometry();
            dialog.done(TfrmVersion::mrOk);
        });
        QCOMPARE(frame.size(), DialogSize + border);
        QCOMPARE(frame.topLeft(),
                 QPoint((DesktopSize.width() - frame.width()) / 2, (DesktopSize.height() - frame.height()) / 2));
    }
};

// The screens are the platform's to tell, so they are set before the
// application starts.
int main(int argc, char** argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(ScreensJson) < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    VersionDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VersionDialogTest.moc"
