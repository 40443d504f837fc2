// The recorder's writer thread and the bounded queue that feeds it. The capture cycle takes an empty
// chunk from a pool made at the start, fills it and hands it over; the thread writes it through the
// CSV writer, makes the file durable at least twice a second, and gives the chunk back. The cycle
// never waits for the disk: when no chunk is free (a disk slower than the data), it gets none and
// counts the rows it could not hand over, and the next chunk carries the note of the loss.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/RecordingCsv.h"
#include "measure/Averaging.h"
#include "measure/Sweep.h"

namespace vireo {

// The writer thread's name, as /proc/PID/task/TID/comm shows it.
inline constexpr const char* RECORD_THREAD_NAME = "vireo-record";
// The longest time rows written to the file wait before they are made durable.
inline constexpr double DURABLE_SECONDS = 0.5;

// Rows and the notes that come before them.
struct RecordChunk {
    int64_t droppedBefore = 0;  // rows lost just before these
    double droppedAt = 0.0;     // the time of the first of them
    bool settingsBefore = false;
    double settingsAt = 0.0;
    std::string settings;
    int64_t leftOutBefore = 0;  // captures left out just before these (after the settings note)
    double leftOutAt = 0.0;     // the time of the first of them
    SampleChunk rows;
    // A capture to be measured on the writer thread (the trend, rows of measurements), with the
    // sweep as the screens showed it; `measurementRow`: and a row of its measurements.
    bool measured = false;
    bool measurementRow = false;
    double measuredAt = 0.0;
    MeasuredSettings measuredSettings;
    std::unique_ptr<Sweep> sweep;  // made the first time the chunk carries one
};

// What the file holds, as the writer thread last saw it.
struct RecordProgress {
    int64_t rows = 0, bytes = 0;  // written, whole lines
    double lastTime = 0.0;        // of the last row written
    // Made durable by the last successful sync.
    int64_t durableRows = 0, durableBytes = 0;
    double durableTime = 0.0;
    int64_t freeBytes = -1;
    bool failed = false;
    int errorNumber = 0;
    std::string error;
    bool sizeLimitReached = false;
    bool done = false;  // the thread has finished the file (or given up on it)
};

class RecordWriter {
public:
    // `chunks` chunks of `rowsPerChunk` rows of `columns` values each, made now.
    // `prepare` runs on the writer thread before each chunk is written (it may add rows).
    RecordWriter(std::unique_ptr<CsvRecordingWriter> file, std::string path, size_t chunks,
                 size_t rowsPerChunk, size_t columns, int64_t sizeLimit,
                 std::function<void(RecordChunk&)> prepare);
    ~RecordWriter();  // finishes the file (Finish) if it still runs
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Writes what comes before the rows and starts the thread. False with `error`: no file is left.
    bool Start(const StreamLayout& layout, std::string& error);

    // An empty chunk, or nullptr when the queue is full. Never blocks on the disk. A chunk's
    // buffers are made the first time it is taken (a few at the start), so a recording whose disk
    // keeps up holds only the few chunks it cycles through.
    RecordChunk* Acquire();
    // Hands a chunk over to be written (after its notes); an unused one goes back with Release.
    void Submit(RecordChunk* chunk);
    void Release(RecordChunk* chunk);
    // Lets the thread write every queued chunk, then a note of `dropped` rows lost from `droppedAt`
    // on (when there are any), complete the file and end. Returns at once.
    void RequestFinish(int64_t dropped = 0, double droppedAt = 0.0);
    // RequestFinish, then waits for the thread.
    void Finish();

    RecordProgress Progress() const;
    // Cheap: read on every call of the capture cycle.
    bool Healthy() const;
    size_t RowsPerChunk() const { return rowsPerChunk_; }
    // The writer thread's CPU time in seconds (0 when it is not running).
    double ThreadCpuSeconds() const;

private:
    void Run();
    void Write(RecordChunk& chunk);
    void MakeDurable();

    std::unique_ptr<CsvRecordingWriter> file_;
    std::string path_;
    size_t rowsPerChunk_;
    int64_t sizeLimit_;
    std::function<void(RecordChunk&)> prepare_;
    std::vector<std::unique_ptr<RecordChunk>> pool_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<RecordChunk*> free_;   // capacity: the pool's size
    std::vector<RecordChunk*> queue_;  // a ring of the pool's size
    size_t head_ = 0, queued_ = 0;
    bool finishing_ = false;
    int64_t finalDropped_ = 0;
    double finalDroppedAt_ = 0.0;
    size_t columns_;
    RecordProgress progress_;
    bool writing_ = true;  // false once the file failed or reached its size limit
    std::atomic<bool> healthy_{true};
    std::thread thread_;
    pthread_t handle_{};
    bool started_ = false;
};

}  // namespace vireo
