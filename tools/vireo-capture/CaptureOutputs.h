// The files vireo-capture writes, each through the program's own writer: the recording CSV through
// the recorder, the waveform file through WriteWaveformFile, sigrok sessions and WAV through the
// sample-stream writers. Each takes the captures as the capture cycle completes them and the roll
// samples as it reads them, from `state`. Qt-free.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CaptureOptions.h"

namespace vireo::capture {

class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
    // Under the settings now in `state`, before the first capture. False with `error`: nothing of
    // the file is left behind.
    virtual bool Start(double now, std::string& error) = 0;
    virtual bool CaptureCompleted(double now, std::string& error) = 0;
    // `count` roll samples of `channel` (0 A, 1 B) are the roll buffer's newest entries.
    virtual bool RollSamplesRead(int channel, int count, double now, std::string& error) = 0;
    // Between cycles: the recorder paces its writer here.
    virtual bool Tick(double now, std::string& error) = 0;
    // Completes the file with everything taken so far.
    virtual bool Finish(std::string& error) = 0;
    // What the file holds, for the summary ("10 captures", "5000 rows").
    virtual std::string Summary() const = 0;
    // Rows on disk so far, where the format counts them as it goes; -1 otherwise.
    virtual int64_t RowsOnDisk() const { return -1; }
    const std::string& Path() const { return path_; }

protected:
    explicit CaptureOutput(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

std::unique_ptr<CaptureOutput> MakeCaptureOutput(const OutputFile& file);

// Before the instrument is opened: the folder must be there and writable, and no file of the name
// (a capture never writes over one). False with `error`.
bool CheckOutputPath(const std::string& path, std::string& error);

// Messages shown through the program's message seam during the run; the run's handler counts them.
int64_t& MessageCount();

}  // namespace vireo::capture
