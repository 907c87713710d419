#pragma once

#include "app/Desktop.h"
#include "paper/DisplayFormat.h"
#include "program/Exception.h"

#include <QObject>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTranslator;
class QWidget;

// The application object: the title, the windows it owns, the one error
// path every handler's escaping error takes, and the end of the run.
class TApplication : public QObject {
    Q_OBJECT

public:
    explicit TApplication(Desktop& desktop, QObject* parent = nullptr);
    ~TApplication() override;

    // The title every error box carries, made from the executable's name.
    const std::string& Title() const { return m_title; }
    // The desktop's seams, each for what it does.
    MessageBoxes& boxes() { return m_desktop; }
    FileDialogs& fileDialogs() { return m_desktop; }
    Printers& printers() { return m_desktop; }
    Pointer& pointer() { return m_desktop; }
    TickSources& tickSources() { return m_desktop; }
    SessionManagers& sessionManagers() { return m_desktop; }
    // The format of the papers the program makes, from the display's depth
    // as it was at start-up.
    const DisplayFormat& displayFormat() const { return m_displayFormat; }

    // Builds a window owned by the application into var. The first window
    // built becomes the main window. If building fails, var is left null and
    // the error passes on.
    template <typename Form>
    void CreateForm(Form*& var)
    {
        var = nullptr;
        auto form = std::make_unique<Form>();
        var = form.get();
        if (!m_mainForm)
            m_mainForm = form.get();
        m_forms.push_back(std::move(form));
    }

    // Shows the main window and runs the event loop until Terminate.
    void Run();
    void Terminate();
    // Whether the run has been asked to end.
    bool Terminated() const { return m_terminated; }

    // Runs a handler; an error escaping it goes to HandleException. Returns
    // whether the handler ran to its end.
    bool Dispatch(const std::function<void()>& handler);

    // The single error path: cancels any mouse capture and shows the error.
    void HandleException(std::exception_ptr error);
    void ShowException(const Exception& error);

    // The window the program's boxes and dialogs belong to: the main window
    // while it is shown, otherwise none (a box before it is a window of its
    // own).
    QWidget* dialogOwner() const;

private:
    Desktop& m_desktop;
    std::string m_title;
    DisplayFormat m_displayFormat;
    std::vector<std::unique_ptr<QWidget>> m_forms;
    QWidget* m_mainForm = nullptr;
    bool m_terminated = false;
    std::vector<std::string> m_openErrorBoxes;
    std::unique_ptr<QTranslator> m_qtTranslation;
};

// The one application object of the run.
extern TApplication* Application;

// The window font: "ＭＳ Ｐゴシック", 12 pixels high, drawn in IPA P Gothic
// or, where that is not installed, in another font with the Japanese glyphs.
QFont windowFont(int pixelSize = 12);
// The fonts that stand in for the window font, best first: Debian's
// proportional Japanese gothic faces, which the program's package depends on
// one of, then every other installed font that has the Japanese glyphs.
QStringList windowFontStandIns();
