#include "print/TPrinter.h"

#include "app/Application.h"
#include "print/CupsQueue.h"
#include "print/Printers.h"
#include "print/PrintPage.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <QObject>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <QTransform>

namespace {

// The sheet upright with the printer's own margins, those of the sheet's
// printable area (the PPD's imageable area), whatever margins the setup
// dialog may have been given. Qt keeps these as the minimum margins, in
// the sheet's portrait terms in either orientation.
QPageLayout sheetLayout(const QPrinter& printer)
{
    QPageLayout sheet = printer.pageLayout();
    sheet.setOrientation(QPageLayout::Portrait);
    sheet.setMode(QPageLayout::StandardMode);
    sheet.setMargins(sheet.minimumMargins());
    return sheet;
}

// Asks for the sheet upright in the job's options: the page is already
// turned onto it, and a queue whose default orientation is landscape would
// turn the whole sheet once more. Qt's CUPS engine passes these name and
// value pairs on to the job (its PPK_CupsOptions key); other engines ignore
// the key.
void askForUprightSheet(QPrinter& printer)
{
    constexpr auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00); // Qt's PPK_CupsOptions
    const QString name = QStringLiteral("orientation-requested");
    const QString portrait = QStringLiteral("3"); // IPP's portrait
    QStringList options = printer.printEngine()->property(CupsOptionsKey).toStringList();
    bool found = false;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == name) {
            options[i + 1] = portrait;
            found = true;
        }
    }
    if (!found)
        options << name << portrait;
    printer.printEngine()->setProperty(CupsOptionsKey, options);
}

// Gives the printer back the layout it had, on every way out.
class LayoutGuard {
public:
    explicit LayoutGuard(QPrinter& printer) : m_printer(printer), m_layout(printer.pageLayout()) {}
    ~LayoutGuard() { m_printer.setPageLayout(m_layout); }
    LayoutGuard(const LayoutGuard&) = delete;
    LayoutGuard& operator=(const LayoutGuard&) = delete;

private:
    QPrinter& m_printer;
    QPageLayout m_layout;
};

// Takes a page of the given size onto a device of the given size: upright,
// or turned a quarter counter-clockwise, so that the page's top edge runs up
// the sheet's left edge. The sizes agree (turned over in landscape); the
// scale only keeps the edges on the device's should they not.
QTransform pageOntoSheet(QSize page, QSize sheet, bool turned)
{
    if (!turned)
        return QTransform::fromScale(qreal(sheet.width()) / page.width(), qreal(sheet.height()) / page.height());
    // (x, y) of the page goes to (y, sheet height - x) of the sheet.
    return QTransform(0, -qreal(sheet.height()) / page.width(), qreal(sheet.width()) / page.height(), 0, 0,
                      sheet.height());
}

// A queue that goes through CUPS (not a file the printer writes itself).
bool printsThroughCups(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat;
}

[[noreturn]] void throwRefusal(const QueueRefusal& refusal)
{
    throw EOSError(refusal.status, msg::osError(refusal.status, refusal.reason));
}

// Before anything is drawn: a scheduler that cannot be reached says so in
// its own words now, rather than after the document was made for nothing.
void checkQueueAnswers(const QPrinter& printer)
{
    if (!printsThroughCups(printer))
        return;
    if (const std::optional<QueueRefusal> refusal = askQueue(printer.printerName()))
        throwRefusal(*refusal);
}

// After the document ended: Qt's printer tells nothing of a job the queue
// refused (rejecting jobs, the scheduler gone, the spool full), so CUPS's
// answer to the hand-over is asked; then Qt's own end and state.
void checkHandedOver(const QPrinter& printer, bool ended)
{
    if (printsThroughCups(printer)) {
        if (const std::optional<QueueRefusal> refusal = lastRefusal())
            throwRefusal(*refusal);
    }
    if (!ended || printer.printerState() == QPrinter::Error)
        throw EOSError(0, msg::OSCallFailed);
}

} // namespace

TPrinter::TPrinter(Printers& printers) : m_printers(printers) {}

TPrinter::~TPrinter()
{
    // A document still open when the program ends is half drawn; it is
    // dropped rather than printed.
    dropDocument();
}

void TPrinter::TakeDefaultPrinter()
{
    if (m_qtPrinter)
        return;
    std::unique_ptr<QPrinter> printer = m_printers.defaultPrinter();
    if (!printer)
        throw EPrinter(msg::NoDefaultPrinter);
    // The document name the spooler shows stays empty.
    printer->setDocName(QString());
    // Qt starts a new printer on its own page size in portrait, whatever the
    // queue says; the setup dialog and the page start from the queue's own.
    const PrinterDefaults defaults = m_printers.printerDefaults(printer->printerName());
    if (defaults.pageSize.isValid())
        printer->setPageSize(defaults.pageSize);
    printer->setPageOrientation(defaults.orientation);
    m_qtPrinter = std::move(printer);
}

bool TPrinter::ExecuteSetup(const std::function<bool(QPrinter&)>& showDialog)
{
    TakeDefaultPrinter();
    if (!showDialog(*m_qtPrinter))
        return false;
    if (Printing())
        throw EPrinter(msg::Printing);
    return true;
}

void TPrinter::BeginDoc()
{
    if (Printing())
        throw EPrinter(msg::Printing);
    if (!m_qtPrinter)
        throw EPrinter(msg::InvalidPrinter);
    // QPrinter judges its printer only when the printer is chosen; ask the
    // system again, since a queue (or its scheduler) can go away while the
    // dialog is up.
    checkQueueAnswers(*m_qtPrinter);
    if (!m_qtPrinter->isValid() || !m_printers.printerInstalled(m_qtPrinter->printerName()))
        throw EPrinter(msg::InvalidPrinter);

    // The sheet's printable area in printer pixels, turned over for a
    // landscape page.
    const QPageLayout sheet = sheetLayout(*m_qtPrinter);
    const bool turned = m_qtPrinter->pageLayout().orientation() == QPageLayout::Landscape;
    QSize area = sheet.paintRectPixels(m_qtPrinter->resolution()).size();
    if (turned)
        area.transpose();
    const TRect pageRect{0, 0, area.width(), area.height()};
    if (pageRect.isEmpty())
        throw EPrinter(msg::InvalidPrinter);

    auto page = std::make_unique<PrintPage>(QSize(pageRect.width(), pageRect.height()), m_qtPrinter->logicalDpiX(),
                                            m_qtPrinter->logicalDpiY());
    auto canvas = std::make_unique<QPainter>();
    if (!canvas->begin(page.get()))
        throw EInvalidOperation(msg::NoCanvas);
    m_pageRect = pageRect;
    m_sheet = sheet;
    m_turned = turned;
    m_page = std::move(page);
    m_canvas = std::move(canvas);
}

void TPrinter::EndDoc()
{
    if (!Printing())
        return;
    m_canvas->end();
    const std::unique_ptr<PrintPage> page = std::move(m_page);
    const QSize pageSize(m_pageRect.width(), m_pageRect.height());
    const QPageLayout sheet = m_sheet;
    const bool turned = m_turned;
    dropDocument();
    if (!page->printable())
        throw EInvalidOperation(msg::NoCanvas);

    // The page goes out upright on the sheet; the printer keeps the choice
    // made in the setup dialog for the next one.
    const LayoutGuard keepChoice(*m_qtPrinter);
    if (!m_qtPrinter->setPageLayout(sheet))
        throw EPrinter(msg::InvalidPrinter);
    askForUprightSheet(*m_qtPrinter);
    // Asked once more right before the document is made: the answer is also
    // the last one CUPS gave this thread until the hand-over gives its own.
    checkQueueAnswers(*m_qtPrinter);
    QPainter out;
    if (!out.begin(m_qtPrinter.get()))
        throw EPrinter(msg::InvalidPrinter);
    page->playBack(out, pageOntoSheet(pageSize, QSize(m_qtPrinter->width(), m_qtPrinter->height()), turned));
    const bool ended = out.end();
    checkHandedOver(*m_qtPrinter, ended);
}

void TPrinter::Abort()
{
    dropDocument();
}

QPainter& TPrinter::Canvas()
{
    if (!Printing())
        throw EPrinter(msg::InvalidPrinter);
    return *m_canvas;
}

void TPrinter::dropDocument()
{
    if (m_canvas && m_canvas->isActive())
        m_canvas->end();
    m_canvas.reset();
    m_page.reset();
    m_pageRect = TRect{};
    m_sheet = QPageLayout();
    m_turned = false;
}

namespace {

TPrinter* thePrinter = nullptr;

void destroyPrinter()
{
    delete thePrinter;
    thePrinter = nullptr;
}

} // namespace

TPrinter& Printer()
{
    if (!thePrinter) {
        thePrinter = new TPrinter(Application->printers());
        // The printer goes with the application object, before its desktop
        // and while Qt's print support is still there.
        QObject::connect(Application, &QObject::destroyed, destroyPrinter);
    }
    return *thePrinter;
}
