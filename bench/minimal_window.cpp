// The smallest Qt 6 window program: one widget that paints itself white,
// as large as Zunpako's window at its design size. Start-up time and memory
// of the program are weighed against this.

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class WhiteWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    WhiteWindow window;
    window.setWindowTitle(QStringLiteral("MinimalWindow"));
    window.resize(500, 400);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
