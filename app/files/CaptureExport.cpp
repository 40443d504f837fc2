#include "CaptureExport.h"

#include <algorithm>
#include <ctime>

#include "measure/Sweep.h"

namespace vireo {

namespace {

constexpr const char* VOLTS = "V";

// Now, as ISO 8601 with the offset from UTC ("2027-01-04T17:05:09+01:00").
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "";
    std::string stamp = text;
    if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
    return stamp;
}

std::string ChannelSettings(const char* name, int32_t voltsDiv, int32_t coupling, int32_t probeFactor) {
    const auto& labels = probeFactor == 10 ? VOLTS_LABELS_10X : VOLTS_LABELS_1X;
    const char* volts =
        voltsDiv >= 0 && voltsDiv < VOLTS_DIV_COUNT ? labels[static_cast<size_t>(voltsDiv)] : "?";
    const char* couplings[] = {"DC", "AC", "GND"};
    const char* couplingName = coupling >= 0 && coupling <= COUPLING_GND ? couplings[coupling] : "?";
    return std::string(name) + " " + volts + " " + couplingName;
}

std::string SettingsLine(const InstrumentState& s) {
    const char* timebase = s.timebaseIndex >= 0 && s.timebaseIndex < TIMEBASE_COUNT
                               ? TIMEBASE_LABELS[static_cast<size_t>(s.timebaseIndex)]
                               : "?";
    return std::string("TIME A ") + timebase + ", " +
           ChannelSettings("CH.A", s.voltsDivA, s.couplingA, s.probeFactor) + ", " +
           ChannelSettings("CH.B", s.voltsDivB, s.couplingB, s.probeFactor) + ", probe " +
           std::to_string(s.probeFactor) + ":1";
}

}  // namespace

CaptureStream CaptureOf(const InstrumentState& s) {
    const Sweep sweep = SweepOf(s);
    CaptureStream capture;
    capture.layout.sampleInterval = sweep.sampleTime;
    capture.layout.startTime = LocalTimeNow();
    capture.layout.settings = SettingsLine(s);
    std::vector<const ChannelSweep*> shown;
    if (sweep.a.shown) {
        capture.layout.columns.push_back({"CH.A", VOLTS});
        shown.push_back(&sweep.a);
    }
    if (sweep.b.shown) {
        capture.layout.columns.push_back({"CH.B", VOLTS});
        shown.push_back(&sweep.b);
    }
    // As in "Export CSV...": roll slots not yet recorded are no samples, so the rows begin where
    // every shown channel has one.
    int first = 0;
    for (const ChannelSweep* channel : shown) first = std::max(first, static_cast<int>(channel->first));
    for (int i = first; i < SAMPLES_PER_SCREEN; ++i) {
        capture.rows.times.push_back(i * sweep.sampleTime);
        for (const ChannelSweep* channel : shown)
            capture.rows.values.push_back(channel->Volts(channel->levels[static_cast<size_t>(i)]));
    }
    return capture;
}

bool ExportStream(const std::string& path, const StreamLayout& layout, const SampleChunk& rows,
                  std::string& error) {
    // The writers keep their own files complete or absent; this keeps the earlier file whole
    // whatever the format, the recording CSV included.
    PendingFile file;
    if (!file.Create(path, ExistingFile::Replace, error)) return false;
    std::unique_ptr<SampleWriter> writer =
        MakeSampleWriter(file.TemporaryPath(), ExistingFile::Replace, error);
    if (!writer) return false;
    if (!writer->Begin(layout, error) || !writer->Write(rows, error) || !writer->Finish(error)) return false;
    writer.reset();
    return file.Commit(error);
}

bool ExportCapture(const std::string& path, std::string& error) {
    const CaptureStream capture = CaptureOf(state);
    return ExportStream(path, capture.layout, capture.rows, error);
}

}  // namespace vireo
