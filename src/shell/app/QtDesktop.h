#pragma once

#include "app/Desktop.h"

// The desktop as Qt shows it: real message boxes, Qt's own file dialog, the
// printers Qt finds on the system and the real mouse.
class QtDesktop : public Desktop {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, QWidget* owner) override;
    bool Execute(FileDialog& dialog) override;
    int ShowModal(QDialog& dialog, QWidget* owner) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
    bool printerInstalled(const QString& name) override;
    bool executePrinterSetup(QPrinter& printer) override;
    QPoint CursorPos() override;
    bool LeftButtonHeld() override;
    int DisplayBitsPerPixel() override;
};
