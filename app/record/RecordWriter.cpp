#include "RecordWriter.h"

#include <sys/statvfs.h>
#include <time.h>

#include <algorithm>
#include <chrono>

namespace vireo {

namespace {

using Clock = std::chrono::steady_clock;

int64_t FreeBytes(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return -1;
    return static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
}

}  // namespace

RecordWriter::RecordWriter(std::unique_ptr<CsvRecordingWriter> file, std::string path, size_t chunks,
                           size_t rowsPerChunk, size_t columns, int64_t sizeLimit,
                           std::function<void(RecordChunk&)> prepare)
    : file_(std::move(file)),
      path_(std::move(path)),
      rowsPerChunk_(rowsPerChunk),
      sizeLimit_(sizeLimit),
      prepare_(std::move(prepare)),
      columns_(columns) {
    constexpr size_t MADE_AT_START = 16;
    chunks = std::max<size_t>(chunks, 1);
    pool_.reserve(chunks);
    free_.reserve(chunks);
    queue_.assign(chunks, nullptr);
    for (size_t i = 0; i < chunks; ++i) {
        auto chunk = std::make_unique<RecordChunk>();
        if (i >= chunks - std::min(chunks, MADE_AT_START)) {
            chunk->rows.times.reserve(rowsPerChunk);
            chunk->rows.values.reserve(rowsPerChunk * columns);
        }
        free_.push_back(chunk.get());
        pool_.push_back(std::move(chunk));
    }
}

RecordWriter::~RecordWriter() {
    Finish();
}

bool RecordWriter::Start(const StreamLayout& layout, std::string& error) {
    if (!file_->Begin(layout, error)) return false;
    progress_.bytes = progress_.durableBytes = file_->BytesWritten();
    progress_.freeBytes = FreeBytes(path_);
    thread_ = std::thread([this] { Run(); });
    handle_ = thread_.native_handle();
    pthread_setname_np(handle_, RECORD_THREAD_NAME);
    started_ = true;
    return true;
}

RecordChunk* RecordWriter::Acquire() {
    RecordChunk* chunk = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) return nullptr;
        chunk = free_.back();
        free_.pop_back();
    }
    if (chunk->rows.times.capacity() < rowsPerChunk_) {
        chunk->rows.times.reserve(rowsPerChunk_);
        chunk->rows.values.reserve(rowsPerChunk_ * columns_);
    }
    return chunk;
}

void RecordWriter::Release(RecordChunk* chunk) {
    chunk->droppedBefore = 0;
    chunk->settingsBefore = false;
    chunk->leftOutBefore = 0;
    chunk->measured = chunk->measurementRow = false;
    chunk->rows.Clear();
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(chunk);
}

void RecordWriter::Submit(RecordChunk* chunk) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The pool holds as many chunks as the ring: there is always room for one taken from it.
        queue_[(head_ + queued_) % queue_.size()] = chunk;
        ++queued_;
    }
    wake_.notify_one();
}

void RecordWriter::RequestFinish(int64_t dropped, double droppedAt) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dropped > 0 && !finishing_) finalDropped_ = dropped, finalDroppedAt_ = droppedAt;
        finishing_ = true;
    }
    wake_.notify_one();
}

void RecordWriter::Finish() {
    if (!started_) return;
    RequestFinish();
    if (thread_.joinable()) thread_.join();
}

RecordProgress RecordWriter::Progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

bool RecordWriter::Healthy() const {
    return healthy_.load(std::memory_order_relaxed);
}

double RecordWriter::ThreadCpuSeconds() const {
    if (!thread_.joinable()) return 0.0;
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(handle_, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0.0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

void RecordWriter::Write(RecordChunk& chunk) {
    std::string error;
    bool ok = true;
    if (chunk.droppedBefore > 0) ok = file_->NoteDroppedAt(chunk.droppedAt, chunk.droppedBefore, error);
    if (ok && chunk.settingsBefore) ok = file_->NoteSettingsAt(chunk.settingsAt, chunk.settings, error);
    if (ok && chunk.leftOutBefore > 0) ok = file_->NoteLeftOutAt(chunk.leftOutAt, chunk.leftOutBefore, error);
    if (ok) ok = file_->Write(chunk.rows, error);
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.rows = file_->RowsWritten();
    progress_.bytes = file_->BytesWritten();
    progress_.lastTime = file_->LastTime();
    if (!ok) {
        progress_.failed = true;
        progress_.errorNumber = file_->ErrorNumber();
        progress_.error = error;
        writing_ = false;
        healthy_ = false;
    } else if (sizeLimit_ > 0 && progress_.bytes >= sizeLimit_) {
        progress_.sizeLimitReached = true;
        writing_ = false;
        healthy_ = false;
    }
}

void RecordWriter::MakeDurable() {
    std::string error;
    const bool ok = file_->Flush(error);
    const int64_t freeBytes = FreeBytes(path_);
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.freeBytes = freeBytes;
    if (ok) {
        progress_.durableRows = file_->RowsWritten();
        progress_.durableBytes = file_->BytesWritten();
        progress_.durableTime = file_->LastTime();
    } else if (!progress_.failed) {
        progress_.failed = true;
        progress_.errorNumber = file_->ErrorNumber();
        progress_.error = error;
        writing_ = false;
        healthy_ = false;
    }
}

void RecordWriter::Run() {
    const auto durableEvery =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(DURABLE_SECONDS));
    auto lastSync = Clock::now();
    bool unsynced = false;
    for (;;) {
        RecordChunk* chunk = nullptr;
        bool finishing = false, writing = true;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto ready = [&] { return queued_ > 0 || finishing_; };
            if (unsynced)
                wake_.wait_until(lock, lastSync + durableEvery, ready);
            else
                wake_.wait_for(lock, std::chrono::seconds(1), ready);
            if (queued_ > 0) {
                chunk = queue_[head_];
                head_ = (head_ + 1) % queue_.size();
                --queued_;
            }
            finishing = finishing_ && !chunk;
            writing = writing_;
        }
        if (chunk) {
            // After a failure or the size limit the queue is only emptied.
            if (writing) {
                if (prepare_) prepare_(*chunk);
                Write(*chunk);
                unsynced = true;
            }
            Release(chunk);
        }
        if (finishing) break;
        const auto now = Clock::now();
        if (now - lastSync >= durableEvery) {
            if (unsynced && Healthy())
                MakeDurable();
            else {
                const int64_t freeBytes = FreeBytes(path_);
                std::lock_guard<std::mutex> lock(mutex_);
                progress_.freeBytes = freeBytes;
            }
            unsynced = false;
            lastSync = now;
        }
    }
    std::string error;
    bool failed, writing;
    int64_t dropped;
    double droppedAt;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed = progress_.failed;
        writing = writing_;
        dropped = finalDropped_;
        droppedAt = finalDroppedAt_;
    }
    if (writing && dropped > 0) {
        RecordChunk note;
        note.droppedBefore = dropped;
        note.droppedAt = droppedAt;
        Write(note);
        std::lock_guard<std::mutex> lock(mutex_);
        failed = progress_.failed;
    }
    // A file that failed is closed as it is, its whole lines made durable where the disk still
    // takes that (a full disk does; one gone read-only does not).
    bool durable = false;
    const bool completed = failed ? false : file_->Finish(error);
    if (failed) {
        std::string ignored;
        durable = file_->Flush(ignored);
        file_.reset();
    }
    const int64_t freeBytes = FreeBytes(path_);
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.freeBytes = freeBytes;
    if (completed || durable) {
        progress_.durableRows = progress_.rows;
        progress_.durableBytes = progress_.bytes;
        progress_.durableTime = progress_.lastTime;
    } else if (!failed) {
        progress_.failed = true;
        progress_.errorNumber = file_->ErrorNumber();
        progress_.error = error;
        healthy_ = false;
    }
    progress_.done = true;
}

}  // namespace vireo
