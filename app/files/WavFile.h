// WAV files of volts: one channel per column, 32-bit IEEE float samples that are the volts
// themselves (as sigrok writes WAV), at the stream's sample rate. sox, sigrok and audio editors open
// them; an audio program plays anything beyond +-1 V clipped. Only evenly spaced volts at a whole
// number of hertz fit: a writer refuses anything else, and it refuses a gap or a settings change,
// which the format has no way to mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/SampleWriter.h"

typedef struct sf_private_tag SNDFILE;

namespace vireo {

class WavFileWriter : public SampleWriter {
public:
    WavFileWriter(std::string path, ExistingFile existing);
    ~WavFileWriter() override;  // an unfinished file is removed
    bool Begin(const StreamLayout& layout, std::string& error) override;
    bool Write(const SampleChunk& chunk, std::string& error) override;
    // A WAV file holds one sample rate and one stretch of samples: both notes are refused.
    bool NoteSettings(const std::string& settings, std::string& error) override;
    bool NoteDropped(int64_t rows, std::string& error) override;
    bool Finish(std::string& error) override;

private:
    void Abandon();

    std::string path_;
    ExistingFile existing_;
    PendingFile file_;
    SNDFILE* sound_ = nullptr;
    size_t columns_ = 0;
    EvenRows rows_;
    std::vector<float> frames_;
};

}  // namespace vireo
