/*
 * Sets up Qt and the application object, creates both forms and runs them; an exception that
 * escapes is shown, and the exit code is still 0.
 */
#include "Main.h"
#include "Version.h"
#include "app/Application.h"
#include "app/PlatformChoice.h"
#include "app/QtDesktop.h"
#include "platform/Exception.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Must precede QApplication, whose constructor loads the platform plugin.
    preferXWayland();
    QApplication qtApplication(argc, argv);
    QtDesktop desktop;
    TApplication application(desktop);
    try {
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmVersion);
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}
