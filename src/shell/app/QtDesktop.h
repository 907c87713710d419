#pragma once

#include "app/Desktop.h"
#include "session/SessionManager.h"

#include <memory>

class OwnPointerWatch;
class X11PointerWatch;

// The desktop as Qt shows it: real message boxes, Qt's own file dialog, the
// printers Qt finds on the system and the real mouse.
class QtDesktop : public Desktop {
public:
    // session: the session manager the program has registered with, if any.
    explicit QtDesktop(std::unique_ptr<SessionManager> session = nullptr);
    ~QtDesktop() override;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, QWidget* owner) override;
    bool Execute(FileDialog& dialog) override;
    int ShowModal(QDialog& dialog, QWidget* owner) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
    PrinterDefaults printerDefaults(const QString& name) override;
    bool printerInstalled(const QString& name) override;
    bool executePrinterSetup(QPrinter& printer) override;
    std::optional<QPointF> CursorPosOn(const QWidget& widget) override;
    bool LeftButtonHeld() override;
    int DisplayBitsPerPixel() override;
    SessionManager* sessionManager() override { return m_session.get(); }

    // Once watched, the cursor's position on a widget is asked of the X
    // server only after an event said the pointer or a window moved.
    // Where the X server is not there to ask (Wayland), the program's own
    // windows' pointer events are watched, and the cursor is off them after
    // it left them.
    bool watchPointer(std::function<void()> changed) override;
    void followPointerMoves(bool follow) override;

private:
    std::unique_ptr<SessionManager> m_session;
    std::unique_ptr<X11PointerWatch> m_pointer;
    std::unique_ptr<OwnPointerWatch> m_ownPointer;
    const QWidget* m_cursorWidget = nullptr; // the widget m_cursorOn is relative to
    QPointF m_cursorOn;
};
