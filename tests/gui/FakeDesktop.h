#pragma once

#include "ManualTicks.h"

#include "app/Desktop.h"
#include "session/SessionManager.h"

#include <QDialog>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A session manager the test speaks for: it raises the manager's requests
// (emit saveYourself(...), interact(), die(), ...) and reads the program's
// answers, in order.
class FakeSessionManager : public SessionManager {
public:
    std::vector<std::string> answers;
    void requestInteraction() override { answers.push_back("may I ask"); }
    void interactDone(bool cancelShutdown) override { answers.push_back(cancelShutdown ? "cancel" : "go on"); }
    void saveYourselfDone(bool success) override { answers.push_back(success ? "saved" : "save failed"); }
};

// Answers the program's questions the way a test says, and records them.
class QPrinter;

class FakeDesktop : public Desktop {
public:
    struct Box {
        std::string text;
        std::string caption;
        BoxButtons buttons;
        BoxIcon icon;
        QWidget* owner;
    };

    std::vector<Box> boxes;
    // Answers a message box; by default Yes for a question, OK otherwise.
    std::function<BoxAnswer(const Box&)> answer;

    std::vector<FileDialog> fileDialogs;
    // Answers a file dialog; by default cancels it.
    std::function<bool(FileDialog&)> fileAnswer;
    QWidget* fileDialogOwner = nullptr; // the owner of the last file dialog

    std::function<int(QDialog&)> modalAnswer;
    int modalCount = 0;
    QWidget* modalOwner = nullptr; // the owner of the last modal dialog

    // The system's printers: the default one a test makes (by default there
    // is none), and whether a printer is installed (by default every one).
    std::function<std::unique_ptr<QPrinter>()> defaultPrinterAnswer;
    std::function<bool(const QString&)> installedAnswer;
    int defaultPrinterAsks = 0;

    std::function<bool(QPrinter&)> printerAnswer; // by default cancels
    int printerSetups = 0;
    QWidget* printerSetupOwner = nullptr; // the owner of the last print setup dialog

    QPoint cursor{-1000, -1000};
    bool leftButton = false;
    std::function<void()> beforeCursor; // e.g. throw to fail the cursor query

    BoxAnswer showMessage(const std::string& text, const std::string& caption, BoxButtons buttons, BoxIcon icon,
                          QWidget* owner) override
    {
        boxes.push_back(Box{text, caption, buttons, icon, owner});
        if (answer)
            return answer(boxes.back());
        return buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    }

    bool execute(FileDialog& dialog, QWidget* owner) override
    {
        fileDialogs.push_back(dialog);
        fileDialogOwner = owner;
        return fileAnswer ? fileAnswer(dialog) : false;
    }

    int showModal(QDialog& dialog, QWidget* owner) override
    {
        ++modalCount;
        modalOwner = owner;
        return modalAnswer ? modalAnswer(dialog) : 1;
    }

    std::unique_ptr<QPrinter> defaultPrinter() override
    {
        ++defaultPrinterAsks;
        return defaultPrinterAnswer ? defaultPrinterAnswer() : nullptr;
    }

    // The queue's defaults for a printer (by default none: portrait, the
    // printer's own page size), and the names asked for.
    PrinterDefaults queueDefaults;
    QStringList defaultsAsked;
    PrinterDefaults printerDefaults(const QString& name) override
    {
        defaultsAsked << name;
        return queueDefaults;
    }

    bool printerInstalled(const QString& name) override { return installedAnswer ? installedAnswer(name) : true; }

    bool executePrinterSetup(QPrinter& printer, QWidget* owner) override
    {
        ++printerSetups;
        printerSetupOwner = owner;
        return printerAnswer ? printerAnswer(printer) : false;
    }

    // Where the display server has the window's own area on the screen,
    // when a window manager moved it without telling the program (weston's
    // Xwayland): the cursor on a widget is then worked out from this place,
    // never from Qt's. Unset, the two agree.
    std::optional<QPoint> windowOnServer;
    // The pointer is over none of the program's windows, on a desktop that
    // tells nothing more (Wayland): no position at all.
    bool pointerNowhere = false;
    std::optional<QPointF> cursorPosOn(const QWidget& widget) override
    {
        if (pointerNowhere)
            return std::nullopt;
        if (beforeCursor)
            beforeCursor();
        if (!windowOnServer)
            return QPointF(widget.mapFromGlobal(cursor));
        const QPoint inWindow = cursor - *windowOnServer;
        return QPointF(inWindow - widget.mapTo(widget.window(), QPoint(0, 0)));
    }

    bool leftButtonHeld() override { return leftButton; }

    // The brush's clock: the test gives the ticks (ticks->tick()).
    ManualTicks* ticks = nullptr;
    TickSource* newTickSource(QObject* owner) override
    {
        ticks = new ManualTicks(owner);
        return ticks;
    }

    // A desktop that tells when the pointer changes, if the test says so
    // before the window is made; the test then tells through
    // movePointer() and setLeftButton().
    bool pointerEvents = false;
    std::function<void()> pointerChanged;
    bool watchPointer(std::function<void()> changed) override
    {
        pointerChanged = nullptr;
        if (!pointerEvents || !changed)
            return false;
        pointerChanged = std::move(changed);
        return true;
    }
    // Moves tell only while followed, as the X server's do.
    bool followingMoves = true;
    void followPointerMoves(bool follow) override { followingMoves = follow; }
    void movePointer(QPoint to)
    {
        cursor = to;
        if (pointerChanged && followingMoves)
            pointerChanged();
    }
    void setLeftButton(bool held)
    {
        leftButton = held;
        if (pointerChanged)
            pointerChanged();
    }

    int displayBits = 32;
    int displayBitsReads = 0;
    int displayBitsPerPixel() override
    {
        ++displayBitsReads;
        return displayBits;
    }

    // The session the program runs in, if the test gives one before the
    // window is made.
    std::shared_ptr<FakeSessionManager> session;
    SessionManager* sessionManager() override { return session.get(); }

    void reset() { *this = FakeDesktop(); }
};
