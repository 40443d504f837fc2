// Waveform files (".vro" by convention): the 28 settings that fix what the screens show, then the
// six sample buffers of both channels, one number per line. A file is read and checked completely
// before any of it reaches the state, so a broken file changes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/InstrumentState.h"

namespace vireo {

class ProgramHost;

inline constexpr int WAVEFORM_SETTINGS_LINES = 28;
inline constexpr int FILE_RAW_ENTRIES = RAW_BUFFER_SIZE - 1;          // entries 0..1299
inline constexpr int FILE_DISPLAY_ENTRIES = DISPLAY_BUFFER_SIZE - 1;  // entries 0..1009
inline constexpr int WAVEFORM_FILE_LINES =
    WAVEFORM_SETTINGS_LINES + 2 * FILE_RAW_ENTRIES + 4 * FILE_DISPLAY_ENTRIES;
// The longest line a reader could need is a few dozen blanks around a number; far beyond that the
// file is something else.
inline constexpr size_t WAVEFORM_MAX_BYTES = 4 << 20;

// Sample values the program itself stores: captured and roll samples are bytes; display samples
// run from a difference A - B + 128 with B at its correction limit 256 up to what a magnification
// keeps (the low 16 bits).
inline constexpr int32_t SAMPLE_MIN = 0;
inline constexpr int32_t SAMPLE_MAX = 255;
inline constexpr int32_t DISPLAY_SAMPLE_MIN = -128;
inline constexpr int32_t DISPLAY_SAMPLE_MAX = 65535;

// The file dialog: filter (in the dialog's own form), titles.
inline constexpr const char* WAVEFORM_FILE_FILTER = "vro file(*.vro);;all(*.*)";
inline constexpr const char* WAVEFORM_SAVE_TITLE = "Graph and Config Save";
inline constexpr const char* WAVEFORM_LOAD_TITLE = "Graph and Config Load";

// Everything a waveform file holds, in file order.
struct WaveformRecord {
    std::array<int32_t, WAVEFORM_SETTINGS_LINES> settings{};  // lines 1..28
    std::array<int32_t, FILE_RAW_ENTRIES> rawA{}, rawB{};
    std::array<int32_t, FILE_DISPLAY_ENTRIES> displayA{}, displayB{}, rollA{}, rollB{};
};

// The first thing wrong with a file: its line (from 1; 0 when the file as a whole cannot be read)
// and why.
struct FileProblem {
    int32_t line = 0;
    std::string reason;
};
// "line N: reason", or the reason alone.
std::string DescribeProblem(const FileProblem& problem);

// Checks lines of text against the format: exactly WAVEFORM_FILE_LINES numeric lines (blank lines
// after them are allowed), each within the range of its variable. Fills `record` only on success.
bool ParseWaveform(const std::vector<std::string>& lines, WaveformRecord& record, FileProblem& problem);
// Reads and checks a file.
bool ReadWaveformFile(const std::string& path, WaveformRecord& record, FileProblem& problem);

// The record of the present state, and the file text of a record (CR LF lines).
WaveformRecord CaptureWaveform();
std::string FormatWaveform(const WaveformRecord& record);

// Lines 1..28 into the state; lines 22..24 into both mainGraph and secondGraph; the ground flags
// follow the couplings.
void ApplyWaveformSettings(const WaveformRecord& record);
// The six buffers into the state; the last entry of each buffer is not stored in files and keeps
// its value.
void ApplyWaveformBuffers(const WaveformRecord& record);

// What a load does to the state once the file is good: acquisition held (stopped 1), settings and
// buffers replaced, and the roll recording marked to stay when the settings are applied next.
void ApplyLoadedWaveform(const WaveformRecord& record);

// Data Save: asks for a file name and writes the present state. False when cancelled or when the
// file could not be written (the user has been told, and a file already there is unchanged).
bool SaveWaveformFile();
// Writes the present state to `path`; false with `error` set on failure.
bool WriteWaveformFile(const std::string& path, std::string& error);

// Data Load: asks for a file name and loads it as LoadWaveformFromPath does. False when cancelled
// or refused.
bool LoadWaveformFile(ProgramHost& host);
// Reads and checks `path`; only a good file stops acquisition (capture timer off, stopped 1) and
// replaces settings and buffers. A bad one is refused with a message naming the file and its
// first bad line, and nothing changes. The caller then applies the settings and redraws.
bool LoadWaveformFromPath(ProgramHost& host, const std::string& path);

}  // namespace vireo
