#include "app/QtDesktop.h"

#include "app/MessageDialog.h"
#include "app/PlatformChoice.h"
#include "brush/Timer.h"
#include "files/FileDialogName.h"
#include "print/QueueDefaults.h"
#include "wayland/WaylandModal.h"
#include "x11/X11Screen.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStringList>
#include <QWindow>

namespace {

// "desc|pattern|desc|pattern" as Qt's name filters; a description that does
// not end in its pattern gets it appended, since Qt reads the pattern there.
QStringList nameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = parts[i + 1];
        const QString suffix = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.endsWith(suffix) ? description : description + QLatin1Char(' ') + suffix);
    }
    return filters;
}

// For the window manager the dialog belongs to the owner's window: it is
// transient for it, so it stays above it and is minimised and restored
// with it. Without an owner it is a window of its own.
//
// The relation is set on the native window just before it is mapped, once
// the dialog has placed itself: set any earlier, it would make Qt centre a
// box over the owner instead of on the screen, and making the native window
// before the first showing would change how Qt places a dialog that moves
// itself. The dialog's Show comes once its native window exists, the native
// window's own Show just before it is mapped: before Qt makes the X window
// visible, and on Wayland before it makes the window's shell surface, which
// names its parent when it is made. Either way the compositor knows the
// parent from the dialog's first frame.
//
// xdg-shell has no modal dialogs: a compositor keeps a child above its
// parent but gives the parent the keyboard when it is clicked, and the
// question would wait while its keys went to the blocked window. Where the
// compositor speaks GTK's protocol (mutter), a modal dialog with an owner is
// marked modal on its first exposure, before its first frame: mutter then
// centres it over the owner and passes the owner's keyboard on to it. Else
// the dialog asks for the activation back whenever its owner gets it (the
// compositor may refuse).
class OwnerOnShow : public QObject {
public:
    OwnerOnShow(QWidget& dialog, QWidget* owner) : m_dialog(dialog), m_owner(owner)
    {
        dialog.installEventFilter(this);
        if (m_owner && onWayland())
            m_owner->window()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_owner && watched == m_owner->window() && watched != &m_dialog) {
            if (event->type() == QEvent::WindowActivate && m_dialog.isVisible() && m_dialog.isModal())
                QMetaObject::invokeMethod(
                    this, [this] { m_dialog.activateWindow(); }, Qt::QueuedConnection);
            return false;
        }
        QWindow* window = m_dialog.windowHandle();
        if (event->type() == QEvent::Expose && watched == window && m_owner && m_dialog.isModal())
            waylandmodal::markModal(*window);
        if (event->type() != QEvent::Show)
            return false;
        if (watched == &m_dialog && window)
            window->installEventFilter(this);
        else if (watched == window)
            window->setTransientParent(m_owner ? m_owner->window()->windowHandle() : nullptr);
        return false;
    }

private:
    QWidget& m_dialog;
    QWidget* m_owner;
};

} // namespace

QtDesktop::QtDesktop(std::unique_ptr<SessionManager> session) : m_session(std::move(session)) {}
QtDesktop::~QtDesktop() = default;

// The owner is no parent of the box: the box keeps its place in the middle
// of the screen rather than over the paper, where a press on its button
// would be a press on the paper for the brush.
BoxAnswer QtDesktop::showMessage(const std::string& text, const std::string& caption, BoxButtons buttons, BoxIcon icon,
                                 QWidget* owner)
{
    MessageDialog box(QString::fromStdString(text), QString::fromStdString(caption), buttons, icon);
    OwnerOnShow ownership(box, owner);
    return box.execute();
}

bool QtDesktop::execute(FileDialog& dialog, QWidget* owner)
{
    const bool saving = dialog.kind == FileDialog::Kind::Save;
    QFileDialog box;
    OwnerOnShow ownership(box, owner);
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile);
    // No default suffix: Qt would add it whatever the chosen entry;
    // confirmedFileName completes the name below.
    const QStringList filters = nameFilters(dialog.Filter);
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.FileName.empty())
        box.selectFile(QString::fromStdString(dialog.FileName));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FilterIndex = int(filters.indexOf(box.selectedNameFilter())) + 1;
    dialog.FileName = confirmedFileName(box.selectedFiles().constFirst().toStdString(),
                                        filterPattern(dialog.Filter, dialog.FilterIndex), dialog.DefaultExt);
    return true;
}

int QtDesktop::showModal(QDialog& dialog, QWidget* owner)
{
    OwnerOnShow ownership(dialog, owner);
    return dialog.exec();
}

std::unique_ptr<QPrinter> QtDesktop::defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// The page size as Qt reads it from the queue; the orientation from CUPS.
PrinterDefaults QtDesktop::printerDefaults(const QString& name)
{
    PrinterDefaults defaults;
    defaults.pageSize = QPrinterInfo::printerInfo(name).defaultPageSize();
    defaults.orientation = queueDefaultOrientation(name);
    return defaults;
}

bool QtDesktop::printerInstalled(const QString& name)
{
    return !QPrinterInfo::printerInfo(name).isNull();
}

TickSource* QtDesktop::newTickSource(QObject* owner)
{
    return new Timer(owner);
}

std::optional<QPointF> QtDesktop::cursorPosOn(const QWidget& widget)
{
    return m_pointer.cursorPosOn(widget);
}

bool QtDesktop::leftButtonHeld()
{
    return m_pointer.leftButtonHeld();
}

bool QtDesktop::watchPointer(std::function<void()> changed)
{
    return m_pointer.watchPointer(std::move(changed));
}

void QtDesktop::followPointerMoves(bool follow)
{
    m_pointer.followPointerMoves(follow);
}

bool QtDesktop::executePrinterSetup(QPrinter& printer, QWidget* owner)
{
    QPrintDialog dialog(&printer);
    OwnerOnShow ownership(dialog, owner);
    // A setup dialog: the whole paper always goes on one page, and the
    // output goes to a printer, not a file.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}

// On X the root window's pixel width; elsewhere the primary screen's depth
// as Qt reports it.
int QtDesktop::displayBitsPerPixel()
{
    if (const int bits = x11screen::rootBitsPerPixel())
        return bits;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}
