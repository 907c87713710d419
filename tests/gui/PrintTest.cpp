// Printing: the stretched drawing on a raster target, and the Print command
// through a private CUPS scheduler with a PDF queue (cups.py starts it around
// this test and hands it over in CUPS_SERVER and ZUNPAKO_CUPS_DIR).

#include "Main.h"
#include "app/Application.h"
#include "app/Desktop.h"
#include "app/Timer.h"
#include "files/PictureFile.h"
#include "paper/Bitmap.h"
#include "paper/PaperWidget.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "print/PrintPage.h"
#include "print/StretchDraw.h"
#include "print/StretchGeometry.h"
#include "print/TPrinter.h"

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
#include <set>

namespace {

// Answers every question of the program; the print setup dialog through a
// function the test sets.
class PrintDesktop : public Desktop {
public:
    int MessageBox(const std::string& text, const std::string&, unsigned, QWidget*) override
    {
        messages.push_back(QString::fromStdString(text));
        return IDOK;
    }
    bool Execute(FileDialog&) override { return false; }
    int ShowModal(QDialog&, QWidget*) override { return 0; }
    QPoint CursorPos() override { return QPoint(-10000, -10000); }
    bool LeftButtonHeld() override { return false; }
    int DisplayBitsPerPixel() override { return 32; }
    bool executePrinterSetup(QPrinter& printer) override
    {
        ++setupCalls;
        return onSetup(printer);
    }

    QStringList messages;
    int setupCalls = 0;
    std::function<bool(QPrinter&)> onSetup = [](QPrinter&) { return true; };
};

// --- papers ---------------------------------------------------------------

std::vector<RgbQuad> palette(const std::vector<TColor>& colors, int bitsPerPixel)
{
    std::vector<RgbQuad> table(std::size_t(1) << bitsPerPixel);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TColor c = colors[i % colors.size()];
        table[i] = RgbQuad{blueOf(c), greenOf(c), redOf(c), 0};
    }
    return table;
}

// A paper of the given depth whose pixel (x, y) is colorAt(x, y), as near as
// the depth allows; paletted depths get the colours as their table.
Bitmap makePaper(int width, int height, int bitsPerPixel, const std::vector<TColor>& colors,
                 const std::function<TColor(int, int)>& colorAt, ColorMasks masks = {})
{
    Bitmap paper = bitsPerPixel <= 8 ? Bitmap(width, height, bitsPerPixel, palette(colors, bitsPerPixel))
                                     : Bitmap(width, height, bitsPerPixel, {}, masks);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paper.setPixelValue(x, y, paper.pixelValue(colorAt(x, y)));
    return paper;
}

const std::vector<TColor> kMixColors = {rgb(255, 0, 0),   rgb(0, 160, 0),  rgb(0, 0, 255),
                                        rgb(255, 255, 0), rgb(0, 0, 0),    rgb(255, 255, 255),
                                        rgb(128, 64, 32), rgb(40, 200, 240)};

Bitmap mixedPaper(int width, int height, int bitsPerPixel, ColorMasks masks = {})
{
    const int usable = bitsPerPixel == 1 ? 2 : int(kMixColors.size());
    return makePaper(
        width, height, bitsPerPixel, kMixColors,
        [&](int x, int y) { return kMixColors[std::size_t((x * 3 + y * 5) % usable)]; }, masks);
}

// Bit-field layouts other than the depth's usual one.
ColorMasks bitFields(int bitsPerPixel)
{
    if (bitsPerPixel == 16)
        return ColorMasks{0xF800, 0x07E0, 0x001F, 0}; // 5-6-5
    return ColorMasks{0x000000FF, 0x0000FF00, 0x00FF0000, 0}; // red in the low byte
}

// A distinct colour in each corner, a one-pixel border and a grey inside; no
// pixel is white, so the picture's extent on a white page is easy to find.
const TColor kInside = rgb(200, 200, 200);
const TColor kBorder = rgb(0, 0, 160);
const TColor kTopLeft = rgb(0, 0, 0);
const TColor kTopRight = rgb(255, 255, 0);
const TColor kBottomLeft = rgb(0, 200, 200);
const TColor kBottomRight = rgb(255, 128, 0);

Bitmap cornerPaper(int width, int height, int bitsPerPixel)
{
    const std::vector<TColor> colors = {kInside, kBorder, kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    return makePaper(width, height, bitsPerPixel, colors, [&](int x, int y) {
        const bool left = x == 0, right = x == width - 1, top = y == 0, bottom = y == height - 1;
        if (top && left)
            return kTopLeft;
        if (top && right)
            return kTopRight;
        if (bottom && left)
            return kBottomLeft;
        if (bottom && right)
            return kBottomRight;
        return left || right || top || bottom ? kBorder : kInside;
    });
}

QRgb qrgbOf(TColor c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// --- the private scheduler ---------------------------------------------------

QString cupsDir() { return qEnvironmentVariable("ZUNPAKO_CUPS_DIR"); }
QString jobFile() { return cupsDir() + QStringLiteral("/out/job.pdf"); }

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
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(ZUNPAKO_CUPS_PY), present ? QStringLiteral("add-queue") : QStringLiteral("remove-queue")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

bool queueExists(const QString& queue)
{
    QProcess process;
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Gives the queue back when a test that took it away ends early, so that
// the later tests still have their printer.
class QueueBack {
public:
    QueueBack() = default;
    ~QueueBack()
    {
        if (!queueExists(QStringLiteral("zpdf")))
            setQueue(true);
    }
    QueueBack(const QueueBack&) = delete;
    QueueBack& operator=(const QueueBack&) = delete;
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
    QImage raster;      // the page at kRasterDpi
};

// Each paper pixel of the test papers becomes a block of at least ten
// raster pixels, so the rasteriser enlarges without smoothing.
constexpr int kRasterDpi = 36;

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
    job.images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    const QString base = scratch.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRasterDpi), QStringLiteral("-singlefile"), pdf, base});
    job.raster = QImage(base + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB32);
    return job;
}

// The PDF at dpi in shades of grey. A sheet at printer resolution is more
// than Qt reads by default, so the limit is raised for it.
QImage rasteriseGrey(const QTemporaryDir& scratch, const QString& pdf, int dpi)
{
    const QString base = scratch.filePath(QStringLiteral("fine"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-singlefile"), pdf, base});
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    QImage image = QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    QImageReader::setAllocationLimit(limit);
    return image;
}

// --- the queue's PPD --------------------------------------------------------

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
    static constexpr const char* kName = "zpdf-uneven";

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
        run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QString::fromLatin1(kName), QStringLiteral("-E"),
                                        QStringLiteral("-v"), QStringLiteral("file://") + jobFile(),
                                        QStringLiteral("-P"), file});
    }
    ~UnevenQueue() { run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QString::fromLatin1(kName)}); }
    UnevenQueue(const UnevenQueue&) = delete;
    UnevenQueue& operator=(const UnevenQueue&) = delete;

    // Whether every change was made to the description.
    bool complete() const { return m_complete; }

private:
    bool m_complete = false;
};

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
    case 1: px = 1 - v; py = u; break;
    case 2: px = 1 - u; py = 1 - v; break;
    case 3: px = v; py = 1 - u; break;
    default: break;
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

    void drawsEveryDepthExactly_data();
    void drawsEveryDepthExactly();
    void leavesTheTargetAsItFoundIt();
    void refusesAnEmptyPaperWithoutDrawing();
    void filesOfEitherRowOrderComeOutUpright_data();
    void filesOfEitherRowOrderComeOutUpright();
    void pagePlaysBackWithTheStateItWasDrawnWith_data();
    void pagePlaysBackWithTheStateItWasDrawnWith();

    void noDefaultPrinterShowsTheMessageAndOpensNoDialog();
    void cancelPrintsNothing();
    void printsPortraitEdgeToEdge();
    void printsLandscapeAndKeepsTheChoice();
    void printsOnThePrintableAreaOfTheSheet_data();
    void printsOnThePrintableAreaOfTheSheet();
    void failedDrawingPrintsNothingAndTheNextPrintWorks();
    void vanishedPrinterIsNotValid();
    void openDocumentRefusesSetupAndSecondDocument();
    void drawingThePageCannotCarryPrintsNothing_data();
    void drawingThePageCannotCarryPrintsNothing();

private:
    bool print();
    void waitForJobAndRead(int count, PrintedJob& job);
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

bool PrintTest::print()
{
    return Application->Dispatch([] { frmMain->btnPrintClick(nullptr); });
}

void PrintTest::waitForJobAndRead(int count, PrintedJob& job)
{
    QVERIFY2(waitForFinishedJobs(count), "the print job did not finish");
    job = readJob(m_scratch);
}

// --- the drawing on a raster target -------------------------------------------

void PrintTest::drawsEveryDepthExactly_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<QSize>("paperSize");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<bool>("withBitFields");
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        const QByteArray depth = QByteArray::number(bpp) + "-bit ";
        QTest::newRow(depth + "odd enlargement") << bpp << QSize(5, 3) << QRect(2, 1, 13, 7) << false;
        QTest::newRow(depth + "reduction") << bpp << QSize(7, 5) << QRect(0, 0, 4, 3) << false;
        QTest::newRow(depth + "one pixel") << bpp << QSize(1, 1) << QRect(3, 2, 9, 4) << false;
        QTest::newRow(depth + "wider, not as tall") << bpp << QSize(4, 6) << QRect(1, 3, 17, 5) << false;
    }
    QTest::newRow("16-bit 5-6-5 bit fields") << 16 << QSize(5, 3) << QRect(2, 1, 13, 7) << true;
    QTest::newRow("32-bit bit fields, red low") << 32 << QSize(5, 3) << QRect(2, 1, 13, 7) << true;
}

void PrintTest::drawsEveryDepthExactly()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(QSize, paperSize);
    QFETCH(QRect, target);
    QFETCH(bool, withBitFields);
    const Bitmap paper = mixedPaper(paperSize.width(), paperSize.height(), bitsPerPixel,
                                    withBitFields ? bitFields(bitsPerPixel) : ColorMasks{});
    const QRgb untouched = qRgb(1, 2, 3);
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(untouched);
    {
        QPainter painter(&image);
        drawBitmapStretched(painter, TRect{target.left(), target.top(), target.right() + 1, target.bottom() + 1},
                            paper);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = untouched;
            if (target.contains(x, y))
                expected = qrgbOf(paper.pixel(stretchSource(x - target.left(), paper.width(), target.width()),
                                              stretchSource(y - target.top(), paper.height(), target.height())));
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x).arg(y).arg(image.pixel(x, y), 0, 16).arg(expected, 0, 16)));
        }
}

void PrintTest::leavesTheTargetAsItFoundIt()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPainter::RenderHints hints = painter.renderHints();
    painter.translate(3, 2);
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::green);
    painter.setOpacity(0.5);
    const QTransform transform = painter.transform();

    const Bitmap paper = mixedPaper(3, 3, 24);
    drawBitmapStretched(painter, TRect{0, 0, 30, 21}, paper);

    QCOMPARE(painter.renderHints(), hints);
    QCOMPARE(painter.transform(), transform);
    QCOMPARE(painter.pen(), QPen(Qt::red, 3));
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    QCOMPARE(painter.opacity(), 0.5);
    painter.end();
    // Drawn opaque and unsmoothed whatever the painter had set, at the shift.
    QCOMPARE(image.pixel(3 + 0, 2 + 0), qrgbOf(paper.pixel(0, 0)));
    QCOMPARE(image.pixel(3 + 9, 2 + 6), qrgbOf(paper.pixel(0, 0)));
    QCOMPARE(image.pixel(3 + 10, 2 + 7), qrgbOf(paper.pixel(1, 1)));
    QCOMPARE(image.pixel(3 + 29, 2 + 20), qrgbOf(paper.pixel(2, 2)));
    QCOMPARE(image.pixel(2, 1), qRgb(255, 255, 255));
}

void PrintTest::refusesAnEmptyPaperWithoutDrawing()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image;
    QPainter painter(&image);
    try {
        drawBitmapStretched(painter, TRect{0, 0, 8, 8}, Bitmap());
        QFAIL("an empty paper was drawn");
    } catch (const EInvalidGraphic& error) {
        QCOMPARE(QString::fromStdString(error.message()), QString::fromUtf8(msg::InvalidGraphic));
    }
    painter.end();
    QCOMPARE(image, before);
}

void PrintTest::filesOfEitherRowOrderComeOutUpright_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::newRow("8-bit, rows bottom-up") << "pal8.bmp" << "pal8.png";
    QTest::newRow("8-bit, rows top-down") << "pal8topdown.bmp" << "pal8.png";
    QTest::newRow("16-bit 5-6-5, bottom-up") << "rgb16-565.bmp" << "rgb16-565.png";
}

// Drawn twice as large, each file pixel is a 2 x 2 block of its reference
// picture's pixel: upright, in its own colour, whatever the row order.
void PrintTest::filesOfEitherRowOrderComeOutUpright()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    const QString suite = qEnvironmentVariable("ZUNPAKO_FIXTURES_DIR", QStringLiteral(ZUNPAKO_FIXTURES_DIR))
        + QStringLiteral("/bmpsuite/");
    const Bitmap paper = loadPicture((suite + QStringLiteral("good/") + file).toStdString(), PictureFormat::Bmp);
    const QImage expected =
        QImage(suite + QStringLiteral("reference/") + reference).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QSize(paper.width(), paper.height()), expected.size());

    QImage target(2 * paper.width(), 2 * paper.height(), QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        drawBitmapStretched(painter, TRect{0, 0, target.width(), target.height()}, paper);
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            if (target.pixel(x, y) != expected.pixel(x / 2, y / 2))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the file's %4")
                                     .arg(x).arg(y).arg(target.pixel(x, y), 0, 16)
                                     .arg(expected.pixel(x / 2, y / 2), 0, 16)));
}

void PrintTest::pagePlaysBackWithTheStateItWasDrawnWith_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("plain") << QTransform() << false << 1.0;
    QTest::newRow("shifted and scaled, smoothed") << QTransform(1.5, 0, 0, 2.5, 3, 4) << true << 1.0;
    QTest::newRow("turned, half opaque") << QTransform().translate(30, 2).rotate(60) << false << 0.5;
    QTest::newRow("turned, smoothed") << QTransform().translate(30, 2).rotate(60) << true << 1.0;
}

// The printer's page in memory, played back onto a raster target, gives what
// drawing straight onto that target gives: nothing of the drawing state is
// lost on the way, as nothing may be on the way to the printer.
void PrintTest::pagePlaysBackWithTheStateItWasDrawnWith()
{
    QFETCH(QTransform, transform);
    QFETCH(bool, smooth);
    QFETCH(qreal, opacity);
    QImage picture(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qrgbOf(kMixColors[std::size_t(x + 2 * y) % kMixColors.size()]));
    const auto draw = [&](QPainter& painter) {
        painter.setTransform(transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.setOpacity(opacity);
        painter.drawImage(QRectF(2, 1, 17, 9), picture, QRectF(1, 0, 4, 3));
        painter.resetTransform();
        painter.setOpacity(1.0);
        painter.drawImage(QPointF(0, 20), picture);
    };
    const QSize size(40, 30);
    QImage direct(size, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QPainter painter(&direct);
        draw(painter);
    }

    PrintPage page(size, 96, 96);
    {
        QPainter painter(&page);
        draw(painter);
    }
    QVERIFY(page.printable());
    QImage played(size, QImage::Format_RGB32);
    played.fill(Qt::white);
    {
        QPainter painter(&played);
        page.playBack(painter);
    }
    QCOMPARE(played, direct);
    QVERIFY(played != QImage(size, QImage::Format_RGB32));
}

// --- the Print command through the private scheduler --------------------------

void PrintTest::noDefaultPrinterShowsTheMessageAndOpensNoDialog()
{
    const QueueBack queueBack;
    setQueue(false);
    const int taken = jobsTaken();
    m_desktop.messages.clear();
    QVERIFY(!print());
    QCOMPARE(m_desktop.messages.size(), 1);
    QVERIFY2(m_desktop.messages.front().startsWith(QString::fromUtf8(msg::NoDefaultPrinter)),
             qPrintable(m_desktop.messages.front()));
    QCOMPARE(m_desktop.setupCalls, 0);
    QCOMPARE(jobsTaken(), taken);
    QVERIFY(frmMain->Timer1->Enabled());

    // The next Print looks for the default printer again.
    setQueue(true);
    frmMain->imgPaper->Picture.assign(cornerPaper(32, 16, 24));
    m_desktop.messages.clear();
    QVERIFY(print());
    QCOMPARE(m_desktop.setupCalls, 1);
    QVERIFY(m_desktop.messages.isEmpty());
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(job.pages, 1);
}

void PrintTest::cancelPrintsNothing()
{
    const int taken = jobsTaken();
    m_desktop.onSetup = [](QPrinter&) { return false; };
    QVERIFY(print());
    m_desktop.onSetup = [](QPrinter&) { return true; };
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
    QSizeF expected = printableInches * kRasterDpi;
    if (landscape)
        expected.transpose();
    QVERIFY2(std::abs(box.width() - expected.width()) <= 2 && std::abs(box.height() - expected.height()) <= 2,
             qPrintable(QStringLiteral("picture %1 x %2, printable area %3 x %4")
                            .arg(box.width()).arg(box.height()).arg(expected.width()).arg(expected.height())));
    const int turns = turnsShowingPaper(job.raster, box, paper);
    QVERIFY2(landscape ? turns == 1 || turns == 3 : turns == 0, qPrintable(QString::number(turns)));
    QCOMPARE(foreignPixels(job.raster, box, paper), 0);
}

void PrintTest::printsPortraitEdgeToEdge()
{
    // A paletted paper, twice as wide as high, over a tall page.
    const Bitmap paper = cornerPaper(32, 16, 8);
    frmMain->imgPaper->Picture.assign(Bitmap(paper));
    QPageLayout layout;
    m_desktop.onSetup = [&](QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Portrait);
        layout = printer.pageLayout();
        return true;
    };
    QVERIFY(print());
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(jobName(finishedJobs().last()), QString());

    // The printable area as the printer reports it, at 1200 dpi.
    const QRect area = layout.paintRectPixels(1200);
    QVERIFY(area.width() > 0 && area.height() > 0);
    QVERIFY(area.size() != layout.fullRectPixels(1200).size());
    checkStretched(job, paper, QSizeF(area.size()) / 1200.0, false);
    // Its top-left corner sits at the printer's margins.
    const QRect box = nonWhiteBox(job.raster);
    QVERIFY(std::abs(box.left() - area.left() * kRasterDpi / 1200.0) <= 1.5);
    QVERIFY(std::abs(box.top() - area.top() * kRasterDpi / 1200.0) <= 1.5);
}

void PrintTest::printsLandscapeAndKeepsTheChoice()
{
    const Bitmap paper = cornerPaper(32, 16, 16);
    frmMain->imgPaper->Picture.assign(Bitmap(paper));
    QPageLayout layout;
    m_desktop.onSetup = [&](QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
        layout = printer.pageLayout();
        return true;
    };
    QVERIFY(print());
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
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
    m_desktop.onSetup = [](QPrinter&) { return true; };
}

void PrintTest::printsOnThePrintableAreaOfTheSheet_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<bool>("landscape");
    for (const char* queue : {"zpdf", UnevenQueue::kName})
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
    if (queue == QLatin1String(UnevenQueue::kName)) {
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
    TPrinter printer;
    QVERIFY(printer.ExecuteSetup([&](QPrinter& chosen) {
        chosen.setPrinterName(queue);
        chosen.setPageSize(QPageSize(pageSize == QLatin1String("A4") ? QPageSize::A4 : QPageSize::Letter));
        chosen.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return true;
    }));
    QCOMPARE(printer.printer()->printerName(), queue);
    printer.BeginDoc();
    drawBitmapStretched(printer.Canvas(), printer.PageRect(), paper);
    printer.EndDoc();
    // The printer keeps the settings it was given.
    QCOMPARE(printer.printer()->pageLayout().orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QSizeF printable = expected.printable.size() / 72.0;
    if (landscape)
        printable.transpose();
    checkStretched(job, paper, printable, landscape);

    // The sheet at the printer's resolution: one pixel is one printer pixel.
    const QImage sheet = rasteriseGrey(m_scratch, m_scratch.filePath(QStringLiteral("job.pdf")), dpi);
    const double scale = dpi / 72.0;
    QVERIFY2(std::abs(sheet.width() - expected.sheet.width() * scale) <= 1
                 && std::abs(sheet.height() - expected.sheet.height() * scale) <= 1,
             qPrintable(QStringLiteral("the sheet is %1 x %2 pixels").arg(sheet.width()).arg(sheet.height())));
    const QRect box = nonWhiteBoxGrey(sheet);
    const QRectF got(box.left(), box.top(), box.width(), box.height());
    const QRectF want(expected.printable.topLeft() * scale, expected.printable.size() * scale);
    const auto points = [&](const QRectF& r) {
        return QStringLiteral("%1,%2 %3 x %4 pt")
            .arg(r.left() / scale).arg(r.top() / scale).arg(r.width() / scale).arg(r.height() / scale);
    };
    qInfo("%s %s %s: picture at %s, printable area %s", qPrintable(queue), qPrintable(pageSize),
          landscape ? "landscape" : "portrait", qPrintable(points(got)), qPrintable(points(want)));
    QVERIFY2(std::abs(got.left() - want.left()) <= 1 && std::abs(got.top() - want.top()) <= 1
                 && std::abs(got.right() - want.right()) <= 1 && std::abs(got.bottom() - want.bottom()) <= 1,
             qPrintable(QStringLiteral("the picture covers %1, the printable area is %2").arg(points(got), points(want))));
}

void PrintTest::failedDrawingPrintsNothingAndTheNextPrintWorks()
{
    // An emptied paper (as after a resize, before the next tick) has no
    // picture to draw: the document is dropped, not left open.
    frmMain->imgPaper->Picture.clear();
    const int taken = jobsTaken();
    m_desktop.messages.clear();
    QVERIFY(!print());
    QCOMPARE(m_desktop.messages.size(), 1);
    QVERIFY2(m_desktop.messages.front().startsWith(QString::fromUtf8(msg::InvalidGraphic)),
             qPrintable(m_desktop.messages.front()));
    QVERIFY(!Printer().Printing());
    QCOMPARE(jobsTaken(), taken);
    QVERIFY(frmMain->Timer1->Enabled());

    frmMain->imgPaper->Picture.assign(cornerPaper(32, 16, 32));
    m_desktop.messages.clear();
    QVERIFY(print());
    QVERIFY(m_desktop.messages.isEmpty());
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(job.pages, 1);
    QCOMPARE(jobsTaken(), taken + 1);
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
    m_desktop.messages.clear();
    QVERIFY(print());
    QVERIFY(m_desktop.messages.isEmpty());
    PrintedJob job;
    waitForJobAndRead(++m_finished, job);
    QCOMPARE(job.pages, 1);
    QCOMPARE(finishedJobs().size(), m_finished);
}

void PrintTest::openDocumentRefusesSetupAndSecondDocument()
{
    const int taken = jobsTaken();
    TPrinter printer;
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
    TPrinter printer;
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
