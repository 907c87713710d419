#include "app/Application.h"

#include "app/ProgramIcon.h"
#include "app/QtTranslation.h"
#include "platform/ModulePath.h"
#include "program/ErrorText.h"
#include "program/Messages.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

TApplication* Application = nullptr;

namespace {

const char* const WindowFontFamily = "ＭＳ Ｐゴシック";
// IPA P Gothic first: the window's layout is measured with it.
const char* const WindowFontStandIns[] = {"IPAPGothic", "IPAexGothic", "VL PGothic", "TakaoPGothic",
                                          "Noto Sans CJK JP"};

} // namespace

QStringList windowFontStandIns()
{
    QStringList families;
    for (const char* family : WindowFontStandIns)
        families << QString::fromLatin1(family);
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (!families.contains(family))
            families << family;
    }
    return families;
}

QFont windowFont(int pixelSize)
{
    QFont font(QString::fromUtf8(WindowFontFamily));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

TApplication::TApplication(Desktop& desktop, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_title(applicationTitle(ParamStr0())),
      m_displayFormat(DisplayFormat::forDisplayBits(desktop.displayBitsPerPixel()))
{
    QFont::insertSubstitutions(QString::fromUtf8(WindowFontFamily), windowFontStandIns());
    // Qt's own words in the user's language; the program's own texts stay.
    m_qtTranslation = qtTranslation(QLocale::system());
    if (m_qtTranslation)
        QCoreApplication::installTranslator(m_qtTranslation.get());
    QGuiApplication::setApplicationDisplayName(QString());
    // Every window without an icon of its own shows the program's.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication()
{
    // Windows go first, in the reverse order of their making.
    while (!m_forms.empty())
        m_forms.pop_back();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Run()
{
    if (m_mainForm)
        m_mainForm->show();
    QApplication::exec();
}

void TApplication::Terminate()
{
    m_terminated = true;
    // exit(), not quit(): quit() would send every window a close request,
    // which would ask the exit question a second time.
    QCoreApplication::exit(0);
}

bool TApplication::Dispatch(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        ShowException(e);
    } catch (const std::bad_alloc&) {
        ShowException(Exception(msg::OutOfMemory));
    } catch (...) {
        ShowException(Exception(""));
    }
}

void TApplication::ShowException(const Exception& error)
{
    const std::string text = errorBoxText(error.message());
    // An error that repeats on every brush tick would open a box inside the
    // box already up; one box at a time for the same error is enough.
    if (std::find(m_openErrorBoxes.begin(), m_openErrorBoxes.end(), text) != m_openErrorBoxes.end())
        return;
    m_openErrorBoxes.push_back(text);
    try {
        m_desktop.showMessage(text, m_title, BoxButtons::Ok, BoxIcon::Error, dialogOwner());
    } catch (...) {
        m_openErrorBoxes.pop_back();
        throw;
    }
    m_openErrorBoxes.erase(std::find(m_openErrorBoxes.begin(), m_openErrorBoxes.end(), text));
}

QWidget* TApplication::dialogOwner() const
{
    return m_mainForm && m_mainForm->isVisible() ? m_mainForm : nullptr;
}
