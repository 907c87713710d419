#include "app/Desktop.h"
#include "app/QtDesktop.h"
#include "program/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Runs action on the modal dialog once it is up. A dialog the action
// leaves up (a failed check returns early) is closed, so that the test
// goes on to report the failure.
void whenModalIsUp(const std::function<void(QWidget&)>& action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(modal);
        if (QTest::qWaitForWindowExposed(modal))
            action(*modal);
        if (modal->isVisible())
            modal->done(0);
    });
}

// The window the native window of a dialog is transient for, if any.
QWindow* transientParentOf(const QWidget& dialog)
{
    return dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
}

// The window a dialog's native window was transient for when it was first
// exposed, that is once the platform had shown it: what the window manager
// or compositor learnt with its first frame.
class TransientParentAtFirstExpose : public QObject {
public:
    TransientParentAtFirstExpose() { qApp->installEventFilter(this); }
    ~TransientParentAtFirstExpose() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QWindow* parent = nullptr;
    QString title;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!seen && window && event->type() == QEvent::Expose && window->isExposed() &&
            window->modality() != Qt::NonModal) {
            seen = true;
            parent = window->transientParent();
            title = window->title();
        }
        return false;
    }
};

} // namespace

// The Qt desktop's dialogs as the window manager and the program see them:
// whose dialog each box is, and the name the file dialogs hand back.
class QtDesktopTest : public QObject {
    Q_OBJECT

private:
    QtDesktop desktop;

private slots:
    // A box with an owner is its dialog (transient for the owner's window,
    // so it is minimised and restored with it); without one it stands alone.
    // Either way it opens in the middle of the screen, not over the owner,
    // whose paper would take a press on the box's button for the brush.
    void boxesBelongToTheirOwner()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(10, 10, 200, 150);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        const QPoint screenCentre = mainWindow.screen()->availableGeometry().center();
        for (QWidget* owner : {&mainWindow, static_cast<QWidget*>(nullptr)}) {
            QWindow* parentWindow = reinterpret_cast<QWindow*>(-1);
            Qt::WindowType type = Qt::Widget;
            QRect place;
            whenModalIsUp([&](QWidget& box) {
                parentWindow = transientParentOf(box);
                type = box.windowType();
                place = box.frameGeometry();
                static_cast<QMessageBox&>(box).button(QMessageBox::No)->click();
            });
            QCOMPARE(desktop.showMessage(msg::ExitQuestion, msg::ExitCaption, BoxButtons::YesNo, BoxIcon::None, owner),
                     BoxAnswer::No);
            QCOMPARE(parentWindow, owner ? mainWindow.windowHandle() : nullptr);
            QCOMPARE(type, Qt::Dialog);
            QVERIFY2((place.center() - screenCentre).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("the box's centre is at (%1, %2), the screen's at (%3, %4)")
                                    .arg(place.center().x())
                                    .arg(place.center().y())
                                    .arg(screenCentre.x())
                                    .arg(screenCentre.y())));
        }
    }

    // The version dialog lives for the whole run; each showing belongs to
    // the owner given then.
    void aModalDialogBelongsToItsOwnerAtEachShowing()
    {
        QWidget mainWindow;
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QDialog dialog;
        for (QWidget* owner : {&mainWindow, static_cast<QWidget*>(nullptr), &mainWindow}) {
            QWindow* parentWindow = reinterpret_cast<QWindow*>(-1);
            whenModalIsUp([&](QWidget& shown) {
                QCOMPARE(&shown, static_cast<QWidget*>(&dialog));
                parentWindow = transientParentOf(shown);
                dialog.done(7);
            });
            QCOMPARE(desktop.showModal(dialog, owner), 7);
            QCOMPARE(parentWindow, owner ? mainWindow.windowHandle() : nullptr);
        }
    }

    // Every dialog the program shows is, from its first frame, a dialog of
    // the owner given (none without one): the boxes, the version dialog, the
    // file dialogs and the print setup dialog.
    void everyDialogBelongsToItsOwnerFromItsFirstFrame_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("owned");
        for (const char* kind : {"message box", "modal dialog", "open dialog", "save dialog", "print setup"})
            for (bool owned : {true, false})
                QTest::addRow("%s, %s", kind, owned ? "owned" : "no owner") << QString::fromLatin1(kind) << owned;
    }
    void everyDialogBelongsToItsOwnerFromItsFirstFrame()
    {
        QFETCH(QString, kind);
        QFETCH(bool, owned);
        QWidget mainWindow;
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QWidget* owner = owned ? &mainWindow : nullptr;
        TransientParentAtFirstExpose firstFrame;
        whenModalIsUp([](QWidget& shown) { static_cast<QDialog&>(shown).done(0); });
        if (kind == QLatin1String("message box")) {
            desktop.showMessage(msg::ExitQuestion, msg::ExitCaption, BoxButtons::YesNo, BoxIcon::None, owner);
        } else if (kind == QLatin1String("modal dialog")) {
            QDialog dialog;
            desktop.showModal(dialog, owner);
        } else if (kind == QLatin1String("print setup")) {
            QPrinter printer;
            desktop.executePrinterSetup(printer, owner);
        } else {
            FileDialog dialog;
            dialog.kind = kind == QLatin1String("save dialog") ? FileDialog::Kind::Save : FileDialog::Kind::Open;
            dialog.Filter = msg::PictureFilter;
            desktop.execute(dialog, owner);
        }
        QVERIFY2(firstFrame.seen, "no modal dialog was shown");
        QCOMPARE(firstFrame.parent, owner ? mainWindow.windowHandle() : nullptr);
    }

    // The name typed into the real dialog with an entry chosen, and what
    // the dialog hands back.
    void fileDialogNames_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirmed");
        QTest::newRow("save, JPG entry, no extension") << true << 2 << "noext"
                                                       << "noext.jpg";
        QTest::newRow("save, BMP entry, no extension") << true << 1 << "noext"
                                                       << "noext.bmp";
        QTest::newRow("save, JPG entry, .bmp name") << true << 2 << "named.bmp"
                                                    << "named.bmp";
        QTest::newRow("save, BMP entry, other extension") << true << 1 << "named.txt"
                                                          << "named.txt";
        QTest::newRow("open, BMP entry, no extension") << false << 1 << "lower"
                                                       << "lower.bmp";
        QTest::newRow("open, JPG entry, no extension") << false << 2 << "lower"
                                                       << "lower.jpg";
        QTest::newRow("open, BMP entry, .jpg name") << false << 1 << "named.jpg"
                                                    << "named.jpg";
    }
    void fileDialogNames()
    {
        QFETCH(bool, saving);
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, confirmed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The open dialog's file is there under both names.
        for (const char* name : {"lower.bmp", "lower.jpg"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        FileDialog dialog;
        dialog.kind = saving ? FileDialog::Kind::Save : FileDialog::Kind::Open;
        dialog.DefaultExt = saving ? "bmp" : "jpg";
        dialog.Filter = msg::PictureFilter;
        dialog.FileName = folder.filePath(QStringLiteral("start.bmp")).toStdString();
        whenModalIsUp([&](QWidget& shown) {
            auto& box = static_cast<QFileDialog&>(shown);
            box.selectNameFilter(box.nameFilters().at(entry - 1));
            auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(folder.filePath(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(desktop.execute(dialog, nullptr));
        QCOMPARE(QString::fromStdString(dialog.FileName), folder.filePath(confirmed));
        QCOMPARE(dialog.FilterIndex, entry);
    }
};

QTEST_MAIN(QtDesktopTest)
#include "QtDesktopTest.moc"
