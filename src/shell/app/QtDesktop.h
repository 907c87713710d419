#pragma once

#include "app/Desktop.h"
#include "pointer/QtPointer.h"

// The desktop as Qt shows it: real message boxes, Qt's own file dialog, the
// printers Qt finds on the system, the real mouse and the system clock's
// timer.
class QtDesktop : public Desktop {
public:
    QtDesktop();
    ~QtDesktop() override;

    BoxAnswer showMessage(const std::string& text, const std::string& caption, BoxButtons buttons, BoxIcon icon,
                          QWidget* owner) override;
    int showModal(QDialog& dialog, QWidget* owner) override;
    bool execute(FileDialog& dialog) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
    PrinterDefaults printerDefaults(const QString& name) override;
    bool printerInstalled(const QString& name) override;
    bool executePrinterSetup(QPrinter& printer) override;
    std::optional<QPointF> cursorPosOn(const QWidget& widget) override;
    bool leftButtonHeld() override;
    bool watchPointer(std::function<void()> changed) override;
    void followPointerMoves(bool follow) override;
    TickSource* newTickSource(QObject* owner) override;
    int displayBitsPerPixel() override;

private:
    QtPointer m_pointer;
};
