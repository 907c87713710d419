#pragma once

#include "app/Desktop.h"

#include <memory>

class X11PointerWatch;

// The desktop as Qt shows it: real message boxes, Qt's own file dialog, the
// printers Qt finds on the system and the real mouse.
class QtDesktop : public Desktop {
public:
    QtDesktop();
    ~QtDesktop() override;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, QWidget* owner) override;
    bool Execute(FileDialog& dialog) override;
    int ShowModal(QDialog& dialog, QWidget* owner) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
    PrinterDefaults printerDefaults(const QString& name) override;
    bool printerInstalled(const QString& name) override;
    bool executePrinterSetup(QPrinter& printer) override;
    QPoint CursorPos() override;
    bool LeftButtonHeld() override;
    int DisplayBitsPerPixel() override;

    // ---- The pointer from the X server's events ----
    // Once watched, the cursor's position is asked of the X server only
    // after an event said the pointer moved.
    bool watchPointer(std::function<void()> changed) override;
    void followPointerMoves(bool follow) override;

private:
    std::unique_ptr<X11PointerWatch> m_pointer;
    QPoint m_cursor;
};
