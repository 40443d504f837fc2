/*
 * Plays a port driver without hardware: each control request is decoded, appended to a log and
 * answered at once, reads from a scripted or counting sequence. The recorder_ functions script and
 * inspect the same process-wide state that the pio_ functions fill. Nothing is locked, so calls
 * must not overlap.
 */
#include "RecordingDriver.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "piodriver.h"

namespace {

constexpr uint8_t FAILED_READ_GARBAGE = 0xEE;

struct Recorder {
    std::vector<RecordedRequest> requests;
    std::optional<std::string> options;
    std::vector<uint8_t> replies;
    size_t reads = 0;
    bool failing = false;
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

// Works for an unaligned record and on any byte order: 78 03 00 00 gives 0x378, which is 888.
uint32_t LittleEndian32(const void* bytes) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Only reads advance the counter. With replies {5, 9} three reads give 5, 9, 5; without replies
// the 256th read wraps to 0.
uint8_t NextReply(Recorder& recorder) {
    size_t k = recorder.reads++;
    if (recorder.replies.empty()) return static_cast<uint8_t>(k + 1);
    return recorder.replies[k % recorder.replies.size()];
}

// Any non-null address serves as the device; the recorder has one log for the whole process.
int deviceToken;

}  // namespace

extern "C" {

VIREO_API void* pio_open(const char* options) {
    Recorder& recorder = TheRecorder();
    // Stored before the refusal check, so the options of a refused open can be examined too.
    recorder.options = options ? std::optional<std::string>(options) : std::nullopt;
    if (options && std::strcmp(options, RECORDER_REFUSE_OPTION) == 0) return nullptr;
    return &deviceToken;
}

VIREO_API int32_t pio_device_io_control(void*, uint32_t code, const void* in, uint32_t inSize, void* out,
                                        uint32_t outSize, uint32_t* returned) {
    Recorder& recorder = TheRecorder();
    // Offset 0 and value -1 remain when the input is too short or the code is unknown; -1 cannot
    // be mistaken for a byte.
    RecordedRequest request{code, inSize, outSize, 0, -1};
    if (in && inSize >= 4) request.offset = LittleEndian32(in);
    if (code == IOCTL_PORT_WRITE_BYTE && in && inSize >= 5)
        request.value = static_cast<const uint8_t*>(in)[4];
    uint32_t given = 0;
    // A failing read still uses up a reply and logs it, while the caller's buffer gets 0xEE and
    // the returned count is 0.
    if (code == IOCTL_PORT_READ_BYTE && out && outSize >= 1) {
        uint8_t reply = NextReply(recorder);
        request.value = reply;
        *static_cast<uint8_t*>(out) = recorder.failing ? FAILED_READ_GARBAGE : reply;
        given = 1;
    }
    recorder.requests.push_back(request);
    if (returned) *returned = recorder.failing ? 0 : given;
    return recorder.failing ? 0 : 1;
}

VIREO_API void pio_close(void*) {}

VIREO_API void recorder_reset(void) {
    TheRecorder() = Recorder{};
}

VIREO_API size_t recorder_count(void) {
    return TheRecorder().requests.size();
}

VIREO_API const RecordedRequest* recorder_requests(void) {
    // The pointer holds only until the next request or reset, either of which may move or free the
    // log.
    return TheRecorder().requests.data();
}

VIREO_API const char* recorder_options(void) {
    const std::optional<std::string>& options = TheRecorder().options;
    return options ? options->c_str() : nullptr;
}

VIREO_API void recorder_set_replies(const uint8_t* replies, size_t count) {
    // The read counter keeps running: {5, 9} set after three reads starts with 9.
    TheRecorder().replies.assign(replies, replies + count);
}

VIREO_API void recorder_set_failing(int32_t failing) {
    TheRecorder().failing = failing != 0;
}

}  // extern "C"
