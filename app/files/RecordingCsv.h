// The recording CSV: what the recorder and vireo-capture write, and what vroconv reads back to turn
// a finished recording into a sigrok session or a WAV file. Qt-free.
//
//   # Vireo recording
//   # start: 2027-01-04T17:05:09+01:00
//   # settings: <the settings, one line>
//   time (s),CH.A (V),CH.B (V)
//   0,0.125,-0.5
//   0.02,0.126,-0.5
//   # settings at 12.34 s: <the new settings>
//   # dropped 120 rows at 15.2 s
//   # left out 1 capture at 12.34 s: taken before these settings reached the unit
//   ...
//
// Lines end in LF; numbers use "." whatever the locale; the times are seconds since the start; an
// empty field is a value the program had none for. Comment lines start with "# " and may come
// between any two rows. The header line names each column and its unit in parentheses. Every line
// on disk is whole: a file cut short (a crash, a full disk) still reads up to its last whole line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/SampleWriter.h"
#include "files/WaveformFile.h"

namespace vireo {

// The recording CSV writer (also what MakeSampleWriter gives for ".csv"). Rows reach the disk in
// whole lines; Flush makes everything written so far durable (fsync).
class CsvRecordingWriter : public SampleWriter {
public:
    CsvRecordingWriter(std::string path, ExistingFile existing);
    ~CsvRecordingWriter() override;
    bool Begin(const StreamLayout& layout, std::string& error) override;
    bool Write(const SampleChunk& chunk, std::string& error) override;
    bool NoteSettings(const std::string& settings, std::string& error) override;
    bool NoteDropped(int64_t rows, std::string& error) override;
    bool Finish(std::string& error) override;
    // The notes with the time they are at; NoteSettings and NoteDropped put theirs at the last row.
    bool NoteSettingsAt(double time, const std::string& settings, std::string& error);
    bool NoteDroppedAt(double time, int64_t rows, std::string& error);
    // `captures` captures from `time` on are not in the file: they were taken before the settings
    // noted last reached the unit.
    bool NoteLeftOutAt(double time, int64_t captures, std::string& error);
    // Makes every whole line written so far durable.
    bool Flush(std::string& error);
    // Bytes on disk, all of them whole lines.
    int64_t BytesWritten() const { return bytes_; }
    int64_t RowsWritten() const { return rows_; }
    // The time of the last row on disk (0 before the first).
    double LastTime() const { return lastTime_; }
    // The errno of the write that failed (ENOSPC, EIO, EROFS, ...), 0 while none has.
    int ErrorNumber() const { return errno_; }

private:
    bool Append(const std::string& text, bool rows, const SampleChunk* chunk, std::string& error);
    bool Failed(int number, const char* doing, std::string& error);

    std::string path_;
    ExistingFile existing_;
    int fd_ = -1;
    int errno_ = 0;
    int64_t bytes_ = 0, rows_ = 0;
    double lastTime_ = 0.0;
    std::string pending_;
    size_t columns_ = 0;
};

// What a recording CSV holds, read back.
struct RecordingCsv {
    StreamLayout layout;  // sampleInterval: the rows' spacing when even (within rounding), else 0
    SampleChunk rows;
    int64_t droppedRows = 0;        // the sum of the "dropped" notes
    std::vector<double> settingsChanges;  // the times of the settings notes
    int64_t leftOutCaptures = 0;          // the sum of the "left out" notes
};

// Reads and checks a recording CSV (or the program's "Export CSV..." sweep, which is its header
// line and rows alone). Fails on the first line that is neither a comment, the header nor a row of
// as many numbers as the header has columns, naming it in `problem`; a last line cut short is
// dropped as a crash leaves it.
bool ReadRecordingCsv(const std::string& path, RecordingCsv& recording, FileProblem& problem);
bool ParseRecordingCsv(const std::string& text, RecordingCsv& recording, FileProblem& problem);

}  // namespace vireo
