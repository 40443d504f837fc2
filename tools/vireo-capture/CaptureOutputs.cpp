#include "CaptureOutputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>

#include "acquisition/InstrumentState.h"
#include "display/ScreenRefresh.h"
#include "files/CaptureExport.h"
#include "files/SampleWriter.h"
#include "files/WaveformFile.h"
#include "measure/Sweep.h"
#include "record/Recorder.h"

namespace vireo::capture {

namespace {

std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The shown channels of `state` (0 A, 1 B), in column order.
std::vector<int> ShownChannels() {
    std::vector<int> channels;
    if (state.channelMode != MODE_B) channels.push_back(0);
    if (state.channelMode != MODE_A) channels.push_back(1);
    return channels;
}

const ChannelSweep& ChannelOf(const Sweep& sweep, int channel) {
    return channel == 0 ? sweep.a : sweep.b;
}

// --- the recording CSV, through the recorder the program's recordings use -------------------------

class RecordingOutput : public CaptureOutput {
public:
    explicit RecordingOutput(std::string path) : CaptureOutput(std::move(path)) {}

    bool Start(double now, std::string& error) override {
        RecordOptions options;
        options.path = Path();
        options.existing = ExistingFile::Refuse;
        options.what = RecordWhat::Samples;
        return recorder_.Start(options, state, now, error);
    }
    bool CaptureCompleted(double now, std::string&) override {
        recorder_.CaptureCompleted(state, now);
        return true;
    }
    bool RollSamplesRead(int channel, int count, double now, std::string&) override {
        recorder_.RollSamplesRead(state, channel, count, now);
        return true;
    }
    // The writer's news are asked a few times a second, not at every cycle: asking takes the
    // lock the writer thread holds while it writes.
    bool Tick(double now, std::string& error) override {
        recorder_.Tick(state, now);
        if (now - lastCheck_ < HEALTH_INTERVAL) return true;
        lastCheck_ = now;
        return Healthy(error);
    }
    bool Finish(std::string& error) override {
        recorder_.Stop();
        const RecorderStatus status = recorder_.Status();
        rows_ = status.rowsWritten;
        dropped_ = status.droppedRows;
        if (status.phase == RecorderStatus::Phase::Failed) {
            error = status.message;
            return false;
        }
        return true;
    }
    std::string Summary() const override {
        std::string text = std::to_string(rows_) + " rows";
        if (dropped_ > 0) text += " (" + std::to_string(dropped_) + " rows dropped, marked in the file)";
        return text;
    }
    int64_t RowsOnDisk() const override { return recorder_.Status().rowsWritten; }

private:
    bool Healthy(std::string& error) {
        const RecorderStatus status = recorder_.Status();
        if (status.phase != RecorderStatus::Phase::Failed) return true;
        error = status.message;
        return false;
    }

    static constexpr double HEALTH_INTERVAL = 0.1;  // seconds

    Recorder recorder_;
    double lastCheck_ = 0.0;
    int64_t rows_ = 0, dropped_ = 0;
};

// --- the waveform file: the last capture, as Data Save writes it -----------------------------------

// The screens are drawn into surfaces nobody shows.
class NoWindow : public DisplayHost {
public:
    void RefreshPicture(Picture) override {}
    void FftViewSwitchedOff() override {}
};

class WaveformOutput : public CaptureOutput {
public:
    explicit WaveformOutput(std::string path) : CaptureOutput(std::move(path)) {}

    bool Start(double, std::string&) override { return true; }
    bool CaptureCompleted(double, std::string&) override {
        ++captures_;
        return true;
    }
    bool RollSamplesRead(int, int count, double, std::string&) override {
        rollSamples_ += count;
        return true;
    }
    bool Tick(double, std::string&) override { return true; }
    bool Finish(std::string& error) override {
        if (captures_ == 0 && rollSamples_ == 0) {
            error = "no capture was completed, so there is nothing to save";
            return false;
        }
        // The display buffers of the file are what the screens were drawn from after the capture.
        const int64_t messagesBefore = MessageCount();
        NoWindow window;
        RefreshScreens(window);
        if (MessageCount() != messagesBefore) {
            error = "the screens could not be drawn for the file";
            return false;
        }
        // Data Save replaces a file once it is complete; a capture never replaces one, not even one
        // that appeared while it ran.
        PendingFile file;
        if (!file.Create(Path(), ExistingFile::Refuse, error)) return false;
        return WriteWaveformFile(file.TemporaryPath(), error) && file.Commit(error);
    }
    std::string Summary() const override {
        return captures_ > 0 ? "the last of " + std::to_string(captures_) + " captures"
                             : "the roll trace of " + std::to_string(rollSamples_) + " samples read";
    }

private:
    int64_t captures_ = 0, rollSamples_ = 0;
};

// --- sigrok sessions and WAV: the sample-stream writers -------------------------------------------

class StreamOutput : public CaptureOutput {
public:
    explicit StreamOutput(std::string path) : CaptureOutput(std::move(path)) {}

    bool Start(double, std::string& error) override {
        writer_ = MakeSampleWriter(Path(), ExistingFile::Refuse, error);
        if (!writer_) return false;
        channels_ = ShownChannels();
        // The layout the program's "Export" gives the capture: its columns, interval and settings.
        const StreamLayout layout = CaptureOf(state).layout;
        interval_ = layout.sampleInterval;
        return writer_->Begin(layout, error);
    }

    // A block: the rows "Export" writes of it, right after the rows of the captures before it.
    bool CaptureCompleted(double, std::string& error) override {
        chunk_ = CaptureOf(state).rows;
        for (double& time : chunk_.times) time += static_cast<double>(rows_) * interval_;
        ++captures_;
        return WriteChunk(error);
    }

    // Roll samples come channel by channel; a row is written once every shown channel has its
    // sample of it.
    bool RollSamplesRead(int channel, int count, double, std::string& error) override {
        const Sweep sweep = SweepOf(state);
        const ChannelSweep& c = ChannelOf(sweep, channel);
        const DisplayBuffer& buffer = channel == 0 ? state.rollSamplesA : state.rollSamplesB;
        for (int i = ROLL_LENGTH - count; i < ROLL_LENGTH; ++i)
            pending_[channel].push_back(c.Volts(buffer[static_cast<size_t>(i)]));
        chunk_.Clear();
        while (true) {
            bool complete = true;
            for (int shown : channels_) complete = complete && !pending_[shown].empty();
            if (!complete) break;
            chunk_.times.push_back(static_cast<double>(rows_ + static_cast<int64_t>(chunk_.Rows())) *
                                   interval_);
            for (int shown : channels_) {
                chunk_.values.push_back(pending_[shown].front());
                pending_[shown].pop_front();
            }
        }
        return chunk_.Rows() == 0 || WriteChunk(error);
    }

    bool Tick(double, std::string&) override { return true; }
    bool Finish(std::string& error) override { return writer_ && writer_->Finish(error); }
    std::string Summary() const override {
        std::string text = std::to_string(rows_) + " samples per channel";
        if (captures_ > 0) text += " (" + std::to_string(captures_) + " captures)";
        return text;
    }

private:
    bool WriteChunk(std::string& error) {
        if (!writer_->Write(chunk_, error)) return false;
        rows_ += static_cast<int64_t>(chunk_.Rows());
        return true;
    }

    std::unique_ptr<SampleWriter> writer_;
    std::vector<int> channels_;
    double interval_ = 0.0;
    int64_t rows_ = 0, captures_ = 0;
    SampleChunk chunk_;
    std::deque<double> pending_[2];
};

}  // namespace

int64_t& MessageCount() {
    static int64_t count = 0;
    return count;
}

std::unique_ptr<CaptureOutput> MakeCaptureOutput(const OutputFile& file) {
    switch (file.format) {
        case OutputFormat::Csv: return std::make_unique<RecordingOutput>(file.path);
        case OutputFormat::Waveform: return std::make_unique<WaveformOutput>(file.path);
        case OutputFormat::Sigrok:
        case OutputFormat::Wav: return std::make_unique<StreamOutput>(file.path);
    }
    return nullptr;
}

bool CheckOutputPath(const std::string& path, std::string& error) {
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0) {
        error = "a file of that name is there already; vireo-capture never writes over one";
        return false;
    }
    // A missing folder, or a file where a folder should be, is told below.
    if (errno != ENOENT && errno != ENOTDIR) {
        error = std::strerror(errno);
        return false;
    }
    const std::string folder = FolderOf(path);
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0) {
        error = "the folder \"" + folder + "\" is not there";
        return false;
    }
    if (!S_ISDIR(dir.st_mode)) {
        error = "\"" + folder + "\" is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "the folder \"" + folder + "\" cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vireo::capture
