// What the measurement window costs the capture cycle. The program's own windows on Qt's offscreen
// platform run capture cycles against the simulated instrument (default signals and settings, with
// noise on channel A so that the readouts change from capture to capture), each cycle with its
// screen refresh and the window system's repaint, with the "Measure" window closed and open. The
// program's clock advances by the capture timer's 10 ms per cycle, so the window updates at the
// pace it has in the running program (every tenth cycle) although the cycles run back to back.
// Blocks of cycles with the window closed and open alternate, so that both meet the same machine.
// Goal: the window costs at most 5 %. One update with its repaint, measured alone, gives the same
// share from its parts.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>

#include "../common/BenchRatios.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/InstrumentState.h"
#include "measure/MeasureWindow.h"
#include "ui/ControlPanel.h"
#include "ui/ScopeApplication.h"

namespace {

using namespace vireo;

constexpr double TIMER_PERIOD = 0.01;  // seconds: the capture timer's interval
constexpr int WARM_UP_CYCLES = 200;
constexpr int CYCLES_PER_BLOCK = 100;  // ten window updates
constexpr int BLOCK_PAIRS = 300;
constexpr double CYCLES_PER_UPDATE = MEASURE_UPDATE_INTERVAL / TIMER_PERIOD;

// The program with a clock that the benchmark moves on, one timer period per cycle.
class PacedScope : public ScopeApplication {
public:
    PacedScope() : ScopeApplication(false) {}
    double Now() override { return clock; }
    double clock = 1000.0;
};

class Program {
public:
    Program() {
        // The start-up's configuration file is looked for in the working folder: an empty one.
        QDir::setCurrent(folder_.path());
        setenv("VIREO_PORT_DEVICE", "sim:seed=3,a.noise=0.1", 1);
        ResetState();
        scope_ = std::make_unique<PacedScope>();
        scope_->Start();
        // The benchmark runs the cycles itself, and no first-start calibration. The capture timer
        // stays armed, as it is between the running program's cycles, but never comes due.
        scope_->controlPanel()->captureTimer()->start(std::chrono::hours(1));
        scope_->SetFirstStartTimer(false);
        for (int i = 0; i < WARM_UP_CYCLES; ++i) Cycle();
    }
    ~Program() { scope_->CloseDeviceOnce(); }

    bool Capturing() const { return state.captureCount > 0 && state.instrumentConnected != 0; }
    void Cycle() {
        scope_->clock += TIMER_PERIOD;
        CaptureCycle(*scope_);
        QCoreApplication::processEvents();
    }
    void ShowMeasureWindow(bool shown) {
        if (shown)
            scope_->controlPanel()->menuAction("mnu_measurements")->trigger();
        else if (MeasureWindow* window = scope_->measureWindow())
            window->hide();
        QCoreApplication::processEvents();
    }
    MeasureWindow* Window() { return scope_->measureWindow(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<PacedScope> scope_;
};

// Made by main once the application exists, and gone before it ends.
Program* theProgram = nullptr;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Blocks of cycles with the window closed and open in turn, timed on this thread's CPU clock (the
// simulated instrument runs on it too), the fastest block of each kept: the neighbours of a shared
// machine slow both alike, and a block is short enough to find quiet moments.
void CaptureCycleWithoutAndWithMeasureWindow(benchmark::State& bench) {
    Program& program = *theProgram;
    if (!program.Capturing()) return bench.SkipWithError("the simulated instrument does not capture");
    double fastest[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    int64_t turn = 0;
    for (auto _ : bench) {
        for (int k = 0; k < 2; ++k) {
            const int open = (k + turn) % 2;  // which goes first changes every time
            program.ShowMeasureWindow(open == 1);
            const double start = ThreadCpuSeconds();
            for (int i = 0; i < CYCLES_PER_BLOCK; ++i) program.Cycle();
            fastest[open] = std::min(fastest[open], (ThreadCpuSeconds() - start) / CYCLES_PER_BLOCK);
        }
        ++turn;
    }
    program.ShowMeasureWindow(false);
    bench.counters["closed us/cycle"] = fastest[0] * 1e6;
    bench.counters["open us/cycle"] = fastest[1] * 1e6;
}

// One update of the open window with new readouts, and its repaint.
void MeasureWindowUpdate(benchmark::State& bench) {
    Program& program = *theProgram;
    program.ShowMeasureWindow(true);
    MeasureWindow* window = program.Window();
    for (auto _ : bench) {
        state.positionA ^= 1;  // every volts readout of channel A moves
        window->UpdateNow();
        QCoreApplication::processEvents();
    }
    program.ShowMeasureWindow(false);
}

BENCHMARK(CaptureCycleWithoutAndWithMeasureWindow)->Iterations(BLOCK_PAIRS)->Repetitions(1);
BENCHMARK(MeasureWindowUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Program program;
    theProgram = &program;
    return vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        const char* paired = "CaptureCycleWithoutAndWithMeasureWindow";
        double closed = 0.0, open = 0.0;
        if (!reporter.Counter(paired, "closed us/cycle", closed) ||
            !reporter.Counter(paired, "open us/cycle", open) || closed <= 0)
            return;
        vireo::bench::PrintFigure("capture cycle with the measurement window open / closed", open / closed,
                                  vireo::bench::AtMost(1.05));
        // The same cost from its parts: one update for every ten cycles.
        const double update = reporter.Fastest("MeasureWindowUpdate");  // microseconds
        if (update > 0)
            vireo::bench::PrintFigure("one window update / ten capture cycles (closed)",
                                      update / (CYCLES_PER_UPDATE * closed));
    });
}
