// Writes the start-up sound: a short rising two-tone chime, 16-bit mono PCM at 22050 Hz.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The low byte goes out first, as RIFF files store numbers: 0x1234 becomes 34 12 on any machine.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.WAV\n", argv[0]);
        return 2;
    }
    constexpr uint32_t rate = 22050;
    constexpr double seconds = 0.9;
    const uint32_t count = static_cast<uint32_t>(rate * seconds);
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // 660, 880 and 1320 Hz get 0.3 s each.
        const double frequency = t < 0.3 ? 660.0 : (t < 0.6 ? 880.0 : 1320.0);
        const double segment = std::fmod(t, 0.3);
        // The ramp rises from zero over 5 ms (1/200 s), so a pitch change makes no click; the
        // decay leaves about 7% (e^-2.7) at the segment's end.
        const double envelope = std::exp(-segment * 9.0) * std::min(1.0, segment * 200.0);
        const double value = 0.45 * envelope * std::sin(2 * M_PI * frequency * t);
        // The peak is 0.45 * 32767, about 14745, so the value fits int16_t; the outer cast keeps
        // its bits.
        Put16(samples, static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
    }
    std::vector<uint8_t> file;
    for (char c : {'R', 'I', 'F', 'F'}) file.push_back(static_cast<uint8_t>(c));
    // The size counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // header, then the samples.
    Put32(file, 36 + static_cast<uint32_t>(samples.size()));
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) file.push_back(static_cast<uint8_t>(c));
    Put32(file, 16);
    Put16(file, 1);  // PCM
    Put16(file, 1);  // mono
    Put32(file, rate);
    Put32(file, rate * 2);
    Put16(file, 2);
    Put16(file, 16);
    for (char c : {'d', 'a', 't', 'a'}) file.push_back(static_cast<uint8_t>(c));
    Put32(file, static_cast<uint32_t>(samples.size()));
    file.insert(file.end(), samples.begin(), samples.end());
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose runs even after a short write, and its own failure counts because it flushes buffered
    // bytes.
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
