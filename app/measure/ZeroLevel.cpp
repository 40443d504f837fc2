#include "ZeroLevel.h"

#include "acquisition/Handshake.h"
#include "acquisition/Rounding.h"
#include "calibration/AutoCalibration.h"

namespace vireo {

namespace {

constexpr double CORRECTION_SCALE = 10000.0;
constexpr double POSITION_GAIN_UNIT = 127.0;  // the position gain that moves one value per position

// The display's position correction: the factor a block's samples are scaled by (CorrectSample).
double Correction(double position) {
    return (2.0 * position + CORRECTION_SCALE) / CORRECTION_SCALE;
}

}  // namespace

double CalibrationCorrection() {
    return Correction(CENTRE_LEVEL);
}

double StagePosition(int32_t position, int32_t vposOffset, int32_t vposGain) {
    const int32_t sent = PositionValue(position, vposOffset, vposGain);
    const int32_t asked =
        vposOffset + 1 - RoundToInt(vposGain / POSITION_GAIN_UNIT * (position - CENTRE_LEVEL));
    if (sent == asked || vposGain <= 0) return position;
    // A higher value puts the trace lower, by about one position per gain / 127 values.
    return position + (asked - sent) * POSITION_GAIN_UNIT / vposGain;
}

LevelScale ChannelLevelScale(LevelSource source, bool inputGrounded, int32_t position, int32_t vposOffset,
                             int32_t vposGain) {
    // In converter counts: 0 V on the stage's position, a count worth the calibration's correction.
    double zero = StagePosition(position, vposOffset, vposGain);
    if (inputGrounded) zero -= OFFSET_MARGIN / CalibrationCorrection();
    const double correctedPerCount = Correction(position) / CalibrationCorrection();
    switch (source) {
        case LevelSource::Captured: return {zero, 1.0 / CalibrationCorrection()};
        case LevelSource::Flat: return {static_cast<double>(position), correctedPerCount};
        case LevelSource::Corrected:
        default: return {zero * Correction(position), correctedPerCount};
    }
}

LevelScale ChannelLevelScale(const InstrumentState& s, int channel) {
    const bool b = channel == 1;
    const bool roll = IsRollTimebase(s.timebaseIndex);
    const int32_t ground = b ? s.groundB : s.groundA;
    const LevelSource source = roll          ? LevelSource::Captured
                               : ground == 1 ? LevelSource::Flat
                                             : LevelSource::Corrected;
    return ChannelLevelScale(source, (b ? s.couplingB : s.couplingA) == COUPLING_GND,
                             b ? s.positionB : s.positionA, b ? s.vposOffsetB : s.vposOffsetA,
                             b ? s.vposGainB : s.vposGainA);
}

}  // namespace vireo
