#include "app/Application.h"
#include "app/PlatformChoice.h"
#include "app/QtDesktop.h"
#include "files/SettingsPlace.h"
#include "platform/ModulePath.h"
#include "program/Exception.h"
#include "windows/Main.h"
#include "windows/Version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The executable's path and the settings file's place are fixed now,
    // before a package upgrade or a rebuild can replace the file.
    ParamStr0();
    settingsPlace();
    preferXWayland();
    QApplication qtApplication(argc, argv);
    QtDesktop desktop;
    TApplication application(desktop);
    try {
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
