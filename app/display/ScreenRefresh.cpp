/*
 * Takes one refresh from samples to visible pictures: it corrects the samples, picks a view from
 * the state, fills the display buffers that view needs, draws grid, markers and traces, and asks
 * the host to show the result. The FFT view is tried first, then roll, then dual or single.
 * Buffers and graph records live in the shared state and are reused within a view: a sum
 * overwrites channel A's display entries, and the trace colour is set in the record just before
 * drawing, so the order of calls matters.
 */
#include "ScreenRefresh.h"

#include <vector>

#include "FftView.h"
#include "PlotDraw.h"
#include "SampleConversion.h"
#include "acquisition/InstrumentState.h"

namespace vireo {

namespace {

std::vector<SingleScreenOverlay>& Overlays() {
    static std::vector<SingleScreenOverlay> overlays;
    return overlays;
}

// Holds one result at a time: each library call in a refresh overwrites the one before.
void Store(int32_t result) { state.lastResult = result; }

// The levels are mirrored: position 0 is passed as MAX_LEVEL, and a higher position gives a
// smaller level. The channel mode goes along as the argument that selects the markers.
void Markers(Picture picture, const GraphRecord& record) {
    Store(plotdraw::graph_gride_1(screens.Of(picture).Surface(), &record, MAX_LEVEL - state.positionA,
                                  MAX_LEVEL - state.positionB, state.channelMode));
}

// Clears before drawing, as the grid and markers share their pixels with the traces that follow.
// Each grid depends on its own record, and the overview gets no position markers.
void PrepareDualScreens() {
    screens.picture1.Clear();
    screens.picture2.Clear();
    if (state.mainGraph.gridOn == 1) Store(plotdraw::graph_gride(screens.picture1.Surface(), &state.mainGraph));
    if (state.overviewGraph.gridOn == 1)
        Store(plotdraw::graph_gride_3(screens.picture2.Surface(), &state.overviewGraph));
    Markers(Picture::Main, state.mainGraph);
}

void PrepareSingleScreen() {
    screens.picture3.Clear();
    if (state.secondGraph.gridOn == 1) Store(plotdraw::graph_gride(screens.picture3.Surface(), &state.secondGraph));
    Markers(Picture::Single, state.secondGraph);
}

// The library takes the colour from the record, so traceColor must be set before this call.
void Trace(Picture picture, GraphRecord& record, const int32_t* samples) {
    Store(plotdraw::graph_sin(screens.Of(picture).Surface(), &record, samples));
}

// In the dual layout the colour goes into both records before each pair of traces.
void DualColour(int32_t colour) {
    state.mainGraph.traceColor = colour;
    state.overviewGraph.traceColor = colour;
}

void DualView(DisplayHost& host) {
    InstrumentState& s = state;
    // While auto setup is busy the pictures are neither cleared nor shown, yet the display buffers
    // are still filled and the traces still drawn.
    const bool busy = s.autoSetupBusy != 0;
    if (!busy) PrepareDualScreens();
    // Each test leaves out the one mode that does not use the channel, so AB, ADD, SUB and XY
    // magnify both.
    if (s.channelMode != MODE_A) {
        MagnifyMainB();
        MagnifyOverviewB(s.overviewGraph);
    }
    if (s.channelMode != MODE_B) {
        MagnifyMainA();
        MagnifyOverviewA(s.overviewGraph);
    }
    // Leaves COLOR_B in both records, so a combined trace drawn afterwards must set its own colour
    // again.
    auto overviewPair = [&] {
        DualColour(COLOR_A);
        Trace(Picture::Overview, s.overviewGraph, &s.displayA[0]);
        DualColour(COLOR_B);
        Trace(Picture::Overview, s.overviewGraph, &s.displayB[0]);
    };
    switch (s.channelMode) {
        case MODE_A:
            DualColour(COLOR_A);
            Trace(Picture::Main, s.mainGraph, &s.displayA[MAIN_SEGMENT]);
            Trace(Picture::Overview, s.overviewGraph, &s.displayA[0]);
            break;
        case MODE_B:
            DualColour(COLOR_B);
            Trace(Picture::Main, s.mainGraph, &s.displayB[MAIN_SEGMENT]);
            Trace(Picture::Overview, s.overviewGraph, &s.displayB[0]);
            break;
        case MODE_AB:
            DualColour(COLOR_A);
            Trace(Picture::Main, s.mainGraph, &s.displayA[MAIN_SEGMENT]);
            Trace(Picture::Overview, s.overviewGraph, &s.displayA[0]);
            DualColour(COLOR_B);
            Trace(Picture::Main, s.mainGraph, &s.displayB[MAIN_SEGMENT]);
            Trace(Picture::Overview, s.overviewGraph, &s.displayB[0]);
            break;
        case MODE_ADD:
        case MODE_SUB:
            overviewPair();
            // The result goes into the overview part of display A, which is why overviewPair has
            // to trace that part first. The next refresh that magnifies A's overview fills it
            // again.
            Store(s.channelMode == MODE_ADD
                      ? plotdraw::graph_add(&s.displayA[0], &s.displayA[MAIN_SEGMENT], &s.displayB[MAIN_SEGMENT])
                      : plotdraw::graph_sub(&s.displayA[0], &s.displayA[MAIN_SEGMENT], &s.displayB[MAIN_SEGMENT]));
            DualColour(COLOR_COMBINED);
            // Reads from entry 0 and not from MAIN_SEGMENT, because the sum or difference was
            // written there.
            Trace(Picture::Main, s.mainGraph, &s.displayA[0]);
            break;
        case MODE_XY:
            // The XY figure is drawn before overviewPair, which changes the colour in mainGraph
            // too.
            DualColour(COLOR_COMBINED);
            Store(plotdraw::graph_sin_x_y(screens.picture1.Surface(), &s.mainGraph, &s.displayA[MAIN_SEGMENT],
                                          &s.displayB[MAIN_SEGMENT]));
            overviewPair();
            break;
        default: break;
    }
    if (!busy) {
        host.RefreshPicture(Picture::Overview);
        host.RefreshPicture(Picture::Main);
    }
}

void SingleView(DisplayHost& host) {
    InstrumentState& s = state;
    PrepareSingleScreen();
    // This view works on the overview segments alone, magnified with secondGraph's settings in
    // place of overviewGraph's.
    if (s.channelMode != MODE_A) MagnifyOverviewB(s.secondGraph);
    if (s.channelMode != MODE_B) MagnifyOverviewA(s.secondGraph);
    GraphRecord& record = s.secondGraph;
    auto trace = [&](int32_t colour, const int32_t* samples) {
        record.traceColor = colour;
        Trace(Picture::Single, record, samples);
    };
    switch (s.channelMode) {
        case MODE_A: trace(COLOR_A, &s.displayA[0]); break;
        case MODE_B: trace(COLOR_B, &s.displayB[0]); break;
        case MODE_AB:
            trace(COLOR_A, &s.displayA[0]);
            trace(COLOR_B, &s.displayB[0]);
            break;
        case MODE_ADD:
        case MODE_SUB:
            // Works in place: channel A's entries become the sum or difference, so A on its own is
            // gone until it is magnified again.
            Store(s.channelMode == MODE_ADD ? plotdraw::graph_add(&s.displayA[0], &s.displayA[0], &s.displayB[0])
                                            : plotdraw::graph_sub(&s.displayA[0], &s.displayA[0], &s.displayB[0]));
            trace(COLOR_COMBINED, &s.displayA[0]);
            break;
        case MODE_XY:
            record.traceColor = COLOR_COMBINED;
            Store(plotdraw::graph_sin_x_y(screens.picture3.Surface(), &record, &s.displayA[0], &s.displayB[0]));
            break;
        default: break;
    }
    // Overlays run in the order they were added, on top of the traces and before the picture is
    // shown. An overlay must not add or clear overlays, since that would invalidate this loop's
    // iterators.
    for (const SingleScreenOverlay& overlay : Overlays()) overlay();
    host.RefreshPicture(Picture::Single);
}

void RollView(DisplayHost& host) {
    InstrumentState& s = state;
    GraphRecord& record = s.secondGraph;
    // Other modes return before the clear, so the single screen keeps its last picture.
    if (s.channelMode != MODE_A && s.channelMode != MODE_B && s.channelMode != MODE_AB) return;
    PrepareSingleScreen();
    if (s.channelMode != MODE_B) {
        record.traceColor = COLOR_A;
        // The roll samples are drawn as they are, without the position correction or magnification
        // of the other views.
        Trace(Picture::Single, record, &s.rollSamplesA[0]);
    }
    if (s.channelMode != MODE_A) {
        record.traceColor = COLOR_B;
        Trace(Picture::Single, record, &s.rollSamplesB[0]);
    }
    host.RefreshPicture(Picture::Single);
}

// False when the FFT library is missing; the view is then switched off.
bool FftView(DisplayHost& host) {
    InstrumentState& s = state;
    // Modes without a spectrum view count as handled: nothing is redrawn, and true keeps the
    // caller from switching the view off.
    if (s.channelMode != MODE_A && s.channelMode != MODE_B && s.channelMode != MODE_AB) return true;
    const bool showA = s.channelMode != MODE_B;
    const bool showB = s.channelMode != MODE_A;
    PrepareDualScreens();
    // The overview must be magnified before the spectrum is computed, because the transform reads
    // its input from these display entries.
    if (showA) MagnifyOverviewA(s.overviewGraph);
    if (showB) MagnifyOverviewB(s.overviewGraph);
    if (showA) {
        s.overviewGraph.traceColor = COLOR_A;
        Trace(Picture::Overview, s.overviewGraph, &s.displayA[0]);
    }
    if (showB) {
        s.overviewGraph.traceColor = COLOR_B;
        Trace(Picture::Overview, s.overviewGraph, &s.displayB[0]);
    }
    // Runs after the overview traces and before the main segment is magnified, since it writes the
    // levels that MagnifyMainA and MagnifyMainB then copy.
    if (showA && !ComputeSpectrumA()) return false;
    if (showB && !ComputeSpectrumB()) return false;
    // Set only once the spectra exist, so a failed transform leaves the zoom unchanged for the
    // ordinary view drawn in its place.
    s.mainGraph.zoomTenths = FFT_MAIN_ZOOM_TENTHS;
    if (showA) MagnifyMainA();
    if (showB) MagnifyMainB();
    if (showA) {
        s.mainGraph.traceColor = COLOR_A;
        Trace(Picture::Main, s.mainGraph, &s.displayA[MAIN_SEGMENT]);
    }
    if (showB) {
        s.mainGraph.traceColor = COLOR_B;
        Trace(Picture::Main, s.mainGraph, &s.displayB[MAIN_SEGMENT]);
    }
    host.RefreshPicture(Picture::Overview);
    host.RefreshPicture(Picture::Main);
    return true;
}

}  // namespace

// The overlay must hold a callable: an empty std::function would throw std::bad_function_call at
// the next single-view refresh.
void AddSingleScreenOverlay(SingleScreenOverlay overlay) { Overlays().push_back(std::move(overlay)); }
void ClearSingleScreenOverlays() { Overlays().clear(); }

// Correction comes first because the dual, single and FFT views all magnify from the corrected
// copies.
void RefreshScreens(DisplayHost& host) {
    CorrectSamples();
    if (state.fftView != 0) {
        if (FftView(host)) return;
        // Without the FFT library the view cannot be shown: it switches itself off and the
        // ordinary view is drawn instead.
        state.fftView = 0;
        // Called with the flag already cleared, so a refresh that the host starts from here takes
        // the ordinary view.
        host.FftViewSwitchedOff();
    }
    // A roll timebase takes precedence over the window layout and draws on the single screen even
    // when dualWindow is 1.
    if (IsRollTimebase(state.timebaseIndex)) RollView(host);
    else if (state.dualWindow == 1) DualView(host);
    else SingleView(host);
}

}  // namespace vireo
