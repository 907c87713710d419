// One tick of the brush on a 1920 x 1080 paper, through the main window's
// own tick handler, and the repaint that follows it; each beside its peer.
//
//   Tick/S          Timer1Timer at brush size S: the cursor's position (asked
//                   of the X server only after an event said the pointer
//                   moved; here it rests), the size step, the stamp and the
//                   repaint request, with the timer switched off and on
//   MemsetRows/S    the floor: memset of the paper rows the disc spans
//   StampOnly/S     the canvas's ellipse alone, to tell the parts apart
//   CursorQuery     one query of the cursor's position, a round trip to the
//                   X server, which a tick makes only after the pointer moved
//   Repaint/S       the event loop's repaint after one stamp of size S,
//                   up to the copy to the X server
//   WholeRepaint    the same for the whole paper control: what repainting
//                   the whole control on every change would cost
//
// It needs a display: run.py starts it under its own Xvfb, and once more
// natively on Wayland (weston) for the repaints, where the pointer cannot be
// moved by a program and the cursor is held on the paper's middle instead.

#include "BenchDesktop.h"

#include "app/Application.h"
#include "brush/TickSource.h"
#include "windows/Main.h"
#include "windows/PaperWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QCursor>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int PaperWidth = 1920;
constexpr int PaperHeight = 1080;
constexpr TPoint StampAt{PaperWidth / 2, PaperHeight / 2};

BenchDesktop* g_desktop = nullptr;
TfrmMain* g_form = nullptr;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The timer is left off between ticks, so that the event loop run between
// them (to paint) cannot slip in a tick of its own.
void tick()
{
    g_form->Timer1Timer();
    g_form->Timer1->setEnabled(false);
}

// Brings the brush to size, then keeps it there: see BenchDesktop.
void holdBrushAt(int size)
{
    g_desktop->held = g_form->brush().BrushSize < size;
    for (int guard = 0; g_form->brush().BrushSize != size && guard < 4000; ++guard) {
        g_desktop->held = g_form->brush().BrushSize < size;
        tick();
    }
    QApplication::processEvents();
    g_desktop->held = true;
}

// A copy of the window's paper, of its size and format, for the floors and
// the stamp alone to work on without touching what the window shows.
Bitmap& paper()
{
    static Bitmap own(g_form->imgPaper->picture.bitmap());
    return own;
}

void Tick(benchmark::State& state)
{
    holdBrushAt(int(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        g_form->Timer1Timer();
        state.SetIterationTime(secondsSince(start));
        // Untimed: what the event loop does between two ticks.
        g_form->Timer1->setEnabled(false);
        g_desktop->held = !g_desktop->held;
        QApplication::processEvents();
    }
    if (g_form->brush().BrushSize / 2 != state.range(0) / 2)
        state.SkipWithError("the brush left its size");
}

void MemsetRows(benchmark::State& state)
{
    const int r = int(state.range(0)) / 2;
    Bitmap& p = paper();
    std::uint8_t* first = p.scanLine(StampAt.Y - r);
    const std::size_t bytes = p.bytesPerLine() * std::size_t(2 * r);
    for (auto _ : state) {
        std::memset(first, 0, bytes);
        benchmark::ClobberMemory();
    }
}

void StampOnly(benchmark::State& state)
{
    const int r = int(state.range(0)) / 2;
    Canvas canvas(paper()); // no repaint requests
    canvas.setBrushColor(clBlack);
    canvas.setPenColor(clBlack);
    for (auto _ : state) {
        canvas.Ellipse(StampAt.X - r, StampAt.Y - r, StampAt.X + r, StampAt.Y + r);
        benchmark::ClobberMemory();
    }
}

void CursorQuery(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QCursor::pos());
}

void Repaint(benchmark::State& state)
{
    holdBrushAt(int(state.range(0)));
    for (auto _ : state) {
        tick();
        g_desktop->held = !g_desktop->held;
        const auto start = Clock::now();
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
}

void WholeRepaint(benchmark::State& state)
{
    for (auto _ : state) {
        g_form->imgPaper->update();
        const auto start = Clock::now();
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
}

void registerAll()
{
    for (int size : {2, 64, 344}) {
        benchmark::RegisterBenchmark("Tick", Tick)
            ->Arg(size)
            ->UseManualTime()
            ->Iterations(4000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("MemsetRows", MemsetRows)->Arg(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("StampOnly", StampOnly)->Arg(size)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("CursorQuery", CursorQuery)->Unit(benchmark::kMicrosecond);
    for (int size : {2, 64, 344})
        benchmark::RegisterBenchmark("Repaint", Repaint)
            ->Arg(size)
            ->UseManualTime()
            ->Iterations(2000)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WholeRepaint", WholeRepaint)
        ->UseManualTime()
        ->Iterations(500)
        ->Unit(benchmark::kMicrosecond);
}

// The main window with a 1920 x 1080 paper, the cursor resting on its
// middle. Started at its design size, so the brush's largest size is 344.
bool setUp()
{
    g_form->show();
    if (!bench::waitFor(
            [] { return g_form->isVisible() && g_form->windowHandle() && g_form->windowHandle()->isExposed(); }))
        return false;
    g_form->resize(PaperWidth, g_form->imgPaper->y() + PaperHeight);
    if (!bench::waitFor([] { return g_form->imgPaper->size() == QSize(PaperWidth, PaperHeight); }))
        return false;
    g_form->btnClearClick();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // The paper learns where the cursor is from its moves over it.
        const QPointF spot(StampAt.X, StampAt.Y);
        g_desktop->cursorAt = spot;
        QMouseEvent move(QEvent::MouseMove, spot, g_form->imgPaper->mapToGlobal(spot), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(g_form->imgPaper, &move);
        if (g_form->brush().BrushPos != StampAt)
            return false;
    }
    // The window manager may still be moving the window, and a warp to where
    // the pointer already is reports no motion: aim again, from one pixel
    // off, until the paper has seen the cursor on the spot.
    bool placed = g_desktop->cursorAt.has_value();
    for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
        const QPoint spot = g_form->imgPaper->mapToGlobal(QPoint(StampAt.X, StampAt.Y));
        QCursor::setPos(spot + QPoint(1, 1));
        QApplication::processEvents();
        QCursor::setPos(spot);
        placed = bench::waitFor([] { return g_form->brush().BrushPos == StampAt; }, 500);
    }
    if (!placed)
        return false;
    const Bitmap* bitmap = g_form->imgPaper->picture.graphic();
    return bitmap && bitmap->width() == PaperWidth && bitmap->height() == PaperHeight &&
           g_form->brush().BrushSizeMax >= 344;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApplication(argc, argv);
    BenchDesktop desktop;
    TApplication application(desktop);
    auto form = std::make_unique<TfrmMain>();
    g_desktop = &desktop;
    g_form = form.get();
    if (!setUp()) {
        std::fprintf(stderr,
                     "PaperBench: could not set up a %dx%d paper with the cursor on it "
                     "(paper %dx%d, brush at %d,%d, largest size %d)\n",
                     PaperWidth, PaperHeight, g_form->imgPaper->width(), g_form->imgPaper->height(),
                     g_form->brush().BrushPos.X, g_form->brush().BrushPos.Y, g_form->brush().BrushSizeMax);
        return 1;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
