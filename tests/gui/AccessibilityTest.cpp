#include "MainWindowFixture.h"

#include "app/Application.h"
#include "app/QtTranslation.h"
#include "windows/Accessibility.h"
#include "windows/ColorSwatch.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"
#include "windows/Version.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return interface;
}

} // namespace

// What the main window tells screen readers, and what their actions do;
// Qt's own words in the user's language; the window font's stand-ins.
class AccessibilityTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { installAccessibility(); }
    void init()
    {
        desktop.reset();
        // No answers Exit's question: nothing is written, nothing ends.
        desktop.answer = [](const FakeDesktop::Box& box) {
            return box.buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
        };
        frmVersion = &m_version;
        startProgramHidden();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        endProgram();
        frmVersion = nullptr;
    }

    void theWindowsPartsHaveTheirRoles()
    {
        QCOMPARE(accessible(form.get())->role(), QAccessible::Window);
        QCOMPARE(accessible(form.get())->text(QAccessible::Name), QStringLiteral("Zunpako"));
        QCOMPARE(accessible(form->ToolBar1)->role(), QAccessible::ToolBar);
        QCOMPARE(accessible(form->ToolBar1)->text(QAccessible::Name), QStringLiteral("Commands"));
        QCOMPARE(accessible(form->imgPaper)->role(), QAccessible::Canvas);
        QCOMPARE(accessible(form->imgPaper)->text(QAccessible::Name), QStringLiteral("Paper"));
        for (QWidget* separator : {form->ToolButton1, form->ToolButton2})
            QCOMPARE(accessible(separator)->role(), QAccessible::Separator);
    }

    void swatchesAreNamedByTheirColour_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        for (const char* colour : {"Black", "White", "Aqua", "Blue", "Lime", "Yellow", "Fuchsia", "Red"})
            QTest::newRow(colour) << QStringLiteral("radio") + QLatin1String(colour) << QString::fromLatin1(colour);
    }
    void swatchesAreNamedByTheirColour()
    {
        QFETCH(QString, member);
        QFETCH(QString, name);
        auto* swatch = form->findChild<ColorSwatch*>(member);
        QVERIFY(swatch);
        QAccessibleInterface* interface = accessible(swatch);
        QCOMPARE(interface->role(), QAccessible::RadioButton);
        QCOMPARE(interface->text(QAccessible::Name), name);
        QCOMPARE(interface->text(QAccessible::Description), QStringLiteral("Ink colour"));
        QCOMPARE(interface->state().checked, member == QLatin1String("radioBlack"));
    }

    // A Toggle selects the swatch as a click does: the brush takes its colour.
    void aToggleOnASwatchSelectsIt()
    {
        accessible(form->radioRed)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form->radioRed->isChecked());
        QVERIFY(!form->radioBlack->isChecked());
        QCOMPARE(form->brush().BrushColor, clRed);
    }

    void commandsTellTheirKeyLetters_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("Clear") << "btnClear"
                               << "Clear"
                               << "C";
        QTest::newRow("Save") << "btnSave"
                              << "Save"
                              << "S";
        QTest::newRow("Load") << "btnLoad"
                              << "Load"
                              << "L";
        QTest::newRow("Print") << "btnPrint"
                               << "Print"
                               << "P";
        QTest::newRow("Version") << "btnVersion"
                                 << "Version"
                                 << "V";
        QTest::newRow("Exit") << "btnExit"
                              << "Exit"
                              << "E";
    }
    void commandsTellTheirKeyLetters()
    {
        QFETCH(QString, member);
        QFETCH(QString, name);
        QFETCH(QString, key);
        auto* button = form->findChild<QToolButton*>(member);
        QVERIFY(button);
        QAccessibleInterface* interface = accessible(button);
        QCOMPARE(interface->role(), QAccessible::PushButton);
        QCOMPARE(interface->text(QAccessible::Name), name);
        QAccessibleActionInterface* actions = interface->actionInterface();
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{key});
        // The window still runs the command by its letter itself.
        QVERIFY(button->shortcut().isEmpty());
    }

    // A Press returns before the command runs, and the command then runs
    // from the event loop, as a click would.
    void aPressRunsTheCommandFromTheEventLoop()
    {
        accessible(form->btnVersion)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(desktop.modalCount, 0);
        QTRY_COMPARE(desktop.modalCount, 1);
        QCOMPARE(desktop.modalOwner, form.get());

        accessible(form->btnExit)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(desktop.boxes.empty());
        QTRY_COMPARE(desktop.boxes.size(), size_t(1));
    }

    // While a modal window of the program is up, the main window takes no
    // click, and no press either, also one asked for before it came up.
    void aPressWaitsForNoModalWindow()
    {
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        accessible(form->btnVersion)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
        accessible(form->btnVersion)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(desktop.modalCount, 0);
        modal.hide();
        accessible(form->btnVersion)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(desktop.modalCount, 1);
    }

    void qtSpeaksTheLocalesLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("yesBegins");
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("はい");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("&Ja");
    }
    void qtSpeaksTheLocalesLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, yesBegins);
        const std::unique_ptr<QTranslator> translation = qtTranslation(locale);
        QVERIFY(translation);
        QVERIFY2(translation->translate("QPlatformTheme", "&Yes").startsWith(yesBegins),
                 qPrintable(translation->translate("QPlatformTheme", "&Yes")));
        // The program's own texts are not Qt's.
        QVERIFY(translation->translate("TfrmMain", "&Clear").isEmpty());
    }
    void qtStaysEnglishInTheCLocale() { QVERIFY(!qtTranslation(QLocale::c())); }

    // IPA P Gothic stands in first, then every installed font with the
    // Japanese glyphs; the window font is drawn in one of them.
    void theWindowFontHasTheJapaneseGlyphs()
    {
        const QStringList standIns = windowFontStandIns();
        QCOMPARE(standIns.value(0), QStringLiteral("IPAPGothic"));
        for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese))
            QVERIFY2(standIns.contains(family), qPrintable(family));
        const QString drawnIn = QFontInfo(windowFont()).family();
        QVERIFY2(QFontDatabase::writingSystems(drawnIn).contains(QFontDatabase::Japanese), qPrintable(drawnIn));
    }

private:
    TfrmVersion m_version;
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
