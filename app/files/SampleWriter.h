// One interface for every file that takes a stream of samples: the recording CSV, sigrok sessions
// and WAV. The recorder, the File menu's exports, vroconv and vireo-capture all write through it, so
// a format added later is one writer behind this seam. Qt-free.
//
// A stream is a header (its columns, the sample interval, when it began and under which settings),
// then chunks of rows, each row a time and one value per column; notes about the stream (a settings
// change, rows dropped) may come between chunks. A writer either stores every row it was given or
// says why it could not; it never reports success for rows it did not store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vireo {

// A column of values: its name as other tools show it ("CH.A", "CH.B", "CH.A Frequency") and its SI
// unit ("V", "Hz", "s", "%", "deg").
struct StreamColumn {
    std::string name;
    std::string unit;
};

struct StreamLayout {
    std::vector<StreamColumn> columns;
    // Seconds from one row to the next where the rows are evenly spaced (a block, roll samples);
    // 0 where each row carries its own time (measurements). Formats that store a sample rate (WAV,
    // sigrok) need it, and need 1 / sampleInterval to be a whole number of hertz.
    double sampleInterval = 0.0;
    // When the stream began, ISO 8601 with the offset from UTC ("2027-01-04T17:05:09+01:00").
    std::string startTime;
    // The settings the first rows were measured with, as one line of text.
    std::string settings;
};

// Rows in chunks: times[i] is row i's time in seconds since the stream began, values[i * columns +
// c] its value in column c (volts for samples). NaN stands for "no value" (a measurement the window
// shows without one).
struct SampleChunk {
    std::vector<double> times;
    std::vector<double> values;

    size_t Rows() const { return times.size(); }
    void Clear() {
        times.clear();
        values.clear();
    }
};

class SampleWriter {
public:
    virtual ~SampleWriter() = default;
    // Opens the file and writes what comes before the rows. False with `error` on failure: nothing
    // is left behind then that could pass for a finished file.
    virtual bool Begin(const StreamLayout& layout, std::string& error) = 0;
    virtual bool Write(const SampleChunk& chunk, std::string& error) = 0;
    // The settings changed before the next rows. A format that cannot say so ignores it.
    virtual bool NoteSettings(const std::string& settings, std::string& error) {
        (void)settings;
        (void)error;
        return true;
    }
    // `rows` rows were lost before the next ones (a queue that overflowed). A format that cannot
    // say so must refuse: a file that silently skips is worse than none.
    virtual bool NoteDropped(int64_t rows, std::string& error) = 0;
    // Completes the file. Only then is a container format (zip, RIFF) readable by other tools.
    virtual bool Finish(std::string& error) = 0;
};

// What a writer does with a file that is already there: a recording never writes over one unless
// the user agreed to it (the save dialog asked); an export replaces it only once complete.
enum class ExistingFile { Refuse, Replace };

// The writer for a file name by its extension (".csv", ".sr", ".wav", any case); nullptr for any
// other name, with `error` naming the formats there are.
std::unique_ptr<SampleWriter> MakeSampleWriter(const std::string& path, ExistingFile existing,
                                               std::string& error);

}  // namespace vireo
