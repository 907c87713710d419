#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

// What a printer's queue gives a job that asks for nothing else: its page
// size (invalid when the queue names none) and its orientation.
struct PrinterDefaults {
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The system's printers, as the printer object finds and sets them up.
class Printers {
public:
    virtual ~Printers() = default;

    // The system's default printer with its default settings, in high
    // resolution; null when the system names no default printer or the one
    // it names is not installed.
    virtual std::unique_ptr<QPrinter> defaultPrinter() = 0;

    // The page size and orientation the named printer's queue starts its
    // jobs with, which Qt does not give a new printer.
    virtual PrinterDefaults printerDefaults(const QString& name) = 0;

    // Whether the system has a printer of that name now: a printer chosen
    // earlier may have been removed since.
    virtual bool printerInstalled(const QString& name) = 0;

    // The print setup dialog on the given printer, as a dialog of owner as
    // a message box is: the printer, its properties, paper size and
    // orientation, no page range. True when the user confirms; the choice is
    // then in the printer. A cancel changes nothing.
    virtual bool executePrinterSetup(QPrinter& printer, QWidget* owner) = 0;
};
