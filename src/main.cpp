#include "app/Application.h"
#include "app/PlatformChoice.h"
#include "app/QtDesktop.h"
#include "files/SettingsPlace.h"
#include "platform/ModulePath.h"
#include "program/ErrorText.h"
#include "program/Exception.h"
#include "session/XsmpSessionManager.h"
#include "windows/Accessibility.h"
#include "windows/Main.h"
#include "windows/Version.h"

#include <QApplication>

#include <cstdio>
#include <string>

// Exit code of a start without a desktop, the one way out that is not 0.
constexpr int NoDesktopExitCode = 1;

int main(int argc, char* argv[])
{
    // Without a desktop there is no window and no box to tell the user in:
    // one line on the terminal instead of Qt's abort.
    if (const std::string missing = missingDesktop(); !missing.empty()) {
        std::fprintf(stderr, "%s: %s\n", applicationTitle(ParamStr0()).c_str(), missing.c_str());
        return NoDesktopExitCode;
    }
    // The executable's path and the settings file's place are fixed now,
    // before a package upgrade or a rebuild can replace the file.
    ParamStr0();
    settingsPlace();
    preferXWayland();
    // The program answers the session manager itself; Qt's own client is
    // kept from registering too.
    const std::string sessionAddress = takeSessionManagerAddress();
    QApplication qtApplication(argc, argv);
    installAccessibility();
    // Qt reads the "-session ID" the manager restarts the program with.
    const std::string previousId =
        qtApplication.isSessionRestored() ? qtApplication.sessionId().toStdString() : std::string();
    QtDesktop desktop(XsmpSessionManager::connect(sessionAddress, previousId, {QString::fromStdString(ParamStr0())}));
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
