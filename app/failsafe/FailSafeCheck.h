// The fail-safe check: a live trace judged against a reference from a waveform file. Every
// single-window refresh draws the reference over the live trace and compares the overview segments;
// the verdict is " O K " while the mean deviation stays under the tolerance the user typed.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/InstrumentState.h"

namespace vireo {

inline constexpr const char* SAFE_CAPTION = "Fail Safe  Check Mode";
inline constexpr const char* REFERENCE_DIALOG_TITLE = "Fail Safe Check default file load";
inline constexpr const char* VERDICT_OK = " O K ";
inline constexpr const char* VERDICT_NG = " N.G ";
inline constexpr const char* INITIAL_TOLERANCE = "5%";
inline constexpr int COMPARED_ENTRIES = 500;    // the overview segment
inline constexpr int32_t VERTICAL_RANGE = 256;  // counts from the bottom to the top of a screen

// The reference traces (entries 0..1009 from the display sections of the file; 0..499 are used).
struct FailSafeReferences {
    DisplayBuffer referenceA{}, referenceB{};
};

// What the window shows: the verdict (Label1) and the deviation (Label5).
struct FailSafeLabels {
    std::string verdict;
    std::string deviation;
};

// The mean absolute difference, sum / count rounded (ties to even), in percent of the vertical
// range, rounded the same way.
int32_t DeviationPercent(int32_t sum, int32_t count);

// Judges a deviation against the tolerance text (its leading number, 0 when none): " O K " when the
// tolerance is larger, " N.G " when smaller; equal leaves the verdict as it was. The deviation is
// shown as "<percent>%".
void ShowVerdict(int32_t percent, const std::string& toleranceText, FailSafeLabels& labels);

// The comparisons of channel A, channel B and both channels together.
void err_catch_ch1(const FailSafeReferences& references, const std::string& toleranceText,
                   FailSafeLabels& labels);
void err_catch_ch2(const FailSafeReferences& references, const std::string& toleranceText,
                   FailSafeLabels& labels);
void err_catch_ch_add(const FailSafeReferences& references, const std::string& toleranceText,
                      FailSafeLabels& labels);

// Draws the references in cyan over the single screen and judges, by channelMode; does nothing
// unless failSafeActive is 1. Runs inside the single-window refresh, after the live traces.
void safe_mode_graph_draw(const FailSafeReferences& references, const std::string& toleranceText,
                          FailSafeLabels& labels);

enum class ReferenceLoad { Cancelled, Refused, Loaded };

// LOAD: asks for a reference file and reads it completely. A good file sets the settings of lines
// 1..28 (acquisition goes on) and fills the references; a bad one is refused with a message and
// changes nothing. Cancelled when no file was chosen.
ReferenceLoad LoadReference(FailSafeReferences& references);
// The same without the dialog.
ReferenceLoad LoadReferenceFromPath(const std::string& path, FailSafeReferences& references);

}  // namespace vireo
