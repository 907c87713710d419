#pragma once

#include "FakeDesktop.h"

#include "app/Application.h"
#include "paper/Bitmap.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <memory>

// The program on a test's desktop: the application over the fake desktop
// and its main window, made for a test function and taken down after it.
// A widget test derives from QObject first and from this second.
class MainWindowFixture {
protected:
    FakeDesktop desktop;
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TfrmMain> form;

    // Starts the program on the desktop as it stands; the window is not
    // shown yet.
    void startProgramHidden()
    {
        application = std::make_unique<TApplication>(desktop);
        form = std::make_unique<TfrmMain>();
    }
    // Ends it again, the window before the application it belongs to.
    void endProgram()
    {
        form.reset();
        application.reset();
    }

    const Bitmap& paper() const { return *form->imgPaper->picture.graphic(); }
};
