// The present capture as a stream of samples, and its export to a sigrok session or a WAV file (or
// a recording CSV): the File menu's "Export" and vroconv write through here, so both give the same
// volts as "Export CSV..." for the same capture. Qt-free.
#pragma once

#include <string>

#include "acquisition/InstrumentState.h"
#include "files/SampleWriter.h"

namespace vireo {

struct CaptureStream {
    StreamLayout layout;
    SampleChunk rows;
};

// The capture the screens show of `s`, as "Export CSV..." gives it: the shown channels ("CH.A",
// "CH.B", in volts), one row per sample of the TIME A sweep (block mode: its 500 samples; roll mode:
// only the roll samples recorded since the trace started), the time of each from the sweep's first
// slot and the sample interval of the timebase. `s` must hold the constant tables and the derived
// settings.
CaptureStream CaptureOf(const InstrumentState& s);

// Writes a stream through the writer its name asks for (MakeSampleWriter), replacing a file of that
// name only once the new one is complete; on failure any earlier file is left as it was, nothing
// new is left behind, and `error` says why.
bool ExportStream(const std::string& path, const StreamLayout& layout, const SampleChunk& rows,
                  std::string& error);

// The present capture of `state` (CaptureOf) written to `path` by ExportStream.
bool ExportCapture(const std::string& path, std::string& error);

}  // namespace vireo
