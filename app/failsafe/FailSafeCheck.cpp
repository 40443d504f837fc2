/*
 * Scores the live display traces against reference traces and writes a verdict and a percentage
 * into labels the caller owns. The references come from a waveform file, whose settings are
 * applied as well once it has been read without a problem. On drawing, safe_mode_graph_draw picks
 * the channels by mode, draws their references and passes the summed differences through
 * DeviationPercent to ShowVerdict. Mode, activation and live traces are read from the shared
 * state, so the live buffers must be filled first.
 */
#include "FailSafeCheck.h"

#include <algorithm>
#include <cstdlib>

#include "acquisition/Rounding.h"
#include "common/Messages.h"
#include "display/PlotDraw.h"
#include "display/ScreenRefresh.h"
#include "display/Screens.h"
#include "files/TextFiles.h"
#include "files/WaveformFile.h"

namespace vireo {

namespace {

constexpr int32_t PERCENT = 100;

// Absolute values keep a trace that lies 10 above in one half and 10 below in the other from
// summing to 0.
int32_t SumOfDifferences(const DisplayBuffer& reference, const DisplayBuffer& live) {
    int32_t sum = 0;
    for (int i = 0; i < COMPARED_ENTRIES; ++i) sum += std::abs(reference[i] - live[i]);
    return sum;
}

void DrawReference(const DisplayBuffer& reference) {
    state.secondGraph.traceColor = COLOR_COMBINED;
    state.lastResult = plotdraw::graph_sin(screens.picture3.Surface(), &state.secondGraph, reference.data());
}

}  // namespace

// Rounding twice makes the steps coarse: 5500 over 500 entries is a mean of 11, and 1100 / 256 =
// 4.3 gives 4; 6250 is 12.5, rounded to 12, and 4.69 gives 5. The count must not be 0.
int32_t DeviationPercent(int32_t sum, int32_t count) {
    const int32_t meanDifference = RoundToInt(static_cast<double>(sum) / count);
    return RoundToInt(static_cast<double>(meanDifference * PERCENT) / VERTICAL_RANGE);
}

void ShowVerdict(int32_t percent, const std::string& toleranceText, FailSafeLabels& labels) {
    const double tolerance = LeadingNumber(toleranceText).value_or(0.0);
    // The tolerance keeps its fraction while percent is whole, so 6.5 accepts 6 and rejects 7.
    if (tolerance > percent)
        labels.verdict = VERDICT_OK;
    else if (tolerance < percent)
        labels.verdict = VERDICT_NG;
    labels.deviation = std::to_string(percent) + "%";
}

void err_catch_ch1(const FailSafeReferences& references, const std::string& toleranceText,
                   FailSafeLabels& labels) {
    const int32_t sum = SumOfDifferences(references.referenceA, state.displayA);
    ShowVerdict(DeviationPercent(sum, COMPARED_ENTRIES), toleranceText, labels);
}

void err_catch_ch2(const FailSafeReferences& references, const std::string& toleranceText,
                   FailSafeLabels& labels) {
    const int32_t sum = SumOfDifferences(references.referenceB, state.displayB);
    ShowVerdict(DeviationPercent(sum, COMPARED_ENTRIES), toleranceText, labels);
}

void err_catch_ch_add(const FailSafeReferences& references, const std::string& toleranceText,
                      FailSafeLabels& labels) {
    // Both sums share a divisor of 1000, so a deviation in one channel is halved: 12500 in B alone
    // gives 5% here but 10% in err_catch_ch2.
    const int32_t sum = SumOfDifferences(references.referenceA, state.displayA) +
                        SumOfDifferences(references.referenceB, state.displayB);
    ShowVerdict(DeviationPercent(sum, 2 * COMPARED_ENTRIES), toleranceText, labels);
}

void safe_mode_graph_draw(const FailSafeReferences& references, const std::string& toleranceText,
                          FailSafeLabels& labels) {
    if (state.failSafeActive != 1) return;
    switch (state.channelMode) {
        case MODE_A:
            DrawReference(references.referenceA);
            err_catch_ch1(references, toleranceText, labels);
            break;
        case MODE_B:
            DrawReference(references.referenceB);
            err_catch_ch2(references, toleranceText, labels);
            break;
        case MODE_AB:
            DrawReference(references.referenceA);
            DrawReference(references.referenceB);
            err_catch_ch_add(references, toleranceText, labels);
            break;
        default: break;
    }
}

ReferenceLoad LoadReference(FailSafeReferences& references) {
    const std::string path = AskFileName(
        FileDialogRequest{FileDialogKind::Open, REFERENCE_DIALOG_TITLE, WAVEFORM_FILE_FILTER, ""});
    if (path.empty()) return ReferenceLoad::Cancelled;
    return LoadReferenceFromPath(path, references);
}

ReferenceLoad LoadReferenceFromPath(const std::string& path, FailSafeReferences& references) {
    WaveformRecord record;
    FileProblem problem;
    // Reading into a local record lets a refusal return before settings or references are touched.
    // The message announces the switch-off, but the caller carries it out, as
    // SafeWindow::LoadReferenceAction does.
    if (!ReadWaveformFile(path, record, problem)) {
        ShowMessage("Cannot use \"" + path + "\" as the reference: " + DescribeProblem(problem) +
                        ". The fail-safe check is switched off.",
                    REFERENCE_DIALOG_TITLE);
        return ReferenceLoad::Refused;
    }
    ApplyWaveformSettings(record);
    std::copy(record.displayA.begin(), record.displayA.end(), references.referenceA.begin());
    std::copy(record.displayB.begin(), record.displayB.end(), references.referenceB.begin());
    return ReferenceLoad::Loaded;
}

}  // namespace vireo
