#include "RecordRows.h"

#include <algorithm>

#include "measure/Averaging.h"

namespace vireo {

namespace {

template <typename Table>
const char* Label(const Table& table, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : "?";
}

const char* CouplingText(int32_t coupling) {
    switch (coupling) {
        case COUPLING_DC: return "DC";
        case COUPLING_AC: return "AC";
        case COUPLING_GND: return "GND";
        default: return "?";
    }
}

}  // namespace

std::string SettingsDescription(const InstrumentState& s) {
    static constexpr std::array<const char*, 3> MODES = {"AUTO", "NORM", "SINGLE"};
    static constexpr std::array<const char*, 3> SOURCES = {"CH1", "CH2", "EXT"};
    static constexpr std::array<const char*, 2> SLOPES = {"Positive", "Negative"};
    static constexpr std::array<const char*, 3> TRIGGER_COUPLINGS = {"AC", "TV-H", "TV-V"};
    const bool tenToOne = s.probeFactor == 10;
    const auto& volts = tenToOne ? VOLTS_LABELS_10X : VOLTS_LABELS_1X;
    // Appended piece by piece (GCC 12 misreads chains of + on strings at -O3).
    std::string text;
    auto add = [&text](std::initializer_list<const char*> pieces) {
        for (const char* piece : pieces) text.append(piece);
    };
    add({"TIME A ", Label(TIMEBASE_LABELS, s.timebaseIndex), "/div"});
    if (IsRollTimebase(s.timebaseIndex)) add({" (roll)"});
    if (s.channelMode != MODE_B)
        add({"; CH.A ", Label(volts, s.voltsDivA), "/div ", CouplingText(s.couplingA)});
    if (s.channelMode != MODE_A)
        add({"; CH.B ", Label(volts, s.voltsDivB), "/div ", CouplingText(s.couplingB)});
    if (s.channelMode == MODE_ADD) add({"; ADD"});
    if (s.channelMode == MODE_SUB) add({"; SUB"});
    if (s.channelMode == MODE_XY) add({"; X-Y"});
    add({tenToOne ? "; probe 10:1" : "; probe 1:1"});
    if (!IsRollTimebase(s.timebaseIndex)) {
        add({"; trigger ", Label(MODES, s.triggerMode), " ", Label(SOURCES, s.triggerSource), " ",
             Label(SLOPES, s.triggerSlope), " ", Label(TRIGGER_COUPLINGS, s.triggerCouple), " level "});
        text.append(std::to_string(s.triggerLevel));
        if (averaging.Active(s)) {
            add({"; average of "});
            text.append(std::to_string(averaging.Count()));
            add({" captures"});
        }
    }
    return text;
}

const char* UnitSymbol(Unit unit) {
    switch (unit) {
        case Unit::Hertz: return "Hz";
        case Unit::Seconds: return "s";
        case Unit::Volts: return "V";
        case Unit::Percent: return "%";
        case Unit::Degrees: return "deg";
    }
    return "";
}

void TrendPoints::Add(double time, double value) {
    if (points_.size() >= capacity_) Thin();
    points_.push_back({time, value});
}

void TrendPoints::Thin() {
    const size_t older = points_.size() / 4 * 3 / 4 * 4;  // whole groups of four
    size_t kept = 0;
    for (size_t group = 0; group < older; group += 4) {
        const auto begin = points_.begin() + static_cast<std::ptrdiff_t>(group);
        const auto end = begin + 4;
        auto lowest = end, highest = end;
        for (auto point = begin; point != end; ++point) {
            if (std::isnan(point->value)) continue;
            if (lowest == end || point->value < lowest->value) lowest = point;
            if (highest == end || point->value > highest->value) highest = point;
        }
        if (lowest == end) {  // no value in the whole group: one gap stays
            points_[kept++] = *begin;
            continue;
        }
        const TrendPoint first = *std::min(lowest, highest), second = *std::max(lowest, highest);
        points_[kept++] = first;
        if (lowest != highest) points_[kept++] = second;
    }
    const auto rest = points_.begin() + static_cast<std::ptrdiff_t>(older);
    const auto moved = std::copy(rest, points_.end(), points_.begin() + static_cast<std::ptrdiff_t>(kept));
    points_.erase(moved, points_.end());
}

}  // namespace vireo
