#include "print/TPrinter.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "print/PrintPage.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    // A document still open when the program ends is half drawn; it is
    // dropped rather than printed.
    dropDocument();
}

void TPrinter::TakeDefaultPrinter()
{
    if (m_printer)
        return;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw EPrinter(msg::NoDefaultPrinter);
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // The document name the spooler shows stays empty.
    printer->setDocName(QString());
    m_printer = std::move(printer);
}

bool TPrinter::ExecuteSetup(const std::function<bool(QPrinter&)>& showDialog)
{
    TakeDefaultPrinter();
    if (!showDialog(*m_printer))
        return false;
    if (Printing())
        throw EPrinter(msg::Printing);
    return true;
}

void TPrinter::BeginDoc()
{
    if (Printing())
        throw EPrinter(msg::Printing);
    // QPrinter judges its printer only when the printer is chosen; ask the
    // system again, since a queue can go away while the dialog is up.
    if (!m_printer || !m_printer->isValid()
        || QPrinterInfo::printerInfo(m_printer->printerName()).isNull())
        throw EPrinter(msg::InvalidPrinter);

    // In the default (not full-page) mode the printer's device is the
    // printable area: its origin is that area's top-left corner and its
    // width and height are the area's extent in printer pixels.
    const TRect pageRect{0, 0, m_printer->width(), m_printer->height()};
    if (pageRect.isEmpty())
        throw EPrinter(msg::InvalidPrinter);

    auto page = std::make_unique<PrintPage>(QSize(pageRect.width(), pageRect.height()), m_printer->logicalDpiX(),
                                            m_printer->logicalDpiY());
    auto canvas = std::make_unique<QPainter>();
    if (!canvas->begin(page.get()))
        throw EInvalidOperation(msg::NoCanvas);
    m_pageRect = pageRect;
    m_page = std::move(page);
    m_canvas = std::move(canvas);
}

void TPrinter::EndDoc()
{
    if (!Printing())
        return;
    m_canvas->end();
    const std::unique_ptr<PrintPage> page = std::move(m_page);
    dropDocument();
    if (!page->printable())
        throw EInvalidOperation(msg::NoCanvas);

    QPainter out;
    if (!out.begin(m_printer.get()))
        throw EPrinter(msg::InvalidPrinter);
    page->playBack(out);
    out.end();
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
        thePrinter = new TPrinter;
        // Qt's print support must still be there when the printer goes.
        qAddPostRoutine(destroyPrinter);
    }
    return *thePrinter;
}
