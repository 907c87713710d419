// Printing: the Print command and the printer through a private CUPS
// scheduler with a PDF queue (cups.py starts it around this test and hands it
// over in CUPS_SERVER and ZUNPAKO_CUPS_DIR). The drawing on raster targets is
// PrintDrawingTest's.

#include "TestPapers.h"

#include "app/Application.h"
#include "app/Desktop.h"
#include "app/QtDesktop.h"
#include "brush/Timer.h"
#include "paper/Bitmap.h"
#include "print/StretchDraw.h"
#include "print/TPrinter.h"
#include "program/Exception.h"
#include "program/Messages.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Answers every question of the program; the print setup dialog through a
// function the test sets. The printers are the scheduler's, found as the
// program finds them.
class PrintDesktop : public Desktop {
public:
    BoxAnswer showMessage(const std::string& text, const std::string&, BoxButtons, BoxIcon, QWidget*) override
    {
        messages.push_back(QString::fromStdString(text));
        return BoxAnswer::Ok;
    }
    bool execute(FileDialog&, QWidget*) override { return false; }
    int showModal(QDialog&, QWidget*) override { return 0; }
    std::optional<QPointF> cursorPosOn(const QWidget&) override { return std::nullopt; }
    bool leftButtonHeld() override { return false; }
    bool watchPointer(std::function<void()>) override { return false; }
    void followPointerMoves(bool) override {}
    TickSource* newTickSource(QObject* owner) override { return new Timer(owner); }
    int displayBitsPerPixel() override { return 32; }
    SessionManager* sessionManager() override { return nullptr; }
    bool executePrinterSetup(QPrinter& printer, QWidget*) override
    {
        ++setupCalls;
        return onSetup(printer);
    }
    std::unique_ptr<QPrinter> defaultPrinter() override { return QtDesktop().defaultPrinter(); }
    bool printerInstalled(const QString& name) override { return QtDesktop().printerInstalled(name); }
    PrinterDefaults printerDefaults(const QString& name) override { return QtDesktop().printerDefaults(name); }

    QStringList messages;
    int setupCalls = 0;
    std::function<bool(QPrinter&)> onSetup = [](QPrinter&) { return true; };
};

// A distinct colour in each corner, a one-pixel border and a grey inside; no
// pixel is white, so the picture's extent on a white page is easy to find.
const TColor InsideColor = rgb(200, 200, 200);
const TColor BorderColor = rgb(0, 0, 160);
const TColor TopLeftColor = rgb(0, 0, 0);
const TColor TopRightColor = rgb(255, 255, 0);
const TColor BottomLeftColor = rgb(0, 200, 200);
const TColor BottomRightColor = rgb(255, 128, 0);

Bitmap cornerPaper(int width, int height, int bitsPerPixel)
{
    const std::vector<TColor> colors = {InsideColor,   BorderColor,     TopLeftColor,
                                        TopRightColor, BottomLeftColor, BottomRightColor};
    return makePaper(width, height, bitsPerPixel, colors, [&](int x, int y) {
        const bool left = x == 0, right = x == width - 1, top = y == 0, bottom = y == height - 1;
        if (top && left)
            return TopLeftColor;
        if (top && right)
            return TopRightColor;
        if (bottom && left)
            return BottomLeftColor;
        if (bottom && right)
            return BottomRightColor;
        return left || right || top || bottom ? BorderColor : InsideColor;
    });
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString cupsDir()
{
    return qEnvironmentVariable("ZUNPAKO_CUPS_DIR");
}
QString jobFile()
{
    return cupsDir() + QStringLiteral("/out/job.pdf");
}

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void setQueue(bool present)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral(ZUNPAKO_CUPS_PY),
                                              present ? QStringLiteral("add-queue") : QStringLiteral("remove-queue")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

// The scheduler's default destination, empty when it has none.
QString defaultQueue()
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the answer in English
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    process.waitForFinished(60000);
    const QString answer = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    const QString head = QStringLiteral("system default destination: ");
    return answer.startsWith(head) ? answer.mid(head.size()) : QString();
}

// Gives the queue back, as the default printer, however the test that took
// it away ends (a failed check returns from the test function at once), so
// that the later tests still have their printer.
class QueueBack {
public:
    QueueBack() = default;
    ~QueueBack()
    {
        if (defaultQueue() != QLatin1String("zpdf"))
            setQueue(true);
    }
    QueueBack(const QueueBack&) = delete;
    QueueBack& operator=(const QueueBack&) = delete;
};

// Sets the zpdf queue's default page size and orientation (lpadmin), as
// cups.py sets its page size, and gives it back A4 in portrait however the
// test ends.
class QueueDefaultsBack {
public:
    QueueDefaultsBack() = default;
    ~QueueDefaultsBack() { set(QStringLiteral("A4"), 3); }
    QueueDefaultsBack(const QueueDefaultsBack&) = delete;
    QueueDefaultsBack& operator=(const QueueDefaultsBack&) = delete;

    // orientation: IPP's orientation-requested, 3 portrait, 4 landscape.
    static void set(const QString& pageSize, int orientation)
    {
        QProcess process;
        process.start(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), QStringLiteral("zpdf"), QStringLiteral("-o"),
                       QStringLiteral("PageSize=") + pageSize, QStringLiteral("-o"),
                       QStringLiteral("media-default=") + pageSize.toLower(), QStringLiteral("-o"),
                       QStringLiteral("orientation-requested-default=%1").arg(orientation)});
        process.waitForFinished(60000);
    }
};

// Every job the scheduler has taken, finished or not.
int jobsTaken()
{
    return int(run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
}

// The page log's lines for finished jobs: "... [date] total PAGES billing host NAME media sides".
QStringList finishedJobs()
{
    QFile log(cupsDir() + QStringLiteral("/log/page_log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("] total ")))
            lines << line;
    return lines;
}

bool waitForFinishedJobs(int count)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (finishedJobs().size() >= count && QFile::exists(jobFile()))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// The document name of a page-log line: the field before media and sides.
QString jobName(const QString& line)
{
    const QStringList fields = line.mid(line.indexOf(QStringLiteral("] total ")) + 8).split(QLatin1Char(' '));
    return fields.mid(3, fields.size() - 5).join(QLatin1Char(' '));
}

struct PrintedJob {
    int pages = 0;
    QStringList images; // pdfimages -list rows
    QImage raster;      // the page at RasterDpi
};

// Each paper pixel of the test papers becomes a block of at least ten
// raster pixels, so the rasteriser enlarges without smoothing.
constexpr int RasterDpi = 36;

PrintedJob readJob(const QTemporaryDir& scratch)
{
    const QString pdf = scratch.filePath(QStringLiteral("job.pdf"));
    QFile::remove(pdf);
    QFile::copy(jobFile(), pdf);
    QFile::remove(jobFile());
    PrintedJob job;
    for (const QString& line : run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            job.pages = line.mid(6).trimmed().toInt();
    job.images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                     .mid(2);
    const QString base = scratch.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(RasterDpi), QStringLiteral("-singlefile"), pdf, base});
    job.raster = QImage(base + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
    return job;
}

// The PDF at dpi in shades of grey. A sheet at printer resolution is more
// than Qt reads by default, so the limit is raised for it.
QImage rasteriseGrey(const QTemporaryDir& scratch, const QString& pdf, int dpi)
{
    const QString base = scratch.filePath(QStringLiteral("fine"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-singlefile"), pdf, base});
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    QImage image = QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    QImageReader::setAllocationLimit(limit);
    return image;
}

// A queue's description as the scheduler keeps it, in <ServerRoot>/ppd.
QString ppdOf(const QString& queue)
{
    QFile file(cupsDir() + QStringLiteral("/root/ppd/") + queue + QStringLiteral(".ppd"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The numbers of a PPD entry such as *ImageableArea A4/A4: "18 36 577 806"
// for the option key (A4 here), or of *Keyword: 600dpi without one.
QList<double> ppdNumbers(const QString& ppd, const QString& keyword, const QString& key = QString())
{
    const QString head = QLatin1Char('*') + keyword + (key.isEmpty() ? QString() : QLatin1Char(' ') + key);
    for (const QString& line : ppd.split(QLatin1Char('\n'))) {
        if (!line.startsWith(head) || line.size() <= head.size())
            continue;
        const QChar next = line.at(head.size());
        if (next != QLatin1Char('/') && next != QLatin1Char(':'))
            continue;
        QString value = line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
        value.remove(QLatin1Char('"')).remove(QStringLiteral("dpi"));
        QList<double> numbers;
        for (const QString& field : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            numbers << field.toDouble();
        return numbers;
    }
    return {};
}

// A page size's printable area on the upright sheet, in points from the
// sheet's top-left corner, and the sheet's size: from the PPD's imageable
// area (left, bottom, right, top, from the bottom-left corner) and paper
// dimension.
struct SheetArea {
    QSizeF sheet;
    QRectF printable;
};

SheetArea sheetArea(const QString& ppd, const QString& pageSize)
{
    const QList<double> paper = ppdNumbers(ppd, QStringLiteral("PaperDimension"), pageSize);
    const QList<double> area = ppdNumbers(ppd, QStringLiteral("ImageableArea"), pageSize);
    if (paper.size() != 2 || area.size() != 4)
        return {};
    const double height = paper[1];
    return {QSizeF(paper[0], height), QRectF(QPointF(area[0], height - area[3]), QPointF(area[2], height - area[1]))};
}

// A second PDF queue made from the first one's description, with margins
// that differ on every side and with landscape pages turned clockwise by the
// spooler (*LandscapeOrientation: Minus90), the other way from the first
// queue: a page placed by margins turned one fixed way, or left to the
// spooler to turn, misses its printable area on one of the two queues.
// The queue goes again when the object does.
class UnevenQueue {
public:
    static constexpr const char* Name = "zpdf-uneven";

    explicit UnevenQueue(const QTemporaryDir& scratch)
    {
        QString ppd = ppdOf(QStringLiteral("zpdf"));
        const auto replace = [&](const QString& pattern, const QString& by) {
            const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
            m_complete = m_complete && expression.match(ppd).hasMatch();
            ppd.replace(expression, by);
        };
        m_complete = !ppd.isEmpty();
        // Left, bottom, right and top margins of 10, 20, 30 and 42 points on
        // A4 (595 x 842), of 24, 12, 16 and 6 points on Letter (612 x 792).
        replace(QStringLiteral("^\\*ImageableArea A4/A4: \"[^\"]*\""),
                QStringLiteral("*ImageableArea A4/A4: \"10 20 565 800\""));
        replace(QStringLiteral("^\\*ImageableArea Letter/Letter: \"[^\"]*\""),
                QStringLiteral("*ImageableArea Letter/Letter: \"24 12 596 786\""));
        replace(QStringLiteral("^\\*LandscapeOrientation: Plus90"), QStringLiteral("*LandscapeOrientation: Minus90"));
        const QString file = scratch.filePath(QStringLiteral("uneven.ppd"));
        QFile out(file);
        m_complete = m_complete && out.open(QIODevice::WriteOnly) && out.write(ppd.toUtf8()) == ppd.toUtf8().size();
        out.close();
        run(QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), QString::fromLatin1(Name), QStringLiteral("-E"), QStringLiteral("-v"),
             QStringLiteral("file://") + jobFile(), QStringLiteral("-P"), file});
    }
    ~UnevenQueue() { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QString::fromLatin1(Name)}); }
    UnevenQueue(const UnevenQueue&) = delete;
    UnevenQueue& operator=(const UnevenQueue&) = delete;

    // Whether every change was made to the description.
    bool complete() const { return m_complete; }

private:
    bool m_complete = false;
};

// What the next setup dialog starts from: the printer's settings as the
// dialog is shown them. The dialog is cancelled, so nothing changes.
struct SetupShown {
    QString printerName;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId pageSize = QPageSize::Custom;
};

SetupShown shownInSetup(TPrinter& printer)
{
    SetupShown shown;
    printer.ExecuteSetup([&](QPrinter& current) {
        shown = {current.printerName(), current.pageLayout().orientation(), current.pageLayout().pageSize().id()};
        return false;
    });
    return shown;
}

// Chooses an orientation in the setup dialog and confirms it.
void chooseInSetup(TPrinter& printer, QPageLayout::Orientation orientation)
{
    QVERIFY(printer.ExecuteSetup([&](QPrinter& current) {
        current.setPageOrientation(orientation);
        return true;
    }));
}

QRect nonWhiteBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixel(x, y), qRgb(255, 255, 255), 24))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The same, row by row, for a grey picture of a sheet at printer resolution.
QRect nonWhiteBoxGrey(const QImage& image)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (line[x] < 255 - 24) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Where the centre of paper pixel (x, y) lies on the page when the picture
// fills box, turned by a number of quarter turns clockwise.
QPoint sampleOf(const QRect& box, int x, int y, int width, int height, int turns)
{
    const double u = (x + 0.5) / width, v = (y + 0.5) / height;
    double px = u, py = v;
    switch (turns) {
    case 1:
        px = 1 - v;
        py = u;
        break;
    case 2:
        px = 1 - u;
        py = 1 - v;
        break;
    case 3:
        px = v;
        py = 1 - u;
        break;
    default:
        break;
    }
    return QPoint(box.left() + int(px * box.width()), box.top() + int(py * box.height()));
}

// The quarter turns under which every paper pixel shows in its colour at
// its place in box, or -1.
int turnsShowingPaper(const QImage& page, const QRect& box, const Bitmap& paper)
{
    for (int turns = 0; turns < 4; ++turns) {
        bool all = true;
        for (int y = 0; y < paper.height() && all; ++y)
            for (int x = 0; x < paper.width() && all; ++x)
                all = near(page.pixel(sampleOf(box, x, y, paper.width(), paper.height(), turns)),
                           qrgbOf(paper.pixel(x, y)), 6);
        if (all)
            return turns;
    }
    return -1;
}

// Pixels inside the box (its outermost ring left out, where the page's
// edge antialiasing may touch) whose colour is none of the paper's: a
// smoothed or blended enlargement makes many.
int foreignPixels(const QImage& page, const QRect& box, const Bitmap& paper)
{
    std::vector<QRgb> colors;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            colors.push_back(qrgbOf(paper.pixel(x, y)));
    int foreign = 0;
    const QRect inner = box.adjusted(1, 1, -1, -1);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb p = page.pixel(x, y);
            foreign += std::none_of(colors.begin(), colors.end(), [&](QRgb c) { return near(p, c, 6); });
        }
    return foreign;
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void noDefaultPrinterShowsTheMessageAndOpensNoDialog();
    void cancelPrintsNothing();
    void printsPortraitEdgeToEdge();
    void printsLandscapeAndKeepsTheChoice();
    void printsOnThePrintableAreaOfTheSheet_data();
    void printsOnThePrintableAreaOfTheSheet();
    void failedDrawingPrintsNothingAndTheNextPrintWorks();
    void vanishedPrinterIsNotValid();
    void theQueuesDefaultsStartThePrinter();
    void openDocumentRefusesSetupAndSecondDocument();
    void drawingThePageCannotCarryPrintsNothing_data();
    void drawingThePageCannotCarryPrintsNothing();

private:
    bool print();
    void waitForJobAndRead(int count, PrintedJob& job);
    bool printRefusedWith(const char* message);
    bool printWithoutMessage(PrintedJob& job);
    bool printOriented(const Bitmap& paper, QPageLayout::Orientation orientation, QPageLayout& layout, PrintedJob& job);
    void checkStretched(const PrintedJob& job, const Bitmap& paper, const QSizeF& printableInches, bool landscape);

    PrintDesktop m_desktop;
    std::unique_ptr<TApplication> m_application;
    QTemporaryDir m_scratch;
    int m_finished = 0;
};

void PrintTest::initTestCase()
{
    QVERIFY2(!cupsDir().isEmpty() && qEnvironmentVariableIsSet("CUPS_SERVER"),
             "run this test through tests/e2e/cups.py run -- PrintTest, which starts its scheduler");
    QVERIFY(m_scratch.isValid());
    m_application = std::make_unique<TApplication>(m_desktop);
    Application->CreateForm(frmMain);
    QVERIFY(frmMain);
}

void PrintTest::cleanupTestCase()
{
    m_application.reset();
}

// Every test starts from a setup dialog that accepts, no messages, no job
// file and the finished jobs counted afresh: a test that failed half-way
// leaves none of its own answers to the next one.
void PrintTest::init()
{
    m_desktop.onSetup = [](QPrinter&) { return true; };
    m_desktop.messages.clear();
    m_desktop.setupCalls = 0;
    QFile::remove(jobFile());
    m_finished = int(finishedJobs().size());
}

bool PrintTest::print()
{
    return Application->Dispatch([] { frmMain->btnPrintClick(); });
}

void PrintTest::waitForJobAndRead(int count, PrintedJob& job)
{
    QVERIFY2(waitForFinishedJobs(count), "the print job did not finish");
    job = readJob(m_scratch);
}

// The Print is refused with one message, which starts with the text given.
// False when it went otherwise.
bool PrintTest::printRefusedWith(const char* message)
{
    m_desktop.messages.clear();
    const bool printed = print();
    const bool refused =
        !printed && m_desktop.messages.size() == 1 && m_desktop.messages.front().startsWith(QString::fromUtf8(message));
    if (!refused)
        qWarning("Print %s, messages: %s", printed ? "went through" : "refused",
                 qPrintable(m_desktop.messages.join(QStringLiteral(" | "))));
    return refused;
}

// The Print goes through without a message, and its job is read. False
// when it went otherwise.
bool PrintTest::printWithoutMessage(PrintedJob& job)
{
    m_desktop.messages.clear();
    if (!print() || !m_desktop.messages.isEmpty()) {
        qWarning("Print refused or with messages: %s", qPrintable(m_desktop.messages.join(QStringLiteral(" | "))));
        return false;
    }
    waitForJobAndRead(++m_finished, job);
    return !QTest::currentTestFailed();
}

// Puts paper on the window and prints it on the page turned as the setup
// dialog's user chooses; layout is the page as the dialog left it, job what
// the scheduler printed. False when the Print or the job failed.
bool PrintTest::printOriented(const Bitmap& paper, QPageLayout::Orientation orientation, QPageLayout& layout,
                              PrintedJob& job)
{
    frmMain->imgPaper->replacePicture(Bitmap(paper));
    m_desktop.onSetup = [&layout, orientation](QPrinter& printer) {
        printer.setPageOrientation(orientation);
        layout = printer.pageLayout();
        return true;
    };
    if (!print())
        return false;
    waitForJobAndRead(++m_finished, job);
    return !QTest::currentTestFailed();
}

void PrintTest::noDefaultPrinterShowsTheMessageAndOpensNoDialog()
{
    const QueueBack queueBack;
    setQueue(false);
    const int taken = jobsTaken();
    QVERIFY(printRefusedWith(msg::NoDefaultPrinter));
    QCOMPARE(m_desktop.setupCalls, 0);
    QCOMPARE(jobsTaken(), taken);
    QVERIFY(frmMain->Timer1->Enabled());

    // The next Print looks for the default printer again.
    setQueue(true);
    frmMain->imgPaper->replacePicture(cornerPaper(32, 16, 24));
    PrintedJob job;
    QVERIFY(printWithoutMessage(job));
    QCOMPARE(m_desktop.setupCalls, 1);
    QCOMPARE(job.pages, 1);
}

void PrintTest::cancelPrintsNothing()
{
    const int taken = jobsTaken();
    m_desktop.onSetup = [](QPrinter&) { return false; };
    QVERIFY(print());
    QCOMPARE(jobsTaken(), taken);
    QVERIFY(m_desktop.messages.isEmpty());
    QVERIFY(frmMain->Timer1->Enabled());
}

void PrintTest::checkStretched(const PrintedJob& job, const Bitmap& paper, const QSizeF& printableInches,
                               bool landscape)
{
    QCOMPARE(job.pages, 1);
    // One picture, stored losslessly and not marked for interpolation.
    QCOMPARE(job.images.size(), 1);
    const QStringList columns = job.images.front().simplified().split(QLatin1Char(' '));
    QCOMPARE(columns.value(8), QStringLiteral("image"));
    QCOMPARE(columns.value(9), QStringLiteral("no"));
    QCOMPARE(columns.value(3).toInt(), int(paper.width()));
    QCOMPARE(columns.value(4).toInt(), int(paper.height()));

    const QRect box = nonWhiteBox(job.raster);
    QVERIFY(!box.isEmpty());
    // The printable area, turned onto the portrait sheet in landscape.
    QSizeF expected = printableInches * RasterDpi;
    if (landscape)
        expected.transpose();
    QVERIFY2(std::abs(box.width() - expected.width()) <= 2 && std::abs(box.height() - expected.height()) <= 2,
             qPrintable(QStringLiteral("picture %1 x %2, printable area %3 x %4")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(expected.width())
                            .arg(expected.height())));
    const int turns = turnsShowingPaper(job.raster, box, paper);
    QVERIFY2(landscape ? turns == 1 || turns == 3 : turns == 0, qPrintable(QString::number(turns)));
    QCOMPARE(foreignPixels(job.raster, box, paper), 0);
}

void PrintTest::printsPortraitEdgeToEdge()
{
    // A paletted paper, twice as wide as high, over a tall page.
    const Bitmap paper = cornerPaper(32, 16, 8);
    QPageLayout layout;
    PrintedJob job;
    QVERIFY(printOriented(paper, QPageLayout::Portrait, layout, job));
    QCOMPARE(jobName(finishedJobs().last()), QString());

    // The printable area as the printer reports it, at 1200 dpi.
    const QRect area = layout.paintRectPixels(1200);
    QVERIFY(area.width() > 0 && area.height() > 0);
    QVERIFY(area.size() != layout.fullRectPixels(1200).size());
    checkStretched(job, paper, QSizeF(area.size()) / 1200.0, false);
    // Its top-left corner sits at the printer's margins.
    const QRect box = nonWhiteBox(job.raster);
    QVERIFY(std::abs(box.left() - area.left() * RasterDpi / 1200.0) <= 1.5);
    QVERIFY(std::abs(box.top() - area.top() * RasterDpi / 1200.0) <= 1.5);
}

void PrintTest::printsLandscapeAndKeepsTheChoice()
{
    const Bitmap paper = cornerPaper(32, 16, 16);
    QPageLayout layout;
    PrintedJob job;
    QVERIFY(printOriented(paper, QPageLayout::Landscape, layout, job));
    // The sheet's printable area from the queue's description, turned with
    // the page.
    const SheetArea area = sheetArea(ppdOf(QStringLiteral("zpdf")), layout.pageSize().key());
    QVERIFY(!area.printable.isEmpty());
    checkStretched(job, paper, area.printable.size().transposed() / 72.0, true);

    // The next dialog opens on the confirmed settings.
    QPageLayout::Orientation preselected = QPageLayout::Portrait;
    m_desktop.onSetup = [&](QPrinter& printer) {
        preselected = printer.pageLayout().orientation();
        printer.setPageOrientation(QPageLayout::Portrait);
        return false;
    };
    QVERIFY(print());
    QCOMPARE(preselected, QPageLayout::Landscape);
}

void PrintTest::printsOnThePrintableAreaOfTheSheet_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<bool>("landscape");
    for (const char* queue : {"zpdf", UnevenQueue::Name})
        for (const char* pageSize : {"A4", "Letter"})
            for (const bool landscape : {false, true})
                QTest::newRow(QByteArray(queue) + ' ' + pageSize + (landscape ? " landscape" : " portrait"))
                    << QString::fromLatin1(queue) << QString::fromLatin1(pageSize) << landscape;
}

// The picture covers the sheet's printable area as the queue describes it,
// edge to edge to within one printer pixel, upright in portrait and turned a
// quarter with the page in landscape.
void PrintTest::printsOnThePrintableAreaOfTheSheet()
{
    QFETCH(QString, queue);
    QFETCH(QString, pageSize);
    QFETCH(bool, landscape);
    std::unique_ptr<UnevenQueue> uneven;
    if (queue == QLatin1String(UnevenQueue::Name)) {
        uneven = std::make_unique<UnevenQueue>(m_scratch);
        QVERIFY(uneven->complete());
    }
    const QString ppd = ppdOf(queue);
    const SheetArea expected = sheetArea(ppd, pageSize);
    QVERIFY2(!expected.printable.isEmpty(), qPrintable(QStringLiteral("no %1 area for %2").arg(pageSize, queue)));
    const QList<double> resolution = ppdNumbers(ppd, QStringLiteral("DefaultResolution"));
    QCOMPARE(resolution.size(), 1);
    const int dpi = int(resolution.front());

    const Bitmap paper = cornerPaper(32, 16, 24);
    TPrinter printer(m_desktop);
    QVERIFY(printer.ExecuteSetup([&](QPrinter& chosen) {
        chosen.setPrinterName(queue);
        chosen.setPageSize(QPageSize(pageSize == QLatin1String("A4") ? QPageSize::A4 : QPageSize::Letter));
        chosen.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return true;
    }));
    QCOMPARE(shownInSetup(printer).printerName, queue);
    printer.BeginDoc();
    drawBitmapStretched(printer.Canvas(), printer.PageRect(), paper);
    printer.EndDoc();
    // The printer keeps the settings it was given.
    QCOMPARE(shownInSetup(printer).orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QSizeF printable = expected.printable.size() / 72.0;
    if (landscape)
        printable.transpose();
    checkStretched(job, paper, printable, landscape);

    // The sheet at the printer's resolution: one pixel is one printer pixel.
    const QImage sheet = rasteriseGrey(m_scratch, m_scratch.filePath(QStringLiteral("job.pdf")), dpi);
    const double scale = dpi / 72.0;
    QVERIFY2(std::abs(sheet.width() - expected.sheet.width() * scale) <= 1 &&
                 std::abs(sheet.height() - expected.sheet.height() * scale) <= 1,
             qPrintable(QStringLiteral("the sheet is %1 x %2 pixels").arg(sheet.width()).arg(sheet.height())));
    const QRect box = nonWhiteBoxGrey(sheet);
    const QRectF got(box.left(), box.top(), box.width(), box.height());
    const QRectF want(expected.printable.topLeft() * scale, expected.printable.size() * scale);
    const auto points = [&](const QRectF& r) {
        return QStringLiteral("%1,%2 %3 x %4 pt")
            .arg(r.left() / scale)
            .arg(r.top() / scale)
            .arg(r.width() / scale)
            .arg(r.height() / scale);
    };
    qInfo("%s %s %s: picture at %s, printable area %s", qPrintable(queue), qPrintable(pageSize),
          landscape ? "landscape" : "portrait", qPrintable(points(got)), qPrintable(points(want)));
    QVERIFY2(
        std::abs(got.left() - want.left()) <= 1 && std::abs(got.top() - want.top()) <= 1 &&
            std::abs(got.right() - want.right()) <= 1 && std::abs(got.bottom() - want.bottom()) <= 1,
        qPrintable(QStringLiteral("the picture covers %1, the printable area is %2").arg(points(got), points(want))));
}

void PrintTest::failedDrawingPrintsNothingAndTheNextPrintWorks()
{
    // An emptied paper (as after a resize, before the next tick) has no
    // picture to draw: the document is dropped, not left open.
    frmMain->imgPaper->replacePicture(std::nullopt);
    const int taken = jobsTaken();
    QVERIFY(printRefusedWith(msg::InvalidGraphic));
    QVERIFY(!Printer().Printing());
    QCOMPARE(jobsTaken(), taken);
    QVERIFY(frmMain->Timer1->Enabled());

    frmMain->imgPaper->replacePicture(cornerPaper(32, 16, 32));
    PrintedJob job;
    QVERIFY(printWithoutMessage(job));
    QCOMPARE(job.pages, 1);
    QCOMPARE(jobsTaken(), taken + 1);
}

// A new printer object takes the page size and orientation the queue
// starts its jobs with; a landscape page comes out turned onto the sheet
// once, as when landscape is chosen in the dialog, not turned again by the
// queue's default.
void PrintTest::theQueuesDefaultsStartThePrinter()
{
    const QueueDefaultsBack defaultsBack;
    QueueDefaultsBack::set(QStringLiteral("Letter"), 4);
    TPrinter printer(m_desktop);
    const SetupShown first = shownInSetup(printer);
    QCOMPARE(first.orientation, QPageLayout::Landscape);
    QCOMPARE(first.pageSize, QPageSize::Letter);

    const Bitmap paper = cornerPaper(32, 16, 24);
    printer.BeginDoc();
    drawBitmapStretched(printer.Canvas(), printer.PageRect(), paper);
    printer.EndDoc();
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    const SheetArea area = sheetArea(ppdOf(QStringLiteral("zpdf")), QStringLiteral("Letter"));
    QVERIFY(!area.printable.isEmpty());
    checkStretched(job, paper, area.printable.size().transposed() / 72.0, true);
    const int turnsOnLandscapeDefault = turnsShowingPaper(job.raster, nonWhiteBox(job.raster), paper);

    QueueDefaultsBack::set(QStringLiteral("A4"), 3);
    TPrinter portrait(m_desktop);
    const SetupShown firstPortrait = shownInSetup(portrait);
    QCOMPARE(firstPortrait.orientation, QPageLayout::Portrait);
    QCOMPARE(firstPortrait.pageSize, QPageSize::A4);

    // Landscape chosen on a portrait queue: the page lies the same way.
    chooseInSetup(portrait, QPageLayout::Landscape);
    portrait.BeginDoc();
    drawBitmapStretched(portrait.Canvas(), portrait.PageRect(), paper);
    portrait.EndDoc();
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(turnsShowingPaper(job.raster, nonWhiteBox(job.raster), paper), turnsOnLandscapeDefault);
}

void PrintTest::vanishedPrinterIsNotValid()
{
    const QueueBack queueBack;
    m_desktop.messages.clear();
    // The queue goes away while the dialog is up (and with it the queue's
    // job list, so the page log counts the jobs here).
    m_desktop.onSetup = [](QPrinter&) {
        setQueue(false);
        return true;
    };
    QVERIFY(!print());
    m_desktop.onSetup = [](QPrinter&) { return true; };
    QCOMPARE(m_desktop.messages.size(), 1);
    QVERIFY2(m_desktop.messages.front().startsWith(QString::fromUtf8(msg::InvalidPrinter)),
             qPrintable(m_desktop.messages.front()));
    QVERIFY(!Printer().Printing());

    setQueue(true);
    QCOMPARE(jobsTaken(), 0);
    PrintedJob job;
    QVERIFY(printWithoutMessage(job));
    QCOMPARE(job.pages, 1);
    QCOMPARE(finishedJobs().size(), m_finished);
}

void PrintTest::openDocumentRefusesSetupAndSecondDocument()
{
    const int taken = jobsTaken();
    TPrinter printer(m_desktop);
    printer.TakeDefaultPrinter();
    printer.BeginDoc();
    const auto printingError = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const EPrinter& error) {
            return QString::fromStdString(error.message());
        }
        return QString();
    };
    const QString printing = QString::fromUtf8(msg::Printing);
    QCOMPARE(printingError([&] { printer.ExecuteSetup([](QPrinter&) { return true; }); }), printing);
    QCOMPARE(printingError([&] { printer.BeginDoc(); }), printing);
    // A cancelled dialog is no error.
    QCOMPARE(printingError([&] { printer.ExecuteSetup([](QPrinter&) { return false; }); }), QString());
    printer.Abort();
    QVERIFY(!printer.Printing());
    printer.BeginDoc();
    QVERIFY(printer.Printing());
    printer.Abort();
    QCOMPARE(jobsTaken(), taken);
}

void PrintTest::drawingThePageCannotCarryPrintsNothing_data()
{
    QTest::addColumn<std::function<void(QPainter&)>>("drawing");
    const QImage image = QImage(4, 4, QImage::Format_RGB32);
    QTest::newRow("a line") << std::function<void(QPainter&)>([](QPainter& p) { p.drawLine(0, 0, 50, 50); });
    QTest::newRow("text") << std::function<void(QPainter&)>([](QPainter& p) { p.drawText(10, 10, "A"); });
    QTest::newRow("a clipped image") << std::function<void(QPainter&)>([image](QPainter& p) {
        p.setClipRect(0, 0, 2, 2);
        p.drawImage(QRectF(0, 0, 100, 100), image);
    });
}

// The page keeps images only; other drawing is refused when the document
// ends, rather than printed with pieces missing, and the next one works.
void PrintTest::drawingThePageCannotCarryPrintsNothing()
{
    using Drawing = std::function<void(QPainter&)>;
    QFETCH(Drawing, drawing);
    const int taken = jobsTaken();
    TPrinter printer(m_desktop);
    printer.TakeDefaultPrinter();
    printer.BeginDoc();
    drawBitmapStretched(printer.Canvas(), printer.PageRect(), cornerPaper(4, 4, 24));
    drawing(printer.Canvas());
    try {
        printer.EndDoc();
        QFAIL("the document ended");
    } catch (const EInvalidOperation& error) {
        QCOMPARE(QString::fromStdString(error.message()), QString::fromUtf8(msg::NoCanvas));
    }
    QVERIFY(!printer.Printing());
    QCOMPARE(jobsTaken(), taken);

    printer.BeginDoc();
    drawBitmapStretched(printer.Canvas(), printer.PageRect(), cornerPaper(4, 4, 24));
    printer.EndDoc();
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(job.pages, 1);
    QCOMPARE(jobsTaken(), taken + 1);
}

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
