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
    // The settings changed before the next rows. A format that cannot say so (one sample rate and
    // one scale for the whole file) refuses: the rows after it would pass for the rows before.
    virtual bool NoteSettings(const std::string& settings, std::string& error) = 0;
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

// The sample rate of rows `sampleInterval` seconds apart as a whole number of hertz, for the
// formats that store one (WAV, sigrok). False with `error` saying why not: rows that carry their own
// times (0), or a rate such as 2.5 Hz that a whole number would misstate.
bool WholeSampleRate(double sampleInterval, int64_t& hertz, std::string& error);

// Rows at a fixed spacing, checked as they come: each chunk must go on where the last one ended,
// one interval per row, so that a file without a time axis cannot silently join two stretches.
class EvenRows {
public:
    explicit EvenRows(double interval = 0.0) : interval_(interval) {}
    // False with `error` at the first row off the spacing; the count then stays as it was.
    bool Continue(const SampleChunk& chunk, std::string& error);
    int64_t Count() const { return count_; }

private:
    double interval_;
    double firstTime_ = 0.0;
    int64_t count_ = 0;
};

// A file that appears under its name only once it is complete: it is written under a temporary
// name beside `path` (the same extension, ".tmp" and six letters before it) and renamed into place
// by Commit. Replace goes through a symbolic link to the file it names and keeps that file's
// permissions; Refuse never takes the place of a file that is there, even one that came meanwhile.
// Until Commit succeeds the temporary file is removed again on every way out.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { Discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the empty temporary file. False with `error` when `path` may not be written as
    // `existing` says (a file there for Refuse; a folder, another kind of file or a write-protected
    // file for Replace) or the folder takes no new file.
    bool Create(const std::string& path, ExistingFile existing, std::string& error);
    // Where the content is to be written.
    const std::string& TemporaryPath() const { return temporary_; }
    // Makes the temporary file durable and puts it in place of `path`.
    bool Commit(std::string& error);
    // Removes the temporary file, if it is still there.
    void Discard();

private:
    std::string target_, temporary_;
    ExistingFile existing_ = ExistingFile::Refuse;
    unsigned mode_ = 0;
};

}  // namespace vireo
