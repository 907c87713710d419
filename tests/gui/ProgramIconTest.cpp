#include "app/ProgramIcon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QtTest>

// The program icon: both sizes present, drawn in the 16-colour VGA palette, and showing the
// picture it should: a blue title bar on top, a white body with a black stroke, a red brush
// across the lower right corner, the corner outside the window transparent.
class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void bundleIsReachable();
    void hasBothSizes();
    void picture_data();
    void picture();
};

namespace {

const QSet<QRgb> vgaPalette = {
    qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00), qRgb(0x80, 0x80, 0x00),
    qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x00, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0),
    qRgb(0x80, 0x80, 0x80), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
    qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF),
};

QImage iconImage(int size)
{
    return programIcon().pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of the pixels in the area (given in 1/100ths of the icon's side) that have this colour.
double share(const QImage& image, QRgb colour, int left, int top, int right, int bottom)
{
    const int side = image.width();
    int hits = 0;
    int all = 0;
    for (int y = top * side / 100; y < bottom * side / 100; ++y) {
        for (int x = left * side / 100; x < right * side / 100; ++x) {
            ++all;
            if (image.pixel(x, y) == colour)
                ++hits;
        }
    }
    return all == 0 ? 0.0 : double(hits) / all;
}

} // namespace

void ProgramIconTest::bundleIsReachable()
{
    programIcon();
    QVERIFY(QFile::exists(QStringLiteral(":/icons/zunpako-32.xpm")));
    QVERIFY(QFile::exists(QStringLiteral(":/icons/zunpako-16.xpm")));
}

void ProgramIconTest::hasBothSizes()
{
    const QList<QSize> sizes = programIcon().availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));
}

void ProgramIconTest::picture_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("32 x 32") << 32;
    QTest::newRow("16 x 16") << 16;
}

void ProgramIconTest::picture()
{
    QFETCH(int, size);
    const QImage image = iconImage(size);
    QCOMPARE(image.size(), QSize(size, size));

    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            QCOMPARE(qAlpha(pixel), 255);
            QVERIFY2(vgaPalette.contains(pixel), qPrintable(QString::number(pixel, 16)));
            colours.insert(pixel);
        }
    }
    QVERIFY(colours.size() <= 16);

    const QRgb blue = qRgb(0x00, 0x00, 0xFF);
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    const QRgb black = qRgb(0x00, 0x00, 0x00);
    const QRgb red = qRgb(0xFF, 0x00, 0x00);
    QVERIFY(share(image, blue, 10, 10, 60, 20) > 0.9); // the title bar
    QVERIFY(share(image, blue, 0, 30, 100, 100) == 0.0);
    QVERIFY(share(image, white, 10, 30, 75, 75) > 0.5);  // the body
    QVERIFY(share(image, black, 10, 30, 50, 60) > 0.2);  // the stroke on it
    QVERIFY(share(image, red, 70, 70, 100, 100) > 0.15); // the brush over the lower right corner
    QVERIFY(share(image, red, 0, 0, 50, 100) == 0.0);
    QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0); // outside the window
}

QTEST_MAIN(ProgramIconTest)
#include "ProgramIconTest.moc"
