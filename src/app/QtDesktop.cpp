#include "app/QtDesktop.h"

#include "app/MessageBox.h"
#include "app/X11Screen.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QScreen>
#include <QStringList>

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

} // namespace

int QtDesktop::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    ::MessageBox box(QString::fromStdString(text), QString::fromStdString(caption), flags);
    return box.execute();
}

bool QtDesktop::Execute(FileDialog& dialog)
{
    const bool saving = dialog.kind == FileDialog::Kind::Save;
    QFileDialog box;
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile);
    box.setDefaultSuffix(QString::fromStdString(dialog.DefaultExt));
    const QStringList filters = nameFilters(dialog.Filter);
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    if (!dialog.FileName.empty())
        box.selectFile(QString::fromStdString(dialog.FileName));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = box.selectedFiles().constFirst().toStdString();
    dialog.FilterIndex = int(filters.indexOf(box.selectedNameFilter())) + 1;
    return true;
}

int QtDesktop::ShowModal(QDialog& dialog)
{
    return dialog.exec();
}

bool QtDesktop::executePrinterSetup(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    // A setup dialog: the whole paper always goes on one page, and the
    // output goes to a printer, not a file.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}

QPoint QtDesktop::CursorPos()
{
    return QCursor::pos();
}

bool QtDesktop::LeftButtonHeld()
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

// On X the root window's pixel width; elsewhere the primary screen's depth
// as Qt reports it.
int QtDesktop::DisplayBitsPerPixel()
{
    if (const int bits = x11screen::rootBitsPerPixel())
        return bits;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}
