#include "WavFile.h"

#include <sndfile.h>

#include <climits>

namespace vireo {

namespace {

// The RIFF sizes are 32 bits: the samples and the header must stay below 4 GiB.
constexpr uint64_t MAX_SAMPLE_BYTES = 0xFFFFFFFFull - 4096;

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

}  // namespace

WavFileWriter::WavFileWriter(std::string path, ExistingFile existing)
    : path_(std::move(path)), existing_(existing) {}

WavFileWriter::~WavFileWriter() {
    Abandon();
}

void WavFileWriter::Abandon() {
    if (sound_) sf_close(sound_);
    sound_ = nullptr;
    file_.Discard();
}

bool WavFileWriter::Begin(const StreamLayout& layout, std::string& error) {
    Abandon();
    if (layout.columns.empty()) return Fail(error, "there are no channels to write");
    for (const StreamColumn& column : layout.columns)
        if (column.unit != "V")
            return Fail(error, "\"" + column.name + "\" is in " + column.unit +
                                   ", and a WAV file of samples holds volts only");
    int64_t hertz = 0;
    if (!WholeSampleRate(layout.sampleInterval, hertz, error)) return false;
    if (hertz > INT_MAX) return Fail(error, "the sample rate is beyond what a WAV file stores");

    if (!file_.Create(path_, existing_, error)) return false;
    SF_INFO info{};
    info.samplerate = static_cast<int>(hertz);
    info.channels = static_cast<int>(layout.columns.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    sound_ = sf_open(file_.TemporaryPath().c_str(), SFM_WRITE, &info);
    if (!sound_) {
        error = sf_strerror(nullptr);
        Abandon();
        return false;
    }
    // The header as sigrok writes it: the format and the samples, no peak chunk.
    sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    columns_ = layout.columns.size();
    rows_ = EvenRows(1.0 / static_cast<double>(hertz));
    return true;
}

bool WavFileWriter::Write(const SampleChunk& chunk, std::string& error) {
    if (!sound_) return Fail(error, "the file was not begun");
    if (chunk.values.size() != chunk.Rows() * columns_)
        return Fail(error, "a chunk of rows does not have a value for every channel");
    const uint64_t bytes = (static_cast<uint64_t>(rows_.Count()) + chunk.Rows()) * columns_ * sizeof(float);
    if (bytes > MAX_SAMPLE_BYTES) {
        Abandon();
        return Fail(error, "a WAV file holds at most 4 GiB of samples");
    }
    if (!rows_.Continue(chunk, error)) {
        Abandon();
        return false;
    }
    frames_.resize(chunk.values.size());
    for (size_t i = 0; i < chunk.values.size(); ++i) frames_[i] = static_cast<float>(chunk.values[i]);
    const auto count = static_cast<sf_count_t>(chunk.Rows());
    if (sf_writef_float(sound_, frames_.data(), count) != count) {
        error = sf_strerror(sound_);
        Abandon();
        return false;
    }
    return true;
}

bool WavFileWriter::NoteSettings(const std::string&, std::string& error) {
    Abandon();
    return Fail(error,
                "the settings changed during the recording, and a WAV file has one sample rate and one "
                "scale for all its samples");
}

bool WavFileWriter::NoteDropped(int64_t rows, std::string& error) {
    Abandon();
    return Fail(error, std::to_string(rows) +
                           " rows were dropped, and a WAV file cannot mark where samples are missing");
}

bool WavFileWriter::Finish(std::string& error) {
    if (!sound_) return Fail(error, "the file was not begun");
    if (rows_.Count() == 0) {
        Abandon();
        return Fail(error, "there are no samples to write");
    }
    // sf_close writes the final sizes into the header; a failing disk shows up here.
    sf_write_sync(sound_);
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0) {
        error = sf_error_number(closed);
        Abandon();
        return false;
    }
    return file_.Commit(error);
}

}  // namespace vireo
