// The window font on a system without IPA P Gothic: fontconfig is given a
// folder of its own holding DejaVu Sans and IPA Gothic, IPA's fixed-pitch
// face, before Qt starts. The window font must then be drawn in IPA Gothic,
// which has the Japanese glyphs, not in fontconfig's default.

#include "FakeDesktop.h"

#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// From fonts-ipafont-gothic and fonts-dejavu-core.
const char* const JapaneseFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* const LatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

QTemporaryDir* fontFolder = nullptr;

// Sets FONTCONFIG_FILE to a configuration that knows the two fonts alone;
// false when either is not installed.
bool restrictFonts()
{
    if (!QFile::exists(QLatin1String(JapaneseFont)) || !QFile::exists(QLatin1String(LatinFont)))
        return false;
    fontFolder = new QTemporaryDir;
    const QDir folder(fontFolder->path());
    folder.mkdir(QStringLiteral("fonts"));
    QFile::link(QLatin1String(JapaneseFont), folder.filePath(QStringLiteral("fonts/ipag.ttf")));
    QFile::link(QLatin1String(LatinFont), folder.filePath(QStringLiteral("fonts/DejaVuSans.ttf")));
    QFile config(folder.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                     .arg(folder.filePath(QStringLiteral("fonts")), folder.filePath(QStringLiteral("cache")))
                     .toUtf8());
    config.close();
    return qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
}

} // namespace

class FontStandInTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!fontFolder)
            QSKIP("IPA Gothic or DejaVu Sans is not installed");
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("IPAPGothic")));
        QVERIFY(QFontDatabase::hasFamily(QStringLiteral("IPAGothic")));
    }

    void anotherJapaneseFontStandsIn()
    {
        FakeDesktop desktop;
        TApplication application(desktop);
        QVERIFY(windowFontStandIns().contains(QStringLiteral("IPAGothic")));
        QCOMPARE(QFontInfo(windowFont()).family(), QStringLiteral("IPAGothic"));
        // 終了しますか？ in the font itself, not by a fallback.
        const QFontMetrics metrics(QFont(QFontInfo(windowFont()).family()));
        for (const char32_t c : std::u32string_view(U"終了しますか？"))
            QVERIFY(metrics.inFontUcs4(c));
    }
};

int main(int argc, char** argv)
{
    restrictFonts();
    QApplication app(argc, argv);
    FontStandInTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    delete fontFolder;
    return failures;
}

#include "FontStandInTest.moc"
