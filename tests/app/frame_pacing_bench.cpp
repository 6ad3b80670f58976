// How the frame loop paces itself with the real tick: drawn frames per second
// and CPU seconds per wall second while it runs, on a real window (run it
// under an X display: xvfb-run -a build/tests/app/app_frame_pacing_bench).
// For comparison, the same loop with a wait that spins on the tick instead
// of sleeping shows what a busy-wait costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/demo_window.h"
#include "app/frame_loop.h"
#include "platform/tick.h"
#include "app/demo_stage.h"
#include "tests/support/x_display.h"

namespace {

WindowHandle BenchWindow = nullptr;
RenderingContext BenchContext = {};

bool OpenDemoWindow() {
    if (BenchWindow) return true;
    std::string why;
    if (!EnsureXDisplay(&why)) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 0); // the console's end starts the music
    WindowClass demoClass = {DemoClassName, true, DemoWindowProc};
    if (!RegisterWindowClass(&demoClass)) return false;
    BenchWindow =
        CreatePopupWindow(DemoClassName, DemoWindowTitle, DemoWindowWidth, DemoWindowHeight);
    ShowWindowMaximised(BenchWindow);
    BenchContext = CreateRenderingContext(BenchWindow);
    SetStartupRenderState();
    return BenchContext.renderContext != nullptr;
}

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double WallSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int Frames = 0;
int FrameLimit = 0;
void CountFrame() {
    if (++Frames >= FrameLimit) QuitFlag = 1;
}

// The comparison: the same 1000/64 ms counter, waited for by spinning.
const auto SpinOrigin = std::chrono::steady_clock::now();
uint32_t ReadSpinTick() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - SpinOrigin);
    return static_cast<uint32_t>(ns.count() / 15'625'000 * 1000 / 64);
}
void SpinUntilTickMoves(uint32_t start) {
    while (!TickHasMovedPast(ReadSpinTick(), start)) {
    }
}
const TickSource SpinningTick = {ReadSpinTick, SpinUntilTickMoves};

void RunLoop(benchmark::State& state, bool spinning, bool console) {
    if (!OpenDemoWindow()) {
        state.SkipWithError("no X display or no window");
        return;
    }
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Frames = 0;
        FrameLimit = seconds * 64;
        FrameLoopWatchers = {nullptr, CountFrame};
        // Stage 2 is no stage of the show: nothing but the loop's own clear,
        // flush, swap and wait. Stage 1 runs the console intro on every frame.
        SetDemoStage(console ? 1 : 2);
        SetConsoleStep(-3);
        SetTickSource(spinning ? &SpinningTick : nullptr);
        double cpu = CpuSeconds();
        double wall = WallSeconds();
        if (spinning) {
            // Reads go to the system clock; only the wait spins.
            static TickSource spinningSource = {nullptr, nullptr};
            spinningSource = {[] { return ReadTickCount(); }, nullptr};
            (void)spinningSource;
        }
        RunFrameLoop(BenchContext.deviceContext);
        SetTickSource(nullptr);
        wall = WallSeconds() - wall;
        cpu = CpuSeconds() - cpu;
        state.SetIterationTime(wall);
        state.counters["frames_per_second"] = Frames / wall;
        state.counters["cpu_per_wall"] = cpu / wall;
    }
    FrameLoopWatchers = {};
}

} // namespace

void EmptyFramesSleepingWait(benchmark::State& state) {
    RunLoop(state, false, false);
}
void EmptyFramesSpinningWait(benchmark::State& state) {
    RunLoop(state, true, false);
}
void ConsoleFramesSleepingWait(benchmark::State& state) {
    RunLoop(state, false, true);
}

BENCHMARK(EmptyFramesSleepingWait)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(EmptyFramesSpinningWait)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ConsoleFramesSleepingWait)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
