#pragma once

#include "brush/Timer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDialog;
class QPrinter;
class QWidget;

// Message box flags and answers: the buttons in the low four bits, the icon
// in the next four; an answer names the button pressed.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
};
enum MessageBoxResult : int {
    IDOK = 1,
    IDYES = 6,
    IDNO = 7,
};

// A file dialog's settings and what the user last confirmed in it.
struct FileDialog {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string DefaultExt;
    std::string Filter;   // "description|pattern|description|pattern"
    int FilterIndex = 1;  // the chosen file-type entry, counted from 1
    std::string FileName; // the full path last confirmed
};

// What a printer's queue gives a job that asks for nothing else: its page
// size (invalid when the queue names none) and its orientation.
struct PrinterDefaults {
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Everything the program asks of a person or of the system while it runs.
// The Qt implementation is the one the program ships; tests answer through
// their own.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Shows a modal message box; returns the button pressed, or 0 when the
    // box cannot be shown. A box with an owner is, for the window manager, a
    // dialog of that window: it stays above it, and goes away and comes
    // back with it. Without an owner (no window is shown yet) it stands
    // alone.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags, QWidget* owner) = 0;

    // Shows a file dialog; on confirmation updates FileName and FilterIndex
    // and returns true. A name confirmed without an extension gets the one
    // of the chosen file-type entry (see confirmedFileName). A cancel
    // changes nothing.
    virtual bool Execute(FileDialog& dialog) = 0;

    // Shows a dialog modally, as a dialog of owner as a message box is, and
    // returns its result.
    virtual int ShowModal(QDialog& dialog, QWidget* owner) = 0;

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

    // The print setup dialog on the given printer: the printer, its
    // properties, paper size and orientation, no page range. True when the
    // user confirms; the choice is then in the printer. A cancel changes
    // nothing.
    virtual bool executePrinterSetup(QPrinter& printer) = 0;

    // The mouse cursor's position relative to the widget's top-left corner,
    // in the widget's logical pixels (fractions where a logical pixel spans
    // several of the screen's); empty when the pointer is over none of the
    // program's windows and the desktop cannot tell where it is (Wayland).
    // Where a window manager may move a window without telling the program,
    // the display server is asked where the window is.
    virtual std::optional<QPointF> CursorPosOn(const QWidget& widget) = 0;

    // Whether the left button is held, as far as the event queue has told.
    virtual bool LeftButtonHeld() = 0;

    // A new brush timer, a child of owner: the system clock's (Timer) unless
    // the desktop drives the ticks itself.
    virtual TickSource* newTickSource(QObject* owner) { return new Timer(owner); }

    // From now on calls changed, on the event loop, whenever the pointer
    // may have moved or a mouse button may have changed, anywhere on the
    // screen, instead of any function given before; an empty function ends
    // the watch. True when the desktop can tell; without that the brush's
    // timer never rests. Where the program learns only of its own windows'
    // events (Wayland), those are what it watches.
    virtual bool watchPointer([[maybe_unused]] std::function<void()> changed) { return false; }

    // Whether the watch follows the pointer's moves (the default) or only
    // its buttons and the program's own windows; not following, the next
    // position is asked afresh.
    virtual void followPointerMoves([[maybe_unused]] bool follow) {}

    // How many bits one pixel of the display takes: 32 on the usual
    // desktop, 16 on a 15- or 16-bit one, 8 on a 256-colour one; 0 when the
    // platform has no display depth.
    virtual int DisplayBitsPerPixel() = 0;
};
