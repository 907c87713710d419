// The smallest Qt 6 window program: one widget that paints itself white,
// as large as Zunpako's window at its design size. Start-up time and memory
// of the program are weighed against this. With ZUNPAKO_REPORT_FIRST_PAINT
// set it reports its first paint on stderr as the program does.
//
//   MinimalWindow [--text]
//
// With --text it also draws one line of Japanese text, so that it loads the
// font database and a font as any window with a label must.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

class WhiteWindow : public QWidget {
public:
    bool withText = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (withText)
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("終了しますか？"));
        static bool pending = qEnvironmentVariableIsSet("ZUNPAKO_REPORT_FIRST_PAINT");
        if (!pending)
            return;
        pending = false;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "first paint at %lld ns\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WhiteWindow window;
    window.withText = argc > 1 && QByteArray(argv[1]) == "--text";
    window.setWindowTitle(QStringLiteral("MinimalWindow"));
    window.resize(500, 400);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
