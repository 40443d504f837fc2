// A complete screen refresh of each view against filling the surfaces it draws once (the memory
// bandwidth floor): dual view with both channels on a 1000 x 800 main screen over a 1000 x 150
// strip, the FFT view, the single view and the roll view. Goals: dual at most 2x, FFT at most 3x.
#include <algorithm>
#include <cmath>

#include "../common/BenchRatios.h"
#include "acquisition/DerivedSettings.h"
#include "acquisition/InstrumentState.h"
#include "display/ScreenRefresh.h"

namespace {

using namespace vireo;

constexpr int WIDTH = 1000, MAIN_HEIGHT = 800, STRIP_HEIGHT = 150, SINGLE_HEIGHT = 950;

struct NullDisplay : DisplayHost {
    void RefreshPicture(Picture) override {}
    void FftViewSwitchedOff() override {}
};

void SizeScreen(GraphRecord& record, ScreenSurface& surface, int width, int height, int margin) {
    surface.Resize(width, height);
    record.width = width;
    record.height = height;
    record.marginLeft = record.marginRight = record.marginTop = record.marginBottom = margin;
}

// Both channels on at the default timebases, with a sine on A and a square on B.
void Prepare(bool dual, bool fft, int timebase) {
    ResetState();
    InitTables();
    SizeScreen(state.mainGraph, screens.picture1, WIDTH, MAIN_HEIGHT, 10);
    SizeScreen(state.overviewGraph, screens.picture2, WIDTH, STRIP_HEIGHT, 5);
    SizeScreen(state.secondGraph, screens.picture3, WIDTH, SINGLE_HEIGHT, 10);
    state.showB = 1;
    state.dualWindow = dual ? 1 : 0;
    state.fftView = fft ? 1 : 0;
    state.timebaseIndex = timebase;
    DeriveSettings();
    for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) {
        state.rawSamplesA[i] = 127 + static_cast<int>(std::lround(90 * std::sin(i * 0.031)));
        state.rawSamplesB[i] = (i / 40) % 2 ? 70 : 180;
    }
    for (int i = 0; i < ROLL_LENGTH; ++i) {
        state.rollSamplesA[i] = 127 + static_cast<int>(std::lround(60 * std::sin(i * 0.05)));
        state.rollSamplesB[i] = (i / 30) % 2 ? 90 : 160;
    }
}

void Refresh(benchmark::State& bench, bool dual, bool fft, int timebase) {
    Prepare(dual, fft, timebase);
    NullDisplay host;
    RefreshScreens(host);  // binds the libraries outside the timing
    for (auto _ : bench) {
        RefreshScreens(host);
        benchmark::ClobberMemory();
    }
}

void Fill(benchmark::State& bench, std::initializer_list<ScreenSurface*> surfaces) {
    for (auto _ : bench) {
        for (ScreenSurface* surface : surfaces) {
            PlotSurface* s = surface->Surface();
            std::fill(s->pixels, s->pixels + static_cast<size_t>(s->width) * s->height, 0u);
        }
        benchmark::ClobberMemory();
    }
}

void RefreshDual(benchmark::State& bench) {
    Refresh(bench, true, false, 10);
}
void RefreshFft(benchmark::State& bench) {
    Refresh(bench, true, true, 10);
}
void RefreshSingle(benchmark::State& bench) {
    Refresh(bench, false, false, 10);
}
void RefreshRoll(benchmark::State& bench) {
    Refresh(bench, false, false, 25);
}
void FillDualSurfaces(benchmark::State& bench) {
    Prepare(true, false, 10);
    Fill(bench, {&screens.picture1, &screens.picture2});
}
void FillSingleSurface(benchmark::State& bench) {
    Prepare(false, false, 10);
    Fill(bench, {&screens.picture3});
}

BENCHMARK(RefreshDual);
BENCHMARK(RefreshFft);
BENCHMARK(RefreshSingle);
BENCHMARK(RefreshRoll);
BENCHMARK(FillDualSurfaces);
BENCHMARK(FillSingleSurface);

}  // namespace

int main(int argc, char** argv) {
    return vireo::bench::RunWithRatios(argc, argv, [](const vireo::bench::RatioReporter& reporter) {
        using vireo::bench::AtMost;
        reporter.PrintRatio("full refresh / filling its surfaces, dual view", "RefreshDual",
                            "FillDualSurfaces", AtMost(2));
        reporter.PrintRatio("full refresh / filling its surfaces, FFT view", "RefreshFft", "FillDualSurfaces",
                            AtMost(3));
        reporter.PrintRatio("full refresh / filling its surfaces, single view", "RefreshSingle",
                            "FillSingleSurface");
        reporter.PrintRatio("full refresh / filling its surfaces, roll view", "RefreshRoll",
                            "FillSingleSurface");
    });
}
