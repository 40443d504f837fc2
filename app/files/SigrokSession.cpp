#include "SigrokSession.h"

#include <zip.h>

#include <bit>

namespace vireo {

namespace {

static_assert(std::endian::native == std::endian::little, "chunks are stored as the host's float32");

constexpr const char* SESSION_VERSION = "2";

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// Channel names go into the metadata as INI values: one line each.
bool FitsOneLine(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

SigrokSessionWriter::SigrokSessionWriter(std::string path, ExistingFile existing, size_t chunkSamples)
    : path_(std::move(path)), existing_(existing), chunkSamples_(chunkSamples > 0 ? chunkSamples : 1) {}

SigrokSessionWriter::~SigrokSessionWriter() {
    Abandon();
}

void SigrokSessionWriter::Abandon() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
    file_.Discard();
    pending_.clear();
    stored_.clear();
}

bool SigrokSessionWriter::Begin(const StreamLayout& layout, std::string& error) {
    Abandon();
    if (layout.columns.empty()) return Fail(error, "there are no channels to write");
    for (const StreamColumn& column : layout.columns) {
        if (column.unit != "V")
            return Fail(error, "\"" + column.name + "\" is in " + column.unit +
                                   ", and a sigrok session holds volts only");
        if (!FitsOneLine(column.name)) return Fail(error, "a channel name is empty or spans lines");
    }
    int64_t hertz = 0;
    if (!WholeSampleRate(layout.sampleInterval, hertz, error)) return false;

    if (!file_.Create(path_, existing_, error)) return false;
    int code = 0;
    zip_ = zip_open(file_.TemporaryPath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip_) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        Abandon();
        return false;
    }
    columns_ = layout.columns.size();
    rows_ = EvenRows(1.0 / static_cast<double>(hertz));
    chunks_ = 0;
    version_ = SESSION_VERSION;
    metadata_ = "[global]\n\n[device 1]\nsamplerate=" + std::to_string(hertz) +
                "\ntotal analog=" + std::to_string(columns_) + "\n";
    for (size_t c = 0; c < columns_; ++c)
        metadata_ += "analog" + std::to_string(c + 1) + "=" + layout.columns[c].name + "\n";
    pending_.assign(columns_, {});
    if (!AddEntry("version", version_.data(), version_.size(), error) ||
        !AddEntry("metadata", metadata_.data(), metadata_.size(), error)) {
        Abandon();
        return false;
    }
    return true;
}

bool SigrokSessionWriter::AddEntry(const std::string& name, const void* data, size_t bytes,
                                   std::string& error) {
    zip_source_t* source = zip_source_buffer(zip_, data, bytes, 0);
    if (!source) return Fail(error, zip_strerror(zip_));
    if (zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return Fail(error, zip_strerror(zip_));
    }
    return true;
}

bool SigrokSessionWriter::FlushChunk(std::string& error) {
    if (pending_.empty() || pending_[0].empty()) return true;
    ++chunks_;
    for (size_t c = 0; c < columns_; ++c) {
        stored_.push_back(std::make_unique<std::vector<float>>(std::move(pending_[c])));
        pending_[c].clear();
        const std::vector<float>& samples = *stored_.back();
        const std::string name = "analog-1-" + std::to_string(c + 1) + "-" + std::to_string(chunks_);
        if (!AddEntry(name, samples.data(), samples.size() * sizeof(float), error)) return false;
    }
    return true;
}

bool SigrokSessionWriter::Write(const SampleChunk& chunk, std::string& error) {
    if (!zip_) return Fail(error, "the session was not begun");
    if (chunk.values.size() != chunk.Rows() * columns_)
        return Fail(error, "a chunk of rows does not have a value for every channel");
    if (!rows_.Continue(chunk, error)) {
        Abandon();
        return false;
    }
    for (size_t row = 0; row < chunk.Rows(); ++row) {
        for (size_t c = 0; c < columns_; ++c)
            pending_[c].push_back(static_cast<float>(chunk.values[row * columns_ + c]));
        if (pending_[0].size() >= chunkSamples_ && !FlushChunk(error)) {
            Abandon();
            return false;
        }
    }
    return true;
}

bool SigrokSessionWriter::NoteSettings(const std::string&, std::string& error) {
    Abandon();
    return Fail(error,
                "the settings changed during the recording, and a sigrok session has one sample rate "
                "and one scale for all its samples");
}

bool SigrokSessionWriter::NoteDropped(int64_t rows, std::string& error) {
    Abandon();
    return Fail(error, std::to_string(rows) +
                           " rows were dropped, and a sigrok session cannot mark where samples are missing");
}

bool SigrokSessionWriter::Finish(std::string& error) {
    if (!zip_) return Fail(error, "the session was not begun");
    if (rows_.Count() == 0) {
        Abandon();
        return Fail(error, "there are no samples to write");
    }
    if (!FlushChunk(error)) {
        Abandon();
        return false;
    }
    if (zip_close(zip_) != 0) {
        error = zip_strerror(zip_);
        Abandon();
        return false;
    }
    zip_ = nullptr;
    stored_.clear();
    return file_.Commit(error);
}

}  // namespace vireo
