#include "CaptureFreshness.h"

#include <tuple>

#include "acquisition/Handshake.h"
#include "acquisition/InstrumentState.h"

namespace vireo {

CaptureFreshness::Settings CaptureFreshness::Present() {
    Settings settings;
    settings.measured = MeasuredSettings::Of(state);
    // The channel status alternates between the blocks of a dual capture: it is no setting.
    static_assert(std::tuple_size_v<decltype(settings.sent)> == SETTINGS_STATUS_ORDER.size() - 1);
    size_t i = 0;
    for (int32_t status : SETTINGS_STATUS_ORDER)
        if (status != STATUS_CHANNEL) settings.sent[i++] = AnswerStatus(status);
    return settings;
}

void CaptureFreshness::CaptureCompleted() {
    const InstrumentState& s = state;
    const Settings present = Present();
    const bool afterSend = s.settingsChanged == 0;
    const bool oneBlock = s.channelMode == MODE_A || s.channelMode == MODE_B;
    known_ = afterSend && (oneBlock || !lastAfterSend_ || last_ == present);
    lastAfterSend_ = afterSend;
    last_ = present;
}

bool CaptureFreshness::Current() const {
    const InstrumentState& s = state;
    if (s.stopped == 1 || IsRollTimebase(s.timebaseIndex)) return true;
    return known_ && last_ == Present();
}

}  // namespace vireo
