#pragma once

#include "app/Desktop.h"
#include "pointer/QtPointer.h"
#include "session/SessionManager.h"

#include <memory>

// The desktop as Qt shows it: real message boxes, Qt's own file dialog, the
// printers Qt finds on the system, the real mouse, the system clock's timer
// and the session manager the program registered with.
class QtDesktop : public Desktop {
public:
    // session: the session manager the program has registered with, if any.
    explicit QtDesktop(std::unique_ptr<SessionManager> session = nullptr);
    ~QtDesktop() override;

    BoxAnswer showMessage(const std::string& text, const std::string& caption, BoxButtons buttons, BoxIcon icon,
                          QWidget* owner) override;
    int showModal(QDialog& dialog, QWidget* owner) override;
    bool execute(FileDialog& dialog, QWidget* owner) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
    PrinterDefaults printerDefaults(const QString& name) override;
    bool printerInstalled(const QString& name) override;
    bool executePrinterSetup(QPrinter& printer, QWidget* owner) override;
    std::optional<QPointF> cursorPosOn(const QWidget& widget) override;
    bool leftButtonHeld() override;
    bool watchPointer(std::function<void()> changed) override;
    void followPointerMoves(bool follow) override;
    TickSource* newTickSource(QObject* owner) override;
    int displayBitsPerPixel() override;
    SessionManager* sessionManager() override { return m_session.get(); }

private:
    std::unique_ptr<SessionManager> m_session;
    QtPointer m_pointer;
};
