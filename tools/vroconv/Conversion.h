// What vroconv makes of a waveform file: the captured record as CSV, and the screens exactly as the
// program draws them right after loading the file.
#pragma once

#include <cstdint>
#include <string>

#include "files/CaptureExport.h"
#include "files/Export.h"
#include "files/RecordingCsv.h"
#include "files/WaveformFile.h"

namespace vireo::vroconv {

// The inner size in pixels of the program's main window when it first opens: start-up arranges the
// windows before they show, which leaves the main window as the window layout arranges it, all of it
// inner area where no window manager frames it.
struct InnerSize {
    int32_t width = 0, height = 0;
};
InnerSize DefaultInnerSize();

// The captured record in CSV, as the program's "Export CSV..." writes it right after loading the
// file: a header line, then one row per sample with the time in seconds from the first sample and
// the volts of each shown channel. Block timebases give the 500 samples of the TIME A sweep as the
// screen shows them (position correction, GND flat at zero); roll timebases the 500 roll samples,
// oldest first. Volts are counted from the channel's position marker. Starts the program state
// afresh.
std::string RecordCsv(const WaveformRecord& record);

// Starts the program state as start-up does, lays the screens out for a main window of
// innerWidth x innerHeight pixels, loads the record as Data Load does, applies the settings and
// redraws through plotdraw: the screens the main window shows after the load, top to bottom, and
// the overview frame, placed as the program's "Export PNG..." places them (ScreensShownFor). The
// pictures stay valid until the screens are redrawn.
ScreenPictures RenderAsProgram(const WaveformRecord& record, int32_t innerWidth, int32_t innerHeight);

// The captured record as a stream of samples, as the program's "Export" writes it to a sigrok
// session or a WAV file right after loading the file: the rows and volts of RecordCsv at the
// timebase's sample rate. Starts the program state afresh.
CaptureStream RecordStream(const WaveformRecord& record);

// Why a recording read back from its CSV cannot become a file of samples at one fixed rate (a
// sigrok session, a WAV file), or "" when it can: rows dropped or settings changed on the way
// (neither format can mark where), rows that are not evenly spaced (measurements, blocks one after
// another), values that are not volts, a sample rate that is not a whole number of hertz, no rows.
std::string FixedRateProblem(const RecordingCsv& recording);

}  // namespace vireo::vroconv
