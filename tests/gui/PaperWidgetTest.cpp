#include "paper/Bitmap.h"
#include "paper/Canvas.h"
#include "windows/PaperWidget.h"

#include "TestPapers.h"

#include <QImage>
#include <QPalette>
#include <QRegion>
#include <QtTest>

#include <cstddef>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(QImage::Format)

namespace {

constexpr int WidgetWidth = 40;
constexpr int WidgetHeight = 30;
constexpr int PaperWidth = 36; // the window's background shows beyond it
constexpr int PaperHeight = 26;

// What the paper holds beside its colours: the fourth byte of each pixel of
// a 32-bit paper (0 on a paper the program made, anything in a loaded file).
std::vector<std::uint8_t> fourthBytes(const Bitmap& paper)
{
    std::vector<std::uint8_t> bytes;
    if (paper.bitsPerPixel() != 32)
        return bytes;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            bytes.push_back(paper.scanLine(y)[4 * x + 3]);
    return bytes;
}

} // namespace

// The paper as it reaches a surface: every pixel opaque and of the paper's
// colour whatever the target, also where the target keeps an alpha channel
// (a Wayland buffer, a 32-bit ARGB visual), and the paper's own bytes as
// they were.
class PaperWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void everyPixelShownIsOpaqueAndThePapersOwn_data()
    {
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<int>("fourthByte");
        QTest::addColumn<QImage::Format>("target");
        QTest::addColumn<QRect>("painted");

        const QRect whole(0, 0, WidgetWidth, WidgetHeight);
        const QRect part(7, 4, 20, 15);
        const struct {
            const char* name;
            int bitsPerPixel;
            bool masked;
            int fourthByte;
        } papers[] = {
            {"32-bit paper of the program's own", 32, false, 0x00},
            {"32-bit picture with a fourth byte", 32, false, 0x80},
            {"32-bit picture with colour masks", 32, true, 0x00},
            {"24-bit picture", 24, false, 0},
        };
        const struct {
            const char* name;
            QImage::Format format;
        } targets[] = {
            {"premultiplied alpha", QImage::Format_ARGB32_Premultiplied},
            {"alpha", QImage::Format_ARGB32},
            {"no alpha", QImage::Format_RGB32},
        };
        for (const auto& paper : papers)
            for (const auto& target : targets)
                for (const QRect& painted : {whole, part})
                    QTest::addRow("%s, target with %s, %s", paper.name, target.name,
                                  painted == whole ? "whole" : "a part")
                        << paper.bitsPerPixel << paper.masked << paper.fourthByte << target.format << painted;
    }

    void everyPixelShownIsOpaqueAndThePapersOwn()
    {
        QFETCH(int, bitsPerPixel);
        QFETCH(bool, masked);
        QFETCH(int, fourthByte);
        QFETCH(QImage::Format, target);
        QFETCH(QRect, painted);

        // White paper with blue in the top-left corner and a red disc,
        // drawn as the brush draws.
        const ColorMasks masks = masked ? ColorMasks{0x00FF0000, 0x0000FF00, 0x000000FF, 0} : ColorMasks{};
        Bitmap paper = makePaper(
            PaperWidth, PaperHeight, bitsPerPixel, {}, [](int x, int y) { return x < 4 && y < 3 ? clBlue : clWhite; },
            masks);
        if (bitsPerPixel == 32)
            for (int y = 0; y < PaperHeight; ++y)
                for (int x = 0; x < PaperWidth; ++x)
                    paper.scanLine(y)[4 * x + 3] = std::uint8_t(fourthByte);
        PaperWidget widget;
        widget.resize(WidgetWidth, WidgetHeight);
        widget.replacePicture(std::move(paper));
        Canvas& canvas = widget.canvas();
        canvas.setBrushColor(clRed);
        canvas.setPenColor(clRed);
        widget.repaintDrawn(canvas.Ellipse(10, 6, 30, 24));
        const Bitmap& shown = *widget.picture.graphic();
        const std::vector<std::uint8_t> before = fourthBytes(shown);

        // Whatever was on the target before: fully transparent, which any
        // pixel left with the paper's fourth byte as alpha would stay.
        QImage image(WidgetWidth, WidgetHeight, target);
        image.fill(Qt::transparent);
        widget.render(&image, painted.topLeft(), QRegion(painted));

        const QRgb background = widget.palette().color(QPalette::Window).rgb();
        int wrong = 0;
        QString first;
        for (int y = painted.top(); y <= painted.bottom(); ++y)
            for (int x = painted.left(); x <= painted.right(); ++x) {
                const QRgb expected = x < PaperWidth && y < PaperHeight ? qrgbOf(shown.pixel(x, y)) : background;
                const QRgb got = image.pixel(x, y);
                if (got != (expected | 0xFF000000u) && wrong++ == 0)
                    first = QStringLiteral("(%1, %2) is #%3, not #%4")
                                .arg(x)
                                .arg(y)
                                .arg(got, 8, 16, QLatin1Char('0'))
                                .arg(expected | 0xFF000000u, 8, 16, QLatin1Char('0'));
            }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels wrong; %2").arg(wrong).arg(first)));
        // The disc and the corner are there, so the check saw ink.
        QCOMPARE(qrgbOf(shown.pixel(20, 15)), qRgb(255, 0, 0));
        QCOMPARE(qrgbOf(shown.pixel(0, 0)), qRgb(0, 0, 255));
        // The paper keeps its own bytes: a 32-bit BMP saved from it keeps
        // its fourth bytes.
        QVERIFY(fourthBytes(shown) == before);
        if (bitsPerPixel == 32)
            QCOMPARE(int(fourthBytes(shown).at(std::size_t(1 * PaperWidth + 34))), fourthByte);
    }
};

QTEST_MAIN(PaperWidgetTest)
#include "PaperWidgetTest.moc"
