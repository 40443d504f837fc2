// The texts the windows show of a recording: the indicator on the main window's status bar and on
// the control panel, its details, and the checks of the program's --record options. Qt-free.
#pragma once

#include <cstdint>
#include <string>

#include "record/Recorder.h"

namespace vireo {

inline constexpr const char* RECORD_TITLE = "Recording";

// "0:07", "12:34", "1:02:03": elapsed time as a clock shows it, whole seconds.
std::string ElapsedText(double seconds);
// "812 B", "56.2 kB", "3.21 GB": decimal units, three figures.
std::string ByteText(int64_t bytes);

// The indicator beside the status texts while a recording runs: "REC 1:02:03" (short) and, with
// `full`, "REC 1:02:03 · 1234 rows · 56.2 kB · 3.21 GB free" (free space left out when unknown).
std::string IndicatorText(const RecorderStatus& status, bool full);
// What the indicator's tooltip says: the file, what is recorded, rows, bytes, free space and any
// rows lost to a full queue.
std::string IndicatorDetails(const RecorderStatus& status, const std::string& path, RecordWhat what);

// The mark's text as the windows show it: a red dot before `text` (rich text, `text` escaped).
inline constexpr uint32_t RECORD_DOT_COLOUR = 0xE00000;
std::string RecordMarkHtml(const std::string& text);

// What --record FILE and --record-measurements FILE need before any window opens: false with the
// message for standard error when FILE exists (a recording never writes over a file) or its folder
// does not.
bool CheckCommandLineRecording(const std::string& path, std::string& problem);

}  // namespace vireo
