// sigrok session files (".sr", session format 2): a zip holding "version", the "metadata" (an INI
// file naming the sample rate and the analog channels) and the samples of each channel in chunks of
// little-endian float32 volts, "analog-1-C-N" for channel C's N-th chunk. PulseView and sigrok-cli
// open them. Only evenly spaced volts at a whole number of hertz fit: a writer refuses anything
// else, and it refuses a gap or a settings change, which the format has no way to mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/SampleWriter.h"

typedef struct zip zip_t;

namespace vireo {

// Samples of one channel in one chunk file: 4 MiB of float32.
inline constexpr size_t SIGROK_CHUNK_SAMPLES = size_t{1} << 20;

class SigrokSessionWriter : public SampleWriter {
public:
    // `chunkSamples`: samples of a channel per chunk file.
    SigrokSessionWriter(std::string path, ExistingFile existing, size_t chunkSamples = SIGROK_CHUNK_SAMPLES);
    ~SigrokSessionWriter() override;  // an unfinished session leaves no file behind
    bool Begin(const StreamLayout& layout, std::string& error) override;
    bool Write(const SampleChunk& chunk, std::string& error) override;
    // A session holds one sample rate and one stretch of samples: both notes are refused.
    bool NoteSettings(const std::string& settings, std::string& error) override;
    bool NoteDropped(int64_t rows, std::string& error) override;
    bool Finish(std::string& error) override;

private:
    bool AddEntry(const std::string& name, const void* data, size_t bytes, std::string& error);
    bool FlushChunk(std::string& error);
    void Abandon();

    std::string path_;
    ExistingFile existing_;
    size_t chunkSamples_;
    PendingFile file_;
    zip_t* zip_ = nullptr;
    size_t columns_ = 0;
    EvenRows rows_;
    int chunks_ = 0;
    std::string version_, metadata_;
    // libzip reads the entries' contents when the zip is closed; they stay here until then.
    std::vector<std::vector<float>> pending_;
    std::vector<std::unique_ptr<std::vector<float>>> stored_;
};

}  // namespace vireo
