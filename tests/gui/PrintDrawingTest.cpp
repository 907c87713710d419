// The printed drawing on raster targets: the paper stretched onto an image
// exactly, the painter left as it was, and the printer's page played back
// with the drawing state it was drawn with. No printer is needed.

#include "TestPapers.h"

#include "files/PictureFile.h"
#include "paper/Bitmap.h"
#include "print/PrintPage.h"
#include "print/StretchDraw.h"
#include "print/StretchGeometry.h"
#include "program/Exception.h"
#include "program/Messages.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Eight opaque colours that are all different, so a pixel taken from the wrong place usually shows
// up as a wrong colour. The order matters: 1-bit papers use the first two entries only.
const std::vector<TColor> MixColors = {rgb(255, 0, 0), rgb(0, 160, 0),     rgb(0, 0, 255),   rgb(255, 255, 0),
                                       rgb(0, 0, 0),   rgb(255, 255, 255), rgb(128, 64, 32), rgb(40, 200, 240)};

// Neighbours in a row or column always differ. With eight colours a step right moves the index by
// 3 and a step down by 5, so pixel (2, 1) takes entry 11 % 8 = 3. With two colours the same
// formula gives a chequerboard.
Bitmap mixedPaper(int width, int height, int bitsPerPixel, ColorMasks masks = {})
{
    const int usable = bitsPerPixel == 1 ? 2 : int(MixColors.size());
    return makePaper(
        width, height, bitsPerPixel, MixColors,
        [&](int x, int y) { return MixColors[std::size_t((x * 3 + y * 5) % usable)]; }, masks);
}

// Bit-field layouts other than the depth's usual one.
ColorMasks bitFields(int bitsPerPixel)
{
    // Any depth but 16 falls through to the 32-bit masks below, so call this for 16 or 32 only.
    if (bitsPerPixel == 16)
        return ColorMasks{0xF800, 0x07E0, 0x001F, 0};         // 5-6-5
    return ColorMasks{0x000000FF, 0x0000FF00, 0x00FF0000, 0}; // red in the low byte
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is no test itself: it runs
// before its namesake, which is then called once for each row and reads the columns by name with
// QFETCH, so names and types must agree on both sides.
class PrintDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void drawsEveryDepthExactly_data();
    void drawsEveryDepthExactly();
    void leavesTheTargetAsItFoundIt();
    void refusesAnEmptyPaperWithoutDrawing();
    void filesOfEitherRowOrderComeOutUpright_data();
    void filesOfEitherRowOrderComeOutUpright();
    void pagePlaysBackWithTheStateItWasDrawnWith_data();
    void pagePlaysBackWithTheStateItWasDrawnWith();
};

void PrintDrawingTest::drawsEveryDepthExactly_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<QSize>("paperSize");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<bool>("withBitFields");
    // Six depths by four shapes make 24 rows. Each target must stay inside the 20 x 12 image of
    // the test, with some of the image left free around it to reveal drawing outside the target.
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        const QByteArray depth = QByteArray::number(bpp) + "-bit ";
        // 5 columns over 13 and 3 rows over 7 do not divide evenly, so the enlarged pixels cannot
        // all be the same size and the rounding is put to the test.
        QTest::newRow(depth + "odd enlargement") << bpp << QSize(5, 3) << QRect(2, 1, 13, 7) << false;
        QTest::newRow(depth + "reduction") << bpp << QSize(7, 5) << QRect(0, 0, 4, 3) << false;
        QTest::newRow(depth + "one pixel") << bpp << QSize(1, 1) << QRect(3, 2, 9, 4) << false;
        QTest::newRow(depth + "wider, not as tall") << bpp << QSize(4, 6) << QRect(1, 3, 17, 5) << false;
    }
    QTest::newRow("16-bit 5-6-5 bit fields") << 16 << QSize(5, 3) << QRect(2, 1, 13, 7) << true;
    QTest::newRow("32-bit bit fields, red low") << 32 << QSize(5, 3) << QRect(2, 1, 13, 7) << true;
}

void PrintDrawingTest::drawsEveryDepthExactly()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(QSize, paperSize);
    QFETCH(QRect, target);
    QFETCH(bool, withBitFields);
    const Bitmap paper = mixedPaper(paperSize.width(), paperSize.height(), bitsPerPixel,
                                    withBitFields ? bitFields(bitsPerPixel) : ColorMasks{});
    // This colour is not in MixColors, so a pixel that was never drawn cannot pass for one of the
    // paper's.
    const QRgb untouched = qRgb(1, 2, 3);
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(untouched);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        // QRect's right() and bottom() are the last pixels inside, while TRect's edges lie one
        // past them. QRect(2, 1, 13, 7) has right() 14 and bottom() 7, and becomes TRect{2, 1, 15,
        // 8}.
        drawBitmapStretched(painter, TRect{target.left(), target.top(), target.right() + 1, target.bottom() + 1},
                            paper);
    }
    // The whole image is checked, not just the target, so spilling over an edge fails as well. The
    // first wrong pixel ends the test.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = untouched;
            // The expected colour is read back from the paper, not from MixColors, so rounding by
            // a 16-bit paper does not count as a drawing error.
            if (target.contains(x, y))
                expected = qrgbOf(paper.pixel(stretchSource(x - target.left(), paper.width(), target.width()),
                                              stretchSource(y - target.top(), paper.height(), target.height())));
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 0, 16)
                                     .arg(expected, 0, 16)));
        }
}

void PrintDrawingTest::leavesTheTargetAsItFoundIt()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Read back instead of repeating the two flags, because a new painter may already have other
    // hints set.
    const QPainter::RenderHints hints = painter.renderHints();
    painter.translate(3, 2);
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::green);
    painter.setOpacity(0.5);
    const QTransform transform = painter.transform();

    const Bitmap paper = mixedPaper(3, 3, 24);
    // 3 x 3 pixels over 30 x 21 make blocks of 10 x 7.
    drawBitmapStretched(painter, TRect{0, 0, 30, 21}, paper);

    // The state is compared while the painter is still active; after end() it would no longer be
    // there to read.
    QCOMPARE(painter.renderHints(), hints);
    QCOMPARE(painter.transform(), transform);
    QCOMPARE(painter.pen(), QPen(Qt::red, 3));
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    QCOMPARE(painter.opacity(), 0.5);
    painter.end();
    // Drawn opaque and unsmoothed whatever the painter had set, at the shift.
    QCOMPARE(image.pixel(3 + 0, 2 + 0), qrgbOf(paper.pixel(0, 0)));
    // (9, 6) is the last pixel of the first block and (10, 7) the first of the next one down and
    // across. Smoothing would show here, at the edges between blocks.
    QCOMPARE(image.pixel(3 + 9, 2 + 6), qrgbOf(paper.pixel(0, 0)));
    QCOMPARE(image.pixel(3 + 10, 2 + 7), qrgbOf(paper.pixel(1, 1)));
    QCOMPARE(image.pixel(3 + 29, 2 + 20), qrgbOf(paper.pixel(2, 2)));
    // One pixel up and left of the shifted origin (3, 2), so still background.
    QCOMPARE(image.pixel(2, 1), qRgb(255, 255, 255));
}

void PrintDrawingTest::refusesAnEmptyPaperWithoutDrawing()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The copy shares its pixels with image until painting starts, when image detaches and this
    // one stays white.
    const QImage before = image;
    QPainter painter(&image);
    try {
        drawBitmapStretched(painter, TRect{0, 0, 8, 8}, Bitmap());
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test too.
        QFAIL("an empty paper was drawn");
    } catch (const EInvalidGraphic& error) {
        QCOMPARE(QString::fromStdString(error.message()), QString::fromUtf8(msg::InvalidGraphic));
    }
    painter.end();
    QCOMPARE(image, before);
}

void PrintDrawingTest::filesOfEitherRowOrderComeOutUpright_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    // This row and the next share one reference picture, so both row orders must give the same
    // result.
    QTest::newRow("8-bit, rows bottom-up") << "pal8.bmp"
                                           << "pal8.png";
    QTest::newRow("8-bit, rows top-down") << "pal8topdown.bmp"
                                          << "pal8.png";
    QTest::newRow("16-bit 5-6-5, bottom-up") << "rgb16-565.bmp"
                                             << "rgb16-565.png";
}

// Drawn twice as large, each file pixel is a 2 x 2 block of its reference
// picture's pixel: upright, in its own colour, whatever the row order.
void PrintDrawingTest::filesOfEitherRowOrderComeOutUpright()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    // The environment variable, when set, takes precedence over the directory compiled in.
    const QString suite = qEnvironmentVariable("ZUNPAKO_FIXTURES_DIR", QStringLiteral(ZUNPAKO_FIXTURES_DIR)) +
                          QStringLiteral("/bmpsuite/");
    const Bitmap paper = loadPicture((suite + QStringLiteral("good/") + file).toStdString(), PictureFormat::Bmp);
    const QImage expected =
        QImage(suite + QStringLiteral("reference/") + reference).convertToFormat(QImage::Format_RGB32);
    // A reference that fails to load is a null image of size 0 x 0 and is caught here, before its
    // pixels are looked up.
    QCOMPARE(QSize(paper.width(), paper.height()), expected.size());

    QImage target(2 * paper.width(), 2 * paper.height(), QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        drawBitmapStretched(painter, TRect{0, 0, target.width(), target.height()}, paper);
    }
    // Halving the coordinates finds the file pixel: target columns 6 and 7 both belong to column
    // 3.
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            if (target.pixel(x, y) != expected.pixel(x / 2, y / 2))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the file's %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(target.pixel(x, y), 0, 16)
                                     .arg(expected.pixel(x / 2, y / 2), 0, 16)));
}

void PrintDrawingTest::pagePlaysBackWithTheStateItWasDrawnWith_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("plain") << QTransform() << false << 1.0;
    // Maps x to 1.5x + 3 and y to 2.5y + 4, so the first picture's top edge lands on 6.5 and its
    // right edge on 31.5, between pixels.
    QTest::newRow("shifted and scaled, smoothed") << QTransform(1.5, 0, 0, 2.5, 3, 4) << true << 1.0;
    // Points are turned first and shifted afterwards. The turn takes corner (2, 10) to about x =
    // -7.7, and the shift by 30 brings it back onto the image at about 22.3.
    QTest::newRow("turned, half opaque") << QTransform().translate(30, 2).rotate(60) << false << 0.5;
    QTest::newRow("turned, smoothed") << QTransform().translate(30, 2).rotate(60) << true << 1.0;
}

// The printer's page in memory, played back onto a raster target, gives what
// drawing straight onto that target gives: nothing of the drawing state is
// lost on the way, as nothing may be on the way to the printer.
void PrintDrawingTest::pagePlaysBackWithTheStateItWasDrawnWith()
{
    QFETCH(QTransform, transform);
    QFETCH(bool, smooth);
    QFETCH(qreal, opacity);
    QImage picture(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qrgbOf(MixColors[std::size_t(x + 2 * y) % MixColors.size()]));
    // Both targets are drawn by this one function, so a difference between them can only come from
    // recording and playing back.
    const auto draw = [&](QPainter& painter) {
        painter.setTransform(transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.setOpacity(opacity);
        // The source rectangle leaves out the picture's left column and bottom row, so the part
        // chosen must survive the recording too.
        painter.drawImage(QRectF(2, 1, 17, 9), picture, QRectF(1, 0, 4, 3));
        // The second image is drawn with another transform and opacity, so a page that kept one
        // state for all its images would fail.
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
    // Same background as direct: the half-opaque row blends with what lies beneath, so another
    // colour would change the result.
    played.fill(Qt::white);
    {
        QPainter painter(&played);
        page.playBack(painter);
    }
    QCOMPARE(played, direct);
    QVERIFY(played != QImage(size, QImage::Format_RGB32));
}

QTEST_MAIN(PrintDrawingTest)
#include "PrintDrawingTest.moc"
