/*
 * Checks the built PNG icons against the XPM pictures they are enlarged from. A table gives, for
 * each size, the source picture and the whole factor. One test holds the build's size list against
 * the files on disk and the table; the other runs once per table row and compares every pixel of
 * the PNG with the source pixel it should come from.
 */
#include <QFile>
#include <QImage>
#include <QString>
#include <QtTest>

#include <algorithm>
#include <iterator>

// The icon theme's PNG sizes made at build time: each keeps the pixel art's look, every source
// pixel an exact square block of its own colour (no blending), the picture centred and the
// margin, if any, transparent.
class ThemeIconTest : public QObject {
    Q_OBJECT

private slots:
    void everySizeIsBuilt();
    void wholePixelBlocks_data();
    void wholePixelBlocks();
};

namespace {

struct Enlargement {
    int size;
    int source; // which XPM picture: 16 or 32 pixels
    // Source times factor must not exceed size; what is left over becomes the margin.
    int factor;
};

// The largest whole enlargement that fits; sizes between multiples keep a margin.
const Enlargement expectedEnlargements[] = {
    {16, 16, 1}, {22, 16, 1}, {24, 16, 1}, {32, 32, 1}, {48, 16, 3}, {64, 32, 2}, {128, 32, 4}, {256, 32, 8},
};

QString pngPath(int size)
{
    // One arg() call fills both %1 markers, so 48 gives "/48x48/".
    return QStringLiteral(ZUNPAKO_ICONS_DIR "/%1x%1/zunpako.png").arg(size);
}

QImage argb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

bool sameColour(QRgb a, QRgb b)
{
    // Fully transparent pixels match whatever colour values they carry underneath.
    return (qAlpha(a) == 0 && qAlpha(b) == 0) || a == b;
}

} // namespace

void ThemeIconTest::everySizeIsBuilt()
{
    for (const QString& size : QStringLiteral(ZUNPAKO_ICON_SIZES).split(QLatin1Char(','))) {
        QVERIFY2(QFile::exists(pngPath(size.toInt())), qPrintable(pngPath(size.toInt())));
        // A size added to the build list also needs a row in the table, or its pixels would go
        // unchecked.
        const bool described = std::any_of(std::begin(expectedEnlargements), std::end(expectedEnlargements),
                                           [&](const Enlargement& e) { return e.size == size.toInt(); });
        QVERIFY2(described, qPrintable(QStringLiteral("no expectation for the %1 pixel icon").arg(size)));
    }
}

void ThemeIconTest::wholePixelBlocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("factor");
    for (const Enlargement& e : expectedEnlargements)
        QTest::addRow("%d", e.size) << e.size << e.source << e.factor;
}

void ThemeIconTest::wholePixelBlocks()
{
    QFETCH(int, size);
    QFETCH(int, source);
    QFETCH(int, factor);
    const QImage picture = argb(QStringLiteral(ZUNPAKO_RESOURCES_DIR "/zunpako-%1.xpm").arg(source));
    QCOMPARE(picture.size(), QSize(source, source));
    const QImage icon = argb(pngPath(size));
    // An unreadable file loads as a null image of size 0 x 0 and fails here, before any pixel is
    // read.
    QCOMPARE(icon.size(), QSize(size, size));

    // For size 22, (22 - 16 * 1) / 2 leaves 3 pixels on each side.
    const int margin = (size - source * factor) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int sx = x - margin;
            const int sy = y - margin;
            // Tested before dividing, because -1 / 3 is 0 and would pass a margin pixel off as the
            // first source pixel.
            const bool inside = sx >= 0 && sy >= 0 && sx < source * factor && sy < source * factor;
            const QRgb expected = inside ? picture.pixel(sx / factor, sy / factor) : qRgba(0, 0, 0, 0);
            if (!sameColour(icon.pixel(x, y), expected))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(icon.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected, 8, 16, QLatin1Char('0'))));
        }
    }
}

QTEST_GUILESS_MAIN(ThemeIconTest)
#include "ThemeIconTest.moc"
