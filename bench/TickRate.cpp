// The brush timer as the program runs it: the main window with the real
// desktop, in a real event loop on an X server, while xdotool holds the
// left button down in the middle of the paper. Once the brush has grown to
// 344 px it records the time of every tick for the given number of seconds
// (10 by default) and prints one line of JSON: ticks per second and the
// spread of the intervals. run.py starts it under its own Xvfb.
//
// Nothing in the program is changed for this: the recorder is one more
// receiver of the timer's tick signal, called right after the brush's tick.
//
//   TickRate [SECONDS] [idle]
//
// With "idle" the button stays up: the brush stays at size 0 and every tick
// is the timer with almost no work, which shows how punctual the machine
// itself lets a timer be. A brush that no tick could change lets its timer
// rest, so for this run the desktop does not watch the pointer, and the
// timer goes on ticking (each tick then asks the X server where the cursor
// is, as every tick once did).

#include "BenchDesktop.h"

#include "app/Application.h"
#include "brush/TickSource.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <QApplication>
#include <QWindow>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int GrownBrushSize = 344;

class UnwatchedDesktop : public QtDesktop {
public:
    bool watchPointer(std::function<void()>) override { return false; }
};

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size() - 1) + 0.5));
    return values[i];
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const bool idle = argc > 2 && std::strcmp(argv[2], "idle") == 0;
    const int recordFromSize = idle ? 0 : GrownBrushSize;
    QApplication qtApplication(argc, argv);
    QtDesktop watched;
    UnwatchedDesktop unwatched;
    TApplication application(idle ? static_cast<Desktop&>(unwatched) : watched);
    auto form = std::make_unique<TfrmMain>();
    form->show();
    if (!bench::waitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); })) {
        std::fprintf(stderr, "TickRate: the window was never shown\n");
        return 1;
    }
    if (form->brush().BrushSizeMax < GrownBrushSize) {
        std::fprintf(stderr, "TickRate: the brush only grows to %d px\n", form->brush().BrushSizeMax);
        return 1;
    }
    const QPoint middle = form->imgPaper->mapToGlobal(form->imgPaper->rect().center());
    if (!xdotool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())}) ||
        (!idle && !xdotool({"mousedown", "1"}))) {
        std::fprintf(stderr, "TickRate: xdotool could not press the button\n");
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    ticks.reserve(4096);
    Clock::time_point recordingFrom{};
    bool recording = false;
    QObject::connect(form->Timer1, &TickSource::OnTimer, &qtApplication, [&] {
        const auto now = Clock::now();
        if (!recording) {
            if (form->brush().BrushSize < recordFromSize)
                return;
            recording = true;
            recordingFrom = now;
        }
        ticks.push_back(now);
        if (now - recordingFrom >= std::chrono::duration<double>(seconds))
            QApplication::exit(0);
    });
    // A brush that never grows (the press went astray) must not hang the run.
    QTimer::singleShot(int(seconds * 1000) + 20000, &qtApplication, [] { QApplication::exit(2); });
    const int result = QApplication::exec();
    if (!idle)
        xdotool({"mouseup", "1"});
    if (result != 0 || ticks.size() < 2) {
        std::fprintf(stderr, "TickRate: the brush did not reach %d px (size %d)\n", recordFromSize,
                     form->brush().BrushSize);
        return 1;
    }

    std::vector<double> intervalsMs;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        intervalsMs.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    const double spanS = std::chrono::duration<double>(ticks.back() - ticks.front()).count();
    std::printf("{\"ticks\": %zu, \"seconds\": %.3f, \"ticks_per_second\": %.2f, \"p50_ms\": %.3f, "
                "\"p99_ms\": %.3f, \"max_ms\": %.3f, \"brush_size\": %d}\n",
                intervalsMs.size(), spanS, double(intervalsMs.size()) / spanS, percentile(intervalsMs, 50),
                percentile(intervalsMs, 99), *std::max_element(intervalsMs.begin(), intervalsMs.end()),
                form->brush().BrushSize);
    return 0;
}
