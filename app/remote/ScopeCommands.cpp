#include "ScopeCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "acquisition/Handshake.h"
#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "autoset/CaptureWait.h"
#include "measure/Averaging.h"
#include "measure/Measurements.h"
#include "measure/Sweep.h"

namespace vireo::scpi {

namespace {

// The panel's lists (Combo1, Combo2..Combo5) and check boxes (Check1) as RemoteHost numbers them.
constexpr int LIST_TIME_B = 0;
constexpr int LIST_TIME_A = 1;
constexpr int LIST_VOLTS_1X[2] = {2, 3};
constexpr int LIST_VOLTS_10X[2] = {4, 5};
constexpr int TRIGGER_LIST_MODE = 0, TRIGGER_LIST_SOURCE = 1, TRIGGER_LIST_SLOPE = 2, TRIGGER_LIST_COUPLE = 3;
constexpr int CHANNELS = 2;
constexpr int32_t PROBE_STEPS[2] = {1, 10};
// A value this close to the first or last step (relatively) is that step, not outside the range.
constexpr double RANGE_SLACK = 1e-6;
// The waveform preamble's format and type numbers, and its x reference.
constexpr int PREAMBLE_FORMAT_BYTE = 0, PREAMBLE_FORMAT_ASCII = 4;
constexpr int PREAMBLE_TYPE_NORMAL = 0, PREAMBLE_TYPE_AVERAGE = 2;
constexpr int VOLT_DIGITS = 6;       // as the CSV export writes them
constexpr int PREAMBLE_DIGITS = 17;  // enough to give back every double
constexpr int32_t BYTE_CEILING = 255;

const char* const CHANNEL_REASONS[CHANNELS] = {NO_CHANNEL_A_TEXT, NO_CHANNEL_B_TEXT};

std::string Number(double value, int digits) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

bool NoParameters(Call& c) {
    if (c.parameters.empty()) return true;
    c.session.Fail(PARAMETER_NOT_ALLOWED, c.parameters.front());
    return false;
}

bool OneParameter(Call& c) {
    if (c.parameters.size() == 1) return true;
    if (c.parameters.empty())
        c.session.Fail(MISSING_PARAMETER);
    else
        c.session.Fail(PARAMETER_NOT_ALLOWED, c.parameters[1]);
    return false;
}

// Whether a reply that reads the capture may be given now. While acquisition runs, a reading is of a
// capture taken under the settings in force: until there is one, the unit waits (Wait: the handler
// returns and runs again later). When none came in time the reply says there is no reading (Stale:
// the reason is in the error queue).
enum class CaptureUse { Current, Wait, Stale };
CaptureUse CaptureFor(Call& c) {
    if (c.host.CaptureCurrent()) return CaptureUse::Current;
    if (c.session.CaptureWaitExpired()) {
        c.session.Fail(DATA_STALE, "no capture since the settings changed");
        return CaptureUse::Stale;
    }
    c.session.AwaitCapture(CaptureWaitSeconds());
    return CaptureUse::Wait;
}

// The channel of a "CHANnel#" header: 0 or 1.
bool HeaderChannel(Call& c, int& channel) {
    const int32_t suffix = c.suffixes.empty() ? 1 : c.suffixes.front();
    if (suffix < 1 || suffix > CHANNELS) {
        c.session.Fail(HEADER_SUFFIX_OUT_OF_RANGE, "CHANnel" + std::to_string(suffix));
        return false;
    }
    channel = suffix - 1;
    return true;
}

// A "CHANnel#" parameter: 0 or 1.
bool ParameterChannel(Call& c, const std::string& text, int& channel) {
    static const std::vector<Node> channels = Choices({"CHANnel#"});
    int32_t suffix = 1;
    if (MatchKeyword(text, channels, suffix) != 0 || suffix < 1 || suffix > CHANNELS) {
        c.session.Fail(ILLEGAL_PARAMETER_VALUE, text);
        return false;
    }
    channel = suffix - 1;
    return true;
}

// A keyword among `choices`: its index.
bool KeywordParameter(Call& c, const std::vector<Node>& choices, int& index) {
    if (!OneParameter(c)) return false;
    int32_t suffix = 1;
    index = MatchKeyword(c.parameters.front(), choices, suffix);
    if (index < 0) {
        c.session.Fail(ILLEGAL_PARAMETER_VALUE, c.parameters.front());
        return false;
    }
    return true;
}

// A numeric setting among `steps` (ascending, positive): MINimum, MAXimum, or a number, which takes
// the nearest step on a logarithmic scale (the steps run 1-2-5). Outside the steps' range: -222.
bool StepParameter(Call& c, NumberUnit unit, const std::vector<double>& steps, int& step) {
    if (!OneParameter(c)) return false;
    static const std::vector<Node> limits = Choices({"MINimum", "MAXimum"});
    const std::string& text = c.parameters.front();
    int32_t suffix = 1;
    switch (MatchKeyword(text, limits, suffix)) {
        case 0: step = 0; return true;
        case 1: step = static_cast<int>(steps.size()) - 1; return true;
        default: break;
    }
    double value = 0.0;
    if (const int error = ParseNumber(text, unit, value); error != NO_ERROR) {
        c.session.Fail(error, text);
        return false;
    }
    if (!(value >= steps.front() * (1 - RANGE_SLACK) && value <= steps.back() * (1 + RANGE_SLACK))) {
        c.session.Fail(DATA_OUT_OF_RANGE, text);
        return false;
    }
    step = 0;
    double best = INFINITY;
    for (size_t i = 0; i < steps.size(); ++i) {
        const double distance = std::abs(std::log(value / steps[i]));
        if (distance < best - 1e-12) best = distance, step = static_cast<int>(i);
    }
    return true;
}

// The time and volts lists are held while acquisition is stopped, the trigger lists and ADD,
// X-Y and SUB in roll mode: the panel greys them, and a remote change is refused the same way.
bool TimeVoltsUsable(Call& c) {
    if (state.stopped != 1) return true;
    c.session.Fail(SETTINGS_CONFLICT, "acquisition stopped");
    return false;
}
bool TriggerUsable(Call& c) {
    if (!IsRollTimebase(state.timebaseIndex)) return true;
    c.session.Fail(SETTINGS_CONFLICT, "no trigger in roll mode");
    return false;
}

std::vector<double> TimebaseSteps() {
    return {state.secondsPerDivTable.begin(), state.secondsPerDivTable.begin() + TIMEBASE_COUNT};
}

std::vector<double> VoltsSteps() {
    std::vector<double> steps;
    for (int i = 0; i < VOLTS_DIV_COUNT; ++i)
        steps.push_back(state.voltsPerDivTable[static_cast<size_t>(i)] * state.probeFactor);
    return steps;
}

double SecondsPerDiv(int32_t index) {
    return index >= 0 && index < TIMEBASE_COUNT ? state.secondsPerDivTable[static_cast<size_t>(index)] : 0.0;
}

void TimebaseHandlers(CommandTable& t) {
    auto set = [](int list) {
        return [list](Call& c) {
            int step = 0;
            if (!TimeVoltsUsable(c) || !StepParameter(c, NumberUnit::Seconds, TimebaseSteps(), step)) return;
            c.host.SelectTimeVoltsList(list, step);
        };
    };
    t.Add(":TIMebase[:MAIN]:SCALe", set(LIST_TIME_A));
    t.Add(":TIMebase[:MAIN]:SCALe?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply(Nr3(SecondsPerDiv(state.timebaseIndex)));
    });
    t.Add(":TIMebase:WINDow:SCALe", set(LIST_TIME_B));
    t.Add(":TIMebase:WINDow:SCALe?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply(Nr3(SecondsPerDiv(state.timebaseB)));
    });
}

void ChannelHandlers(CommandTable& t) {
    t.Add(":CHANnel#:SCALe", [](Call& c) {
        int channel = 0, step = 0;
        if (!HeaderChannel(c, channel) || !TimeVoltsUsable(c) ||
            !StepParameter(c, NumberUnit::Volts, VoltsSteps(), step))
            return;
        c.host.SelectTimeVoltsList((state.probeFactor == 10 ? LIST_VOLTS_10X : LIST_VOLTS_1X)[channel], step);
    });
    t.Add(":CHANnel#:SCALe?", [](Call& c) {
        int channel = 0;
        if (!HeaderChannel(c, channel) || !NoParameters(c)) return;
        const int32_t index = channel == 0 ? state.voltsDivA : state.voltsDivB;
        const double perDiv =
            index >= 0 && index < VOLTS_DIV_COUNT ? state.voltsPerDivTable[static_cast<size_t>(index)] : 0;
        c.session.Reply(Nr3(perDiv * state.probeFactor));
    });
    static const std::vector<Node> couplings = Choices({"DC", "AC", "GND"});
    t.Add(":CHANnel#:COUPling", [](Call& c) {
        int channel = 0, option = 0;
        if (HeaderChannel(c, channel) && KeywordParameter(c, couplings, option))
            c.host.SelectCoupling(channel, option);
    });
    t.Add(":CHANnel#:COUPling?", [](Call& c) {
        int channel = 0;
        if (!HeaderChannel(c, channel) || !NoParameters(c)) return;
        const int32_t coupling = std::clamp(channel == 0 ? state.couplingA : state.couplingB, 0, 2);
        c.session.Reply(couplings[static_cast<size_t>(coupling)].shortForm);
    });
    t.Add(":CHANnel#:DISPlay", [](Call& c) {
        int channel = 0;
        bool on = false;
        if (!HeaderChannel(c, channel) || !OneParameter(c)) return;
        if (const int error = ParseBoolean(c.parameters.front(), on); error != NO_ERROR) {
            c.session.Fail(error, c.parameters.front());
            return;
        }
        // A click on a box already in that state would turn it the other way.
        const bool shown = (channel == 0 ? state.showA : state.showB) != 0;
        if (on != shown) c.host.ClickChannelCheck(channel, on);
    });
    t.Add(":CHANnel#:DISPlay?", [](Call& c) {
        int channel = 0;
        if (HeaderChannel(c, channel) && NoParameters(c))
            c.session.Reply((channel == 0 ? state.showA : state.showB) != 0 ? "1" : "0");
    });
    t.Add(":CHANnel#:PROBe", [](Call& c) {
        int channel = 0, step = 0;
        if (!HeaderChannel(c, channel) ||
            !StepParameter(c, NumberUnit::None, {double(PROBE_STEPS[0]), double(PROBE_STEPS[1])}, step))
            return;
        if (state.probeFactor != PROBE_STEPS[step]) c.host.SetProbe(PROBE_STEPS[step]);
    });
    t.Add(":CHANnel#:PROBe?", [](Call& c) {
        int channel = 0;
        if (HeaderChannel(c, channel) && NoParameters(c)) c.session.Reply(std::to_string(state.probeFactor));
    });
}

void TriggerHandlers(CommandTable& t) {
    struct TriggerList {
        const char* pattern;
        int list;
        std::vector<Node> choices;
        int32_t InstrumentState::*field;
    };
    // The source list's CH1 and CH2 are CHANnel1 and CHANnel2, EXT follows them.
    static const std::vector<TriggerList> lists = {
        {":TRIGger:MODE", TRIGGER_LIST_MODE, Choices({"AUTO", "NORMal", "SINGle"}),
         &InstrumentState::triggerMode},
        {":TRIGger:SOURce", TRIGGER_LIST_SOURCE, Choices({"CHANnel#", "EXTernal"}),
         &InstrumentState::triggerSource},
        {":TRIGger:SLOPe", TRIGGER_LIST_SLOPE, Choices({"POSitive", "NEGative"}),
         &InstrumentState::triggerSlope},
        {":TRIGger:COUPling", TRIGGER_LIST_COUPLE, Choices({"AC", "TVHorizontal", "TVVertical"}),
         &InstrumentState::triggerCouple},
    };
    for (const TriggerList& list : lists) {
        const bool source = list.list == TRIGGER_LIST_SOURCE;
        t.Add(list.pattern, [&list, source](Call& c) {
            if (!OneParameter(c)) return;
            int32_t suffix = 1;
            int value = MatchKeyword(c.parameters.front(), list.choices, suffix);
            if (source && value == 0)
                value = suffix >= 1 && suffix <= CHANNELS ? suffix - 1 : -1;
            else if (source && value == 1)
                value = SOURCE_EXT;
            if (value < 0) {
                c.session.Fail(ILLEGAL_PARAMETER_VALUE, c.parameters.front());
                return;
            }
            if (TriggerUsable(c)) c.host.SelectTriggerList(list.list, value);
        });
        t.Add((std::string(list.pattern) + "?").c_str(), [&list, source](Call& c) {
            if (!NoParameters(c)) return;
            const int32_t value = state.*list.field;
            if (source) {
                c.session.Reply(value == SOURCE_EXT ? "EXT"
                                                    : "CHAN" + std::to_string(std::clamp(value, 0, 1) + 1));
                return;
            }
            const int32_t index = std::clamp(value, 0, static_cast<int32_t>(list.choices.size()) - 1);
            c.session.Reply(list.choices[static_cast<size_t>(index)].shortForm);
        });
    }
}

void AcquisitionHandlers(CommandTable& t) {
    t.Add(":RUN", [](Call& c) {
        if (NoParameters(c) && state.stopped == 1) c.host.PressRunStop();
    });
    t.Add(":STOP", [](Call& c) {
        if (NoParameters(c) && state.stopped != 1) c.host.PressRunStop();
    });
    t.Add(":SINGle", [](Call& c) {
        if (NoParameters(c) && TriggerUsable(c)) c.host.SelectTriggerList(TRIGGER_LIST_MODE, TRIGGER_SINGLE);
    });
    t.Add(":AUToscale", [](Call& c) {
        if (!NoParameters(c)) return;
        Session& session = c.session;
        const std::weak_ptr<bool> alive = session.Alive();
        const bool queued = c.host.QueueAutoSet([&session, alive](bool ran) {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living) return;
            if (!ran) session.Fail(EXECUTION_ERROR, "AUTO SET refused: another procedure runs");
            session.Release();
        });
        if (queued)
            session.Hold();
        else
            session.Fail(EXECUTION_ERROR, "AUTO SET already queued");
    });
}

std::string ReplyOf(Session& session, const Reading& reading, double sign, const char* reasonIfMissing) {
    switch (reading.kind) {
        case Reading::Kind::Value: return Nr3(sign * reading.value);
        case Reading::Kind::UpperBound:
            // The window shows "< bound": the figure is a bound, not a value.
            session.Fail(DATA_STALE, "upper bound only, sampling too slow");
            return Nr3(sign * reading.value);
        case Reading::Kind::Missing: break;
    }
    // A channel not shown is a setting; anything else is the signal's.
    const char* reason = reasonIfMissing ? reasonIfMissing : reading.reason;
    const bool notShown =
        std::string_view(reason) == NO_CHANNEL_A_TEXT || std::string_view(reason) == NO_CHANNEL_B_TEXT;
    session.Fail(notShown ? SETTINGS_CONFLICT : DATA_STALE, ReasonText(reason));
    return NO_VALUE_REPLY;
}

void MeasureHandlers(CommandTable& t) {
    struct Measured {
        const char* pattern;
        Quantity quantity;
    };
    static const Measured quantities[] = {
        {":MEASure:FREQuency?", Quantity::Frequency},
        {":MEASure:PERiod?", Quantity::Period},
        {":MEASure:VPP?", Quantity::PeakToPeak},
        {":MEASure:VMAX?", Quantity::Maximum},
        {":MEASure:VMIN?", Quantity::Minimum},
        {":MEASure:VAVerage?", Quantity::Mean},
        {":MEASure:VRMS?", Quantity::Rms},
        {":MEASure:VAMPlitude?", Quantity::Amplitude},
        {":MEASure:RISetime?", Quantity::RiseTime},
        {":MEASure:FALLtime?", Quantity::FallTime},
        {":MEASure:PWIDth?", Quantity::PositiveWidth},
        {":MEASure:NWIDth?", Quantity::NegativeWidth},
        {":MEASure:DUTYcycle?", Quantity::DutyCycle},
        {":MEASure:OVERshoot?", Quantity::Overshoot},
    };
    for (const Measured& measured : quantities) {
        const Quantity quantity = measured.quantity;
        t.Add(measured.pattern, [quantity](Call& c) {
            int channel = 0;
            if (c.parameters.size() > 1) {
                c.session.Fail(PARAMETER_NOT_ALLOWED, c.parameters[1]);
                return;
            }
            if (c.parameters.size() == 1 && !ParameterChannel(c, c.parameters.front(), channel)) return;
            switch (CaptureFor(c)) {
                case CaptureUse::Wait: return;
                case CaptureUse::Stale: c.session.Reply(NO_VALUE_REPLY); return;
                case CaptureUse::Current: break;
            }
            const Measurements all = Measure(SweepOf(state));
            const ChannelMeasurements& trace = channel == 0 ? all.a : all.b;
            c.session.Reply(
                ReplyOf(c.session, trace[quantity], 1.0, trace.shown ? nullptr : CHANNEL_REASONS[channel]));
        });
    }
    for (const auto& pair : {std::pair{":MEASure:DELay?", PairQuantity::Delay},
                             std::pair{":MEASure:PHASe?", PairQuantity::Phase}}) {
        const PairQuantity quantity = pair.second;
        t.Add(pair.first, [quantity](Call& c) {
            int from = 0, to = 1;
            if (c.parameters.size() == 1 || c.parameters.size() > 2) {
                c.session.Fail(c.parameters.size() == 1 ? MISSING_PARAMETER : PARAMETER_NOT_ALLOWED);
                return;
            }
            if (c.parameters.size() == 2 &&
                (!ParameterChannel(c, c.parameters[0], from) || !ParameterChannel(c, c.parameters[1], to)))
                return;
            if (from == to) {
                c.session.Fail(ILLEGAL_PARAMETER_VALUE, "the same channel twice");
                return;
            }
            switch (CaptureFor(c)) {
                case CaptureUse::Wait: return;
                case CaptureUse::Stale: c.session.Reply(NO_VALUE_REPLY); return;
                case CaptureUse::Current: break;
            }
            const Measurements all = Measure(SweepOf(state));
            // Measured from CH.A to CH.B; the other way round is the same time or angle backwards.
            c.session.Reply(ReplyOf(c.session, all[quantity], from == 0 ? 1.0 : -1.0, nullptr));
        });
    }
}

// The waveform of the session's source: the sweep's channel, or not shown.
const ChannelSweep* SourceOf(Session& session, const Sweep& sweep) {
    const ChannelSweep& channel = session.waveformSource == 0 ? sweep.a : sweep.b;
    if (channel.shown) return &channel;
    session.Fail(SETTINGS_CONFLICT, CHANNEL_REASONS[session.waveformSource]);
    return nullptr;
}

int PointsOf(const ChannelSweep* channel) {
    return channel ? SAMPLES_PER_SCREEN - std::clamp(channel->first, 0, SAMPLES_PER_SCREEN) : 0;
}

void WaveformHandlers(CommandTable& t) {
    static const std::vector<Node> formats = Choices({"BYTE", "ASCii"});
    t.Add(":WAVeform:SOURce", [](Call& c) {
        if (!OneParameter(c)) return;
        int channel = 0;
        if (ParameterChannel(c, c.parameters.front(), channel)) c.session.waveformSource = channel;
    });
    t.Add(":WAVeform:SOURce?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply("CHAN" + std::to_string(c.session.waveformSource + 1));
    });
    t.Add(":WAVeform:FORMat", [](Call& c) {
        int format = 0;
        if (KeywordParameter(c, formats, format))
            c.session.waveformFormat = format == 0 ? WaveformFormat::Byte : WaveformFormat::Ascii;
    });
    t.Add(":WAVeform:FORMat?", [](Call& c) {
        if (NoParameters(c))
            c.session.Reply(c.session.waveformFormat == WaveformFormat::Byte ? "BYTE" : "ASC");
    });
    // Without a capture at the present settings there are no points: the preamble says so.
    t.Add(":WAVeform:POINts?", [](Call& c) {
        if (!NoParameters(c)) return;
        const CaptureUse use = CaptureFor(c);
        if (use == CaptureUse::Wait) return;
        const Sweep sweep = SweepOf(state);
        c.session.Reply(std::to_string(use == CaptureUse::Stale ? 0 : PointsOf(SourceOf(c.session, sweep))));
    });
    t.Add(":WAVeform:PREamble?", [](Call& c) {
        if (!NoParameters(c)) return;
        const CaptureUse use = CaptureFor(c);
        if (use == CaptureUse::Wait) return;
        const Sweep sweep = SweepOf(state);
        const ChannelSweep* channel = use == CaptureUse::Stale ? nullptr : SourceOf(c.session, sweep);
        const bool averaged = !sweep.roll && averaging.Active(state);
        // volts = (byte - position) x CountVolts - zeroOffset x CountVolts: the sweep's Volts().
        const double yIncrement = channel ? channel->CountVolts() : 0.0;
        const double yOrigin = channel ? -channel->zeroOffset * channel->CountVolts() : 0.0;
        const int32_t yReference = channel ? channel->position : 0;
        const int first = channel ? std::clamp(channel->first, 0, SAMPLES_PER_SCREEN) : 0;
        const std::string fields[] = {
            std::to_string(c.session.waveformFormat == WaveformFormat::Byte ? PREAMBLE_FORMAT_BYTE
                                                                            : PREAMBLE_FORMAT_ASCII),
            std::to_string(averaged ? PREAMBLE_TYPE_AVERAGE : PREAMBLE_TYPE_NORMAL),
            std::to_string(PointsOf(channel)),
            std::to_string(averaged ? std::max<int32_t>(averaging.Blocks(), 1) : 1),
            Number(sweep.sampleTime, PREAMBLE_DIGITS),
            Number(first * sweep.sampleTime, PREAMBLE_DIGITS),
            "0",
            Number(yIncrement, PREAMBLE_DIGITS),
            Number(yOrigin, PREAMBLE_DIGITS),
            std::to_string(yReference),
        };
        std::string reply;
        for (const std::string& field : fields) reply += (reply.empty() ? "" : ",") + field;
        c.session.Reply(reply);
    });
    t.Add(":WAVeform:DATA?", [](Call& c) {
        if (!NoParameters(c)) return;
        const CaptureUse use = CaptureFor(c);
        if (use == CaptureUse::Wait) return;
        const Sweep sweep = SweepOf(state);
        const ChannelSweep* channel = use == CaptureUse::Stale ? nullptr : SourceOf(c.session, sweep);
        std::string data;
        if (channel) {
            const int first = std::clamp(channel->first, 0, SAMPLES_PER_SCREEN);
            for (int i = first; i < SAMPLES_PER_SCREEN; ++i) {
                const double level = channel->levels[static_cast<size_t>(i)];
                if (c.session.waveformFormat == WaveformFormat::Byte) {
                    data += static_cast<char>(std::clamp(RoundToInt(level), 0, BYTE_CEILING));
                } else {
                    if (i > first) data += ',';
                    data += Number(channel->Volts(level), VOLT_DIGITS);
                }
            }
        }
        // The bytes as a definite-length block; the volts as text, as the CSV export writes them.
        c.session.Reply(c.session.waveformFormat == WaveformFormat::Byte ? DefiniteBlock(data) : data);
    });
}

void SystemHandlers(CommandTable& t) {
    t.Add(":SYSTem:ERRor[:NEXT]?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply(c.session.Errors().Pop());
    });
    t.Add(":SYSTem:ERRor:COUNt?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply(std::to_string(c.session.Errors().Size()));
    });
    t.Add(":SYSTem:VERSion?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply("1999.0");
    });
}

void CommonHandlers(CommandTable& t) {
    t.Add("*IDN?", [](Call& c) {
        if (NoParameters(c))
            c.session.Reply(std::string(MAKER) + "," + MODEL + "," + SERIAL + "," + c.host.Version());
    });
    t.Add("*RST", [](Call& c) {
        if (!NoParameters(c)) return;
        c.host.ResetSettings();
        c.session.waveformSource = 0;
        c.session.waveformFormat = WaveformFormat::Byte;
    });
    t.Add("*CLS", [](Call& c) {
        if (!NoParameters(c)) return;
        c.session.Errors().Clear();
        c.session.eventStatus = 0;
    });
    // The commands of a session run one after the other, an AUTO SET holding those after it: by the
    // time these run, everything before them has been carried out. A change of the settings while
    // acquisition runs is complete once a capture has been taken under it, as a SINGLE capture is
    // once taken; these wait for that (bounded as the readings are).
    t.Add("*OPC", [](Call& c) {
        if (NoParameters(c) && CaptureFor(c) != CaptureUse::Wait)
            c.session.eventStatus |= ESR_OPERATION_COMPLETE;
    });
    t.Add("*OPC?", [](Call& c) {
        if (NoParameters(c) && CaptureFor(c) != CaptureUse::Wait) c.session.Reply("1");
    });
    t.Add("*WAI", [](Call& c) {
        if (NoParameters(c)) CaptureFor(c);
    });
    t.Add("*TST?", [](Call& c) {
        if (NoParameters(c)) c.session.Reply("0");
    });
    t.Add("*ESR?", [](Call& c) {
        if (!NoParameters(c)) return;
        c.session.Reply(std::to_string(c.session.eventStatus));
        c.session.eventStatus = 0;
    });
    struct Register {
        const char* set;
        const char* query;
        int32_t Session::*field;
    };
    static const Register registers[] = {{"*ESE", "*ESE?", &Session::eventStatusEnable},
                                         {"*SRE", "*SRE?", &Session::serviceRequestEnable}};
    for (const Register& r : registers) {
        t.Add(r.set, [&r](Call& c) {
            if (!OneParameter(c)) return;
            double value = 0;
            if (const int error = ParseNumber(c.parameters.front(), NumberUnit::None, value);
                error != NO_ERROR) {
                c.session.Fail(error, c.parameters.front());
                return;
            }
            if (value < 0 || value > 255) {
                c.session.Fail(DATA_OUT_OF_RANGE, c.parameters.front());
                return;
            }
            c.session.*r.field = RoundToInt(value);
        });
        t.Add(r.query, [&r](Call& c) {
            if (NoParameters(c)) c.session.Reply(std::to_string(c.session.*r.field));
        });
    }
    t.Add("*STB?", [](Call& c) {
        if (!NoParameters(c)) return;
        Session& s = c.session;
        constexpr int32_t ERROR_QUEUE_BIT = 1 << 2, EVENT_BIT = 1 << 5, SUMMARY_BIT = 1 << 6;
        int32_t status = (s.Errors().Size() > 0 ? ERROR_QUEUE_BIT : 0) |
                         ((s.eventStatus & s.eventStatusEnable) != 0 ? EVENT_BIT : 0);
        if ((status & s.serviceRequestEnable) != 0) status |= SUMMARY_BIT;
        s.Reply(std::to_string(status));
    });
}

CommandTable BuildTable() {
    CommandTable table;
    CommonHandlers(table);
    AcquisitionHandlers(table);
    TimebaseHandlers(table);
    ChannelHandlers(table);
    TriggerHandlers(table);
    MeasureHandlers(table);
    WaveformHandlers(table);
    SystemHandlers(table);
    return table;
}

}  // namespace

const CommandTable& ScopeCommandTable() {
    static const CommandTable table = BuildTable();
    return table;
}

void WriteDefaultSettings() {
    InstrumentState& s = state;
    // InitTables gives the start's settings; what it also sets and a start would have read or
    // shown since stays as it is.
    const InstrumentState kept = s;
    InitTables();
    s.calOffsetA = kept.calOffsetA, s.calGainA = kept.calGainA;
    s.calOffsetB = kept.calOffsetB, s.calGainB = kept.calGainB;
    s.vposOffsetA = kept.vposOffsetA, s.vposOffsetB = kept.vposOffsetB;
    s.dualShown = kept.dualShown;
    s.failSafeActive = kept.failSafeActive;
    for (GraphRecord* record : {&s.mainGraph, &s.overviewGraph, &s.secondGraph}) {
        const GraphRecord& before = record == &s.mainGraph       ? kept.mainGraph
                                    : record == &s.overviewGraph ? kept.overviewGraph
                                                                 : kept.secondGraph;
        // The screens' sizes and margins are the window's; only the display options are settings.
        const GraphRecord options = *record;
        *record = before;
        record->sampleStep = options.sampleStep;
        record->dotMode = options.dotMode;
        record->zoomTenths = options.zoomTenths;
        record->interpolate = options.interpolate;
        record->gridOn = options.gridOn;
    }
    s.windowPosition = 0;
    s.stopped = 0;
    s.singleShotState = 0;
    averaging.SetCount(AVERAGING_OFF);
}

double CaptureWaitSeconds() {
    constexpr double RECORDS = 3.0;
    const double record = SecondsPerDiv(state.timebaseIndex) * SAMPLES_PER_SCREEN / SAMPLES_PER_DIVISION;
    return NO_CAPTURE_LIMIT_SECONDS + RECORDS * record;
}

std::string ReasonText(const char* reason) {
    if (!reason || std::string_view(reason) == NO_VALUE_TEXT) return "no edge";
    return reason;
}

}  // namespace vireo::scpi
