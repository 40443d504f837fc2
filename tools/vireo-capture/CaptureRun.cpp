#include "CaptureRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "CaptureOutputs.h"
#include "Conversion.h"
#include "acquisition/CaptureCycle.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/PortLink.h"
#include "acquisition/ProgramHost.h"
#include "acquisition/Rounding.h"
#include "acquisition/StartUp.h"
#include "common/Messages.h"
#include "display/Screens.h"
#include "files/ConfigFile.h"
#include "measure/MeasureStatistics.h"
#include "record/RecordRows.h"
#include "ui/ControlActions.h"
#include "ui/SettingsSync.h"
#include "ui/WindowLayout.h"

namespace vireo::capture {

namespace {

using Clock = std::chrono::steady_clock;

// The control panel's capture timer.
constexpr auto CAPTURE_PERIOD = std::chrono::milliseconds(10);
// --continuous runs the next cycle at once while blocks come; a cycle that brought nothing waits
// from this long, doubling up to the timer's period, so that waiting for a trigger costs no core.
constexpr auto FIRST_IDLE_WAIT = std::chrono::microseconds(500);
constexpr double PROGRESS_INTERVAL = 0.25;  // seconds
// At roll timebases there are no captures: --measure measures the trace so far this often.
constexpr double ROLL_MEASURE_INTERVAL = 1.0;
constexpr const char* DEFAULT_DEVICE = "/dev/port";

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Numbers on standard output: "." whatever the locale, as few digits as tell the value exactly.
std::string Number(double value) {
    char text[32];
    const auto [end, problem] = std::to_chars(text, text + sizeof text, value);
    return problem == std::errc() ? std::string(text, end) : std::string();
}

class Run;

// The program host without windows: no screens to redraw (the files and the measurements read the
// samples), no controls to bring in line, no timers but the loop's own.
class HeadlessHost : public ProgramHost {
public:
    HeadlessHost(Run& run, std::string configPath) : run_(run), configPath_(std::move(configPath)) {}

    void RefreshScreens() override {}
    void CaptureCompleted() override;
    void RollSamplesRead(int channel, int count) override;
    void ShowRunState() override {}
    void EndProgram() override { ended = true; }
    double Now() override { return Seconds(Clock::now()); }
    void ShowSplash() override {}
    void FillControlLists() override {}
    void ApplySettingsToControls() override {
        ControlsView view;
        ApplySettingsToState(Now(), screens.picture2.Width(), screens.picture2.Height(), view);
    }
    // The loop is the capture timer.
    void SetCaptureTimer(bool) override {}
    void ArrangeWindows() override {}
    void ShowControlPanel() override {}
    void LoadConfig() override { vireo::LoadConfig(configPath_, &configProblem); }
    // No first-start calibration without a window to ask for the probes: the run says it is
    // uncalibrated instead.
    void SetFirstStartTimer(bool) override {}

    bool ended = false;
    std::string configProblem;

private:
    Run& run_;
    std::string configPath_;
};

class Run {
public:
    Run(const CaptureOptions& options, const RunHooks& hooks) : options_(options), hooks_(hooks) {}

    int Execute();

    void CaptureCompleted();
    void RollSamplesRead(int channel, int count);

private:
    void Say(const std::string& text) const {
        std::fprintf(hooks_.messages, "vireo-capture: %s\n", text.c_str());
    }
    int Fail(int status, const std::string& text) const {
        Say(text);
        return status;
    }
    bool PrepareOutputs();
    std::string ConfigPath(int& status);
    void LayOutScreens();
    void ApplyOptions(HeadlessHost& host);
    void ReportCalibration(const HeadlessHost& host, const std::string& configPath);
    void Loop(HeadlessHost& host);
    void OutputFailed(const CaptureOutput& output, const std::string& error);
    void MeasureNow();
    // The rows on disk are asked of the writers only for the progress line.
    RunProgress Progress(bool withRows) const;
    int Finish(int status);

    const CaptureOptions& options_;
    const RunHooks& hooks_;
    std::vector<std::unique_ptr<CaptureOutput>> outputs_;
    bool outputFailed_ = false;
    MeasurementStatistics statistics_;
    bool measureHeaderWritten_ = false;
    bool measureFailed_ = false;
    Clock::time_point start_;
    int64_t captures_ = 0, rollSamples_ = 0;
    double lastRollMeasure_ = 0.0;
};

void HeadlessHost::CaptureCompleted() {
    run_.CaptureCompleted();
}
void HeadlessHost::RollSamplesRead(int channel, int count) {
    run_.RollSamplesRead(channel, count);
}

bool Run::PrepareOutputs() {
    for (const OutputFile& file : options_.outputs) {
        std::string error;
        if (!CheckOutputPath(file.path, error)) {
            Say("cannot write \"" + file.path + "\": " + error);
            return false;
        }
        outputs_.push_back(MakeCaptureOutput(file));
    }
    return true;
}

std::string Run::ConfigPath(int& status) {
    status = EXIT_DONE;
    if (!options_.config) return CONFIG_FILE_NAME;
    struct stat file {};
    if (stat(options_.config->c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
        status = EXIT_USAGE;
        Say("--config \"" + *options_.config + "\": no such file");
    }
    return *options_.config;
}

// The screens as the main window lays them out when it first opens: the waveform file's display
// buffers are magnified for them.
void Run::LayOutScreens() {
    const vroconv::InnerSize inner = vroconv::DefaultInnerSize();
    const ScreensLayout layout = LayoutScreens(inner.width, inner.height);
    auto pixels = [](double value) { return std::max(RoundToInt(value), 1); };
    screens.picture1.Resize(pixels(layout.picture1Width), pixels(layout.picture1Height));
    screens.picture2.Resize(pixels(layout.picture2Width), pixels(layout.picture2Height));
    screens.picture3.Resize(pixels(layout.picture3Width), pixels(layout.picture3Height));
    SetScreenRecords(screens.picture1.Width(), screens.picture1.Height(), screens.picture2.Width(),
                     screens.picture2.Height(), screens.picture3.Width(), screens.picture3.Height());
}

// The options as the panel's controls would set them, then applied as the panel applies a change.
void Run::ApplyOptions(HeadlessHost& host) {
    if (options_.probeFactor) SetProbe(*options_.probeFactor);
    if (options_.timebase) SelectTimeVoltsList(1, *options_.timebase);
    InstrumentState& s = state;
    for (int c = 0; c < 2; ++c) {
        const ChannelOptions& channel = options_.channels[c];
        if (channel.on) (c == 0 ? s.showA : s.showB) = *channel.on ? 1 : 0;
        // Lists 2 and 3 are the 1:1 probe's volts/div of CH.A and CH.B; both probes' lists hold the
        // same index.
        if (channel.voltsDiv) SelectTimeVoltsList(2 + c, *channel.voltsDiv);
        if (channel.coupling) SelectCoupling(c, *channel.coupling);
        if (channel.position) (c == 0 ? s.positionA : s.positionB) = *channel.position;
    }
    // Checking a channel on the panel makes it the trigger source; here the source is what
    // --trigger says, else CH1 while CH.A is on.
    SelectTriggerSource(options_.triggerSource.value_or(s.showA ? SOURCE_CH1 : SOURCE_CH2));
    if (options_.triggerSlope) SelectTriggerSlope(*options_.triggerSlope);
    if (options_.triggerCouple) SelectTriggerCouple(*options_.triggerCouple);
    if (options_.triggerLevel) s.triggerLevel = *options_.triggerLevel;
    SelectTriggerMode(options_.triggerMode.value_or(s.triggerMode));
    StartPreparation(host.Now());
    host.ApplySettingsToControls();
}

void Run::ReportCalibration(const HeadlessHost& host, const std::string& configPath) {
    if (!host.configProblem.empty()) {
        Say(host.configProblem + " Capturing uncalibrated.");
    } else if (state.calibrationStored == 0) {
        Say("no stored calibration in \"" + configPath +
            "\" (start vireo in that folder once to calibrate the unit, or give --config): capturing "
            "uncalibrated");
    }
}

void Run::OutputFailed(const CaptureOutput& output, const std::string& error) {
    if (!outputFailed_) Say("cannot write \"" + output.Path() + "\": " + error);
    outputFailed_ = true;
}

void Run::MeasureNow() {
    if (!options_.measure || measureFailed_) return;
    statistics_.Add(state);
    std::FILE* out = hooks_.measurements;
    if (!measureHeaderWritten_) {
        std::string header = "time (s)";
        for (const StatisticsRow& row : statistics_.Rows())
            header += "," + row.caption + " (" + UnitSymbol(row.unit) + ")";
        std::fprintf(out, "%s\n", header.c_str());
        measureHeaderWritten_ = true;
    }
    std::string line = Number(std::chrono::duration<double>(Clock::now() - start_).count());
    for (const StatisticsRow& row : statistics_.Rows()) {
        line += ",";
        // A reading without a value (or only a bound) is an empty field, as in a recording.
        if (row.current.HasValue()) line += Number(row.current.value);
    }
    std::fprintf(out, "%s\n", line.c_str());
    if (std::fflush(out) != 0 || std::ferror(out)) {
        measureFailed_ = true;
        Say("cannot write the measurements to standard output");
    }
}

void Run::CaptureCompleted() {
    ++captures_;
    const double now = Seconds(Clock::now());
    for (auto& output : outputs_) {
        std::string error;
        if (!outputFailed_ && !output->CaptureCompleted(now, error)) OutputFailed(*output, error);
    }
    MeasureNow();
}

void Run::RollSamplesRead(int channel, int count) {
    rollSamples_ += count;
    const double now = Seconds(Clock::now());
    for (auto& output : outputs_) {
        std::string error;
        if (!outputFailed_ && !output->RollSamplesRead(channel, count, now, error))
            OutputFailed(*output, error);
    }
}

RunProgress Run::Progress(bool withRows) const {
    RunProgress progress;
    progress.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start_).count();
    progress.captures = captures_;
    progress.rollSamples = rollSamples_;
    if (!withRows) return progress;
    for (const auto& output : outputs_)
        if (const int64_t rows = output->RowsOnDisk(); rows >= 0) progress.rowsWritten += rows;
    return progress;
}

void Run::Loop(HeadlessHost& host) {
    const bool continuous = options_.until == Until::Continuous;
    Clock::time_point nextTick = Clock::now();
    auto idleWait = std::chrono::microseconds(0);
    double lastProgress = 0.0;
    while (true) {
        const int64_t capturesBefore = captures_, rollBefore = rollSamples_;
        const int32_t alternateBefore = state.alternateToB;
        CaptureCycle(host);
        const double now = host.Now();
        for (auto& output : outputs_) {
            std::string error;
            if (!outputFailed_ && !output->Tick(now, error)) OutputFailed(*output, error);
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        if (options_.measure && IsRollTimebase(state.timebaseIndex) &&
            elapsed - lastRollMeasure_ >= ROLL_MEASURE_INTERVAL) {
            lastRollMeasure_ = elapsed;
            MeasureNow();
        }
        const RunProgress progress = Progress(false);
        if (hooks_.progress && elapsed - lastProgress >= PROGRESS_INTERVAL) {
            lastProgress = elapsed;
            hooks_.progress(Progress(true), false);
        }

        if (host.ended || outputFailed_ || measureFailed_) return;
        if (options_.until == Until::Captures && captures_ >= options_.captures) return;
        if (options_.until == Until::Duration && elapsed >= options_.durationSeconds) return;
        // SINGLE stops acquisition after its capture.
        if (state.triggerMode == TRIGGER_SINGLE && state.stopped != 0 && captures_ > 0) return;
        if (hooks_.stopRequested && hooks_.stopRequested(progress)) return;

        if (continuous) {
            const bool brought = captures_ != capturesBefore || rollSamples_ != rollBefore ||
                                 state.alternateToB != alternateBefore;
            if (brought) {
                idleWait = std::chrono::microseconds(0);
                continue;
            }
            idleWait =
                std::min<std::chrono::microseconds>(std::max(FIRST_IDLE_WAIT, idleWait * 2), CAPTURE_PERIOD);
            std::this_thread::sleep_for(idleWait);
        } else {
            // A timer that fell behind does not run the missed ticks one after another.
            nextTick = std::max(nextTick + CAPTURE_PERIOD, Clock::now());
            std::this_thread::sleep_until(nextTick);
        }
    }
}

int Run::Finish(int status) {
    // The progress line goes before anything else is said.
    if (hooks_.progress) hooks_.progress(Progress(true), true);
    for (auto& output : outputs_) {
        std::string error;
        if (!output->Finish(error)) {
            Say("cannot complete \"" + output->Path() + "\": " + error);
            status = status == EXIT_DONE ? EXIT_OUTPUT : status;
        } else if (hooks_.summary) {
            Say(output->Path() + ": " + output->Summary());
        }
    }
    return status;
}

int Run::Execute() {
    MessageCount() = 0;
    std::string lastMessage;
    SetMessageHandler([this, &lastMessage](const MessageRequest& request) {
        ++MessageCount();
        // A unit that stays away says so at every probe; once is enough on a terminal.
        if (request.text != lastMessage) Say(request.text);
        lastMessage = request.text;
        return MessageAnswer::Ok;
    });
    struct Restore {
        ~Restore() { SetMessageHandler(nullptr); }
    } restore;

    if (!PrepareOutputs()) return EXIT_OUTPUT;
    int status = EXIT_DONE;
    const std::string configPath = ConfigPath(status);
    if (status != EXIT_DONE) return status;
    if (options_.device) setenv("VIREO_PORT_DEVICE", options_.device->c_str(), 1);
    const char* deviceVariable = std::getenv("VIREO_PORT_DEVICE");
    const std::string device = deviceVariable && *deviceVariable ? deviceVariable : DEFAULT_DEVICE;

    ResetState();
    LayOutScreens();
    HeadlessHost host(*this, configPath);
    StartUp(host);
    if (state.deviceHandle == portlink::INVALID_HANDLE) {
        return Fail(EXIT_INSTRUMENT, "cannot open the device \"" + device + "\"");
    }
    ReportCalibration(host, configPath);
    for (const std::string& note : options_.notes) Say(note);
    ApplyOptions(host);

    start_ = Clock::now();
    const double now = host.Now();
    for (size_t i = 0; i < outputs_.size(); ++i) {
        std::string error;
        if (outputs_[i]->Start(now, error)) continue;
        Say("cannot write \"" + outputs_[i]->Path() + "\": " + error);
        // Nothing was captured: the files already begun go again, so that a refused run leaves
        // nothing behind (none of them was there before).
        for (size_t begun = 0; begun < i; ++begun) {
            std::string ignored;
            outputs_[begun]->Finish(ignored);
            std::error_code kept;
            std::filesystem::remove(outputs_[begun]->Path(), kept);
        }
        CloseDevice();
        return EXIT_OUTPUT;
    }

    Loop(host);
    CloseDevice();
    if (host.ended)
        status = EXIT_INSTRUMENT;
    else if (outputFailed_ || measureFailed_)
        status = EXIT_OUTPUT;
    if (host.ended) {
        Say(captures_ == 0 && rollSamples_ == 0
                ? "no instrument answers on \"" + device + "\""
                : "the instrument was lost: the files hold what was captured until then");
    }
    return Finish(status);
}

}  // namespace

int RunCapture(const CaptureOptions& options, const RunHooks& hooks) {
    Run run(options, hooks);
    return run.Execute();
}

}  // namespace vireo::capture
