// The program's command table on its real state and settings path (no windows): what each command
// changes, what each query answers, the errors, the waveform's volts against the CSV export, and
// the readings' wait for a capture at the present settings.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "StateFixture.h"
#include "acquisition/Handshake.h"
#include "acquisition/InstrumentState.h"
#include "files/Export.h"
#include "measure/Sweep.h"
#include "remote/ScopeCommands.h"
#include "remote/Session.h"
#include "remote/StateHost.h"

namespace vireo::scpi {
namespace {

constexpr size_t ROOM = 1 << 20;

class ScopeCommandsTest : public test::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        host.ResetSettings();
    }
    // Sends `line`, runs everything it asks (a queued AUTO SET included, and the captures a reading
    // waits for) and returns the replies.
    std::string Send(const std::string& line) {
        session.Receive(line + "\n");
        return Finish();
    }
    std::string Finish() {
        while (session.Run(1000, ROOM) || host.RunQueued() || (session.AwaitingCapture() && Capture())) {
        }
        return std::exchange(session.Output(), std::string());
    }
    // What the capture cycle does meanwhile: a handshake pass takes the settings to the instrument
    // (the restart), the next arms the capture, which completes with the buffers as they are.
    bool Capture() {
        host.RunStep();
        host.RunStep();
        host.CompleteCapture();
        session.CaptureCompleted();
        return true;
    }
    // Sends `line` and runs what can run now, without captures or clock; the replies.
    std::string SendNow(const std::string& line) {
        session.Receive(line + "\n");
        return RunNow();
    }
    std::string RunNow() {
        session.Run(1000, ROOM);
        return std::exchange(session.Output(), std::string());
    }
    // 10 samples high, 10 low on CH.A: 250 kHz at 10 us/div (0.2 us a sample), 50 % duty.
    void SquareOnA() {
        for (int i = 0; i < SAMPLES_PER_BLOCK; ++i)
            s.rawSamplesA[static_cast<size_t>(i)] = (i / 10) % 2 ? 60 : 190;
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        for (std::string entry = session.Errors().Pop(); entry != "0,\"No error\"";
             entry = session.Errors().Pop())
            errors.push_back(entry.substr(0, entry.find(',')));
        return errors;
    }

    StateHost host;
    Session session{host, ScopeCommandTable()};
};

TEST_F(ScopeCommandsTest, SettingsAndTheirQueries) {
    struct Case {
        const char* line;
        const char* reply;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"*IDN?", "Vireo,Vireo DSO,0,0.0\n", {}},
        {":TIM:SCAL 1e-3;:TIM:SCAL?", "1.000000E-03\n", {}},
        {":timebase:scale 1.3ms;:TIMebase:SCALe?", "1.000000E-03\n", {}},  // nearest step
        {":TIMebase:MAIN:SCALe 3E-3;SCAL?", "2.000000E-03\n", {}},         // relative, log-nearest
        {":TIM:SCAL 1e4;:TIM:SCAL?", "1.000000E-05\n", {"-222"}},          // out of range: unchanged
        {":TIM:SCAL 4e-9;:TIM:SCAL MIN;:TIM:SCAL?", "5.000000E-09\n", {"-222"}},
        {":TIM:WIND:SCAL 1us;:TIM:WIND:SCAL?", "1.000000E-06\n", {}},
        {":CHAN1:SCAL 0.5;:CHAN1:SCAL?;:CHAN2:SCAL?", "5.000000E-01;5.000000E+00\n", {}},
        {":CHAN1:SCAL 70 mV;SCAL?", "5.000000E-02\n", {}},
        {":CHAN1:SCAL 6;:CHAN1:SCAL 9mV;:CHAN1:SCAL?", "5.000000E+00\n", {"-222", "-222"}},
        {":CHAN2:COUP DC;COUP?;:CHAN1:COUP?", "DC;AC\n", {}},
        {":CHAN1:COUP gnd;:chan1:coupling?", "GND\n", {}},
        {":CHAN1:COUP XYZ;:CHAN1:COUP;:CHAN1:COUP AC,DC", "", {"-224", "-109", "-108"}},
        {":CHAN3:SCAL?;:CHAN0:DISP ON", "", {"-114", "-114"}},
        {":CHAN2:DISP ON;:CHAN2:DISP?;:TRIG:SOUR?", "1;CHAN2\n", {}},  // as ticking CH.B
        {":CHAN2:DISP 1;:CHAN1:DISP OFF;:CHAN1:DISP?", "0\n", {}},
        {":CHAN1:DISP OFF;:CHAN1:DISP?", "1\n", {}},  // nothing else shown: CH.A comes back on
        {":CHAN1:PROB 10;:CHAN2:PROB?;:CHAN1:SCAL 50;:CHAN1:SCAL?", "10;5.000000E+01\n", {}},
        {":CHAN1:PROB 2;:CHAN1:PROB?;:CHAN1:PROB 11", "1\n", {"-222"}},
        {":TRIG:MODE NORM;MODE?;SOUR EXT;SOUR?;SLOP NEG;SLOP?;COUP TVV;COUP?", "NORM;EXT;NEG;TVV\n", {}},
        {":TRIG:SOUR CHANnel2;:TRIGger:SOURce?", "CHAN2\n", {}},
        {":TRIG:MODE SOMETIMES", "", {"-224"}},
        {":FOO;:CHAN1:SCAL:BAR?;*FOO?;:RUN?", "", {"-113", "-113", "-113", "-113"}},
        {":SYST:ERR?", "0,\"No error\"\n", {}},
        {"*IDN?;*OPC?", "Vireo,Vireo DSO,0,0.0;1\n", {}},
        {"*ESR?;:FOO;*ESR?;*ESR?", "0;32;0\n", {"-113"}},
        {":STOP;:TIM:SCAL 1;:TIM:SCAL?;:RUN;:TIM:SCAL 1;:TIM:SCAL?", "1.000000E-05;1.000000E+00\n", {"-221"}},
        {":TIM:SCAL 1;:TRIG:MODE NORM;:SINGle", "", {"-221", "-221"}},  // no trigger in roll mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.ResetSettings();
        session.Errors().Clear();
        session.eventStatus = 0;
        EXPECT_EQ(Send(c.line), c.reply);
        EXPECT_EQ(Errors(), c.errors);
    }
}

TEST_F(ScopeCommandsTest, RunStopAndSingle) {
    Send(":STOP");
    EXPECT_EQ(s.stopped, 1);
    Send(":STOP");
    EXPECT_EQ(s.stopped, 1);  // a button press would have started it again
    Send(":RUN");
    EXPECT_EQ(s.stopped, 0);
    Send(":SING");
    EXPECT_EQ(s.triggerMode, TRIGGER_SINGLE);
    EXPECT_EQ(s.stopped, 0);
    Send("*RST");
    EXPECT_EQ(s.triggerMode, TRIGGER_AUTO);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ScopeCommandsTest, ResetGivesTheStartSettingsAndKeepsTheCalibration) {
    s.calOffsetA = 100;
    Send(":TIM:SCAL 1ms;:CHAN1:SCAL 0.1;:CHAN2:DISP ON;:CHAN1:PROB 10;:TRIG:SLOP NEG");
    Send("*RST");
    EXPECT_EQ(s.timebaseIndex, 10);
    EXPECT_EQ(s.voltsDivA, 8);
    EXPECT_EQ(s.showB, 0);
    EXPECT_EQ(s.probeFactor, 1);
    EXPECT_EQ(s.triggerSlope, 0);
    EXPECT_EQ(s.calOffsetA, 100);
}

TEST_F(ScopeCommandsTest, AutoscaleHoldsTheSessionUntilItHasFinished) {
    session.Receive(":AUT;*OPC?;:TIM:SCAL?\n");
    EXPECT_FALSE(session.Run(1000, ROOM));
    EXPECT_TRUE(session.Held());
    EXPECT_EQ(session.Output(), "");  // *OPC? waits for the AUTO SET
    // A second client's AUTO SET while the first is queued is refused at once.
    Session other(host, ScopeCommandTable());
    other.Receive(":AUToscale;:SYST:ERR?\n");
    other.Run(1000, ROOM);
    EXPECT_EQ(other.Output().substr(0, 5), "-200,");
    ASSERT_TRUE(host.RunQueued());
    EXPECT_EQ(Finish().substr(0, 2), "1;");
}

TEST_F(ScopeCommandsTest, MeasurementsWithoutAValueAnswerTheNoValueAndTheReason) {
    // A flat trace: nothing to time; channel B is not shown.
    s.rawSamplesA.fill(127);
    std::string reply = Send(":MEAS:FREQ?;:MEAS:VPP? CHAN1;:MEAS:VPP? CHAN2;:MEAS:PHAS? CHAN1,CHAN2");
    EXPECT_EQ(reply, "9.9E37;0.000000E+00;9.9E37;9.9E37\n");
    EXPECT_EQ(Send(":SYST:ERR?;:SYST:ERR?;:SYST:ERR?;:SYST:ERR?"),
              "-230,\"Data corrupt or stale;no edge\";-221,\"Settings conflict;no CH.B\";"
              "-221,\"Settings conflict;no CH.B\";0,\"No error\"\n");
    EXPECT_EQ(Send(":MEAS:VPP? MATH;:MEAS:DEL? CHAN1;:MEAS:DEL? CHAN1,CHAN1"), "");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"-224", "-109", "-224"}));
}

TEST_F(ScopeCommandsTest, MeasurementsOfASquareWave) {
    SquareOnA();
    const std::string frequency = Send(":MEAS:FREQ? CHANnel1");
    EXPECT_NEAR(std::stod(frequency), 250e3, 1.0);
    EXPECT_NEAR(std::stod(Send(":MEAS:DUTY?")), 50.0, 0.5);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// While acquisition runs, a reading is of a capture taken under the settings in force. Right after a
// change it waits, and the client's later commands with it, past a block that was on its way when
// the change came, until a capture taken after the change went out has completed; another client
// goes on meanwhile.
TEST_F(ScopeCommandsTest, ReadingsAfterAChangeWaitForACaptureTakenUnderIt) {
    SquareOnA();
    Capture();
    EXPECT_NEAR(std::stod(SendNow(":MEAS:FREQ?")), 250e3, 1.0);  // at once
    bool resumed = false;
    session.SetResumed([&resumed] { resumed = true; });

    EXPECT_EQ(SendNow(":TIM:SCAL 20us;:MEAS:FREQ? CHAN1;*OPC?"), "");
    EXPECT_TRUE(session.AwaitingCapture());
    EXPECT_EQ(SendNow("*IDN?"), "");
    Session other(host, ScopeCommandTable());
    other.Receive("*IDN?\n");
    other.Run(1000, ROOM);
    EXPECT_EQ(other.Output().substr(0, 6), "Vireo,");

    // The block that was ready before the change reached the instrument.
    host.CompleteCapture();
    session.CaptureCompleted();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(RunNow(), "");
    EXPECT_EQ(host.RunStep(), RUN_RESTART);  // the change goes out
    EXPECT_EQ(RunNow(), "");
    host.RunStep();
    host.CompleteCapture();
    session.CaptureCompleted();
    EXPECT_TRUE(resumed);
    const std::string replies = RunNow();
    EXPECT_NEAR(std::stod(replies), 125e3, 1.0) << replies;
    EXPECT_NE(replies.find(";1\nVireo,"), std::string::npos) << replies;
    EXPECT_FALSE(session.AwaitingCapture());
    // In roll mode the trace rolls on at the settings in force: nothing to wait for.
    EXPECT_EQ(SendNow(":TIM:SCAL 1;*OPC?"), "1\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// A capture of both channels is two blocks, CH.A's loaded first: when the change came between them,
// the capture that completes next holds CH.A's block from before it, and the reading waits for the
// one after.
TEST_F(ScopeCommandsTest, ADualCaptureAcrossAChangeIsNotTakenForOneUnderIt) {
    SquareOnA();
    Send(":CHAN2:DISP ON;:TRIG:SOUR CHAN1");
    Capture();
    Capture();
    EXPECT_NEAR(std::stod(SendNow(":MEAS:FREQ?")), 250e3, 1.0);
    EXPECT_EQ(SendNow(":TIM:SCAL 20us;:MEAS:FREQ?"), "");
    EXPECT_EQ(host.RunStep(), RUN_RESTART);
    host.RunStep();
    host.CompleteCapture();
    session.CaptureCompleted();
    EXPECT_EQ(RunNow(), "");
    host.RunStep();
    host.CompleteCapture();
    session.CaptureCompleted();
    EXPECT_NEAR(std::stod(RunNow()), 125e3, 1.0);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// When no capture comes, the wait runs out on the host's clock: the readings have no value, the
// waveform no points, and the queue says why; until a capture completes, the next readings say so
// at once.
TEST_F(ScopeCommandsTest, AWaitWithoutACaptureRunsOutToNoReading) {
    SquareOnA();
    Capture();
    const double at5Volts = std::stod(SendNow(":MEAS:VPP?"));
    EXPECT_EQ(SendNow(":CHAN1:SCAL 1;:MEAS:VPP?;:WAV:POIN?;:WAV:DATA?;:WAV:PRE?;*OPC?"), "");
    host.now += CaptureWaitSeconds() - 0.5;
    EXPECT_EQ(RunNow(), "");
    host.now += 1.0;
    const std::string replies = RunNow();
    EXPECT_EQ(replies.substr(0, 16), "9.9E37;0;#10;0,0") << replies;
    EXPECT_EQ(replies.substr(replies.size() - 3), ";1\n") << replies;
    const std::vector<std::string> stale(5, "-230");
    EXPECT_EQ(SendNow(":MEAS:FREQ?"), "9.9E37\n");
    EXPECT_EQ(SendNow(":SYST:ERR?"),
              "-230,\"Data corrupt or stale;no capture since the settings changed\"\n");
    EXPECT_EQ(Errors(), stale);
    Capture();
    EXPECT_NEAR(std::stod(SendNow(":MEAS:VPP?")), at5Volts / 5, at5Volts * 0.02);  // the same counts
}

// :SINGle arms one capture; *OPC? answers once it has been taken, and the program stands stopped
// with it: the readings answer from it at once.
TEST_F(ScopeCommandsTest, SingleAnswersOpcOnceItsCaptureIsTaken) {
    SquareOnA();
    Capture();
    EXPECT_EQ(SendNow(":SING;*OPC?"), "");
    EXPECT_EQ(host.RunStep(), RUN_RESTART);
    EXPECT_EQ(host.RunStep(), RUN_ARMED);
    EXPECT_EQ(RunNow(), "");
    host.CompleteCapture();
    session.CaptureCompleted();
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(RunNow(), "1\n");
    const std::string replies = SendNow(":MEAS:FREQ?;:TIM:SCAL 1ms;:TIM:SCAL?");
    EXPECT_NEAR(std::stod(replies), 250e3, 1.0);
    EXPECT_NE(replies.find(";1.000000E-05\n"), std::string::npos) << replies;
    EXPECT_EQ(Errors(), std::vector<std::string>{"-221"});  // the timebase is held while stopped
}

// The waveform's bytes through the preamble give the CSV export's volts; ASCii gives them as written.
TEST_F(ScopeCommandsTest, WaveformVoltsAreTheCsvExportsVolts) {
    Send(":CHAN2:DISP ON;:CHAN2:SCAL 0.2;:CHAN2:COUP DC");
    s.positionB = 140;
    for (int i = 0; i < SAMPLES_PER_BLOCK; ++i) {
        s.rawSamplesA[static_cast<size_t>(i)] = 20 + (i * 7) % 200;
        // Below the levels the position correction would push past the converter's top.
        s.rawSamplesB[static_cast<size_t>(i)] = 230 - (i * 3) % 200;
    }
    const std::string csv = SweepCsv(SweepOf(s));
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const std::string source = ":WAV:SOUR CHAN" + std::to_string(channel + 1);
        std::string preamble = Send(source + ";:WAV:FORM BYTE;:WAV:PRE?");
        std::vector<double> fields;
        std::stringstream fieldStream(preamble);
        for (std::string field; std::getline(fieldStream, field, ',');) fields.push_back(std::stod(field));
        ASSERT_EQ(fields.size(), 10u);
        EXPECT_EQ(fields[2], 500);
        EXPECT_DOUBLE_EQ(fields[4], 0.2e-6);
        const std::string block = Send(":WAV:DATA?");
        ASSERT_EQ(block.substr(0, 5), "#3500");
        ASSERT_EQ(block.size(), 5u + 500u + 1u);
        const std::string ascii = Send(":WAV:FORM ASC;:WAV:DATA?");
        ASSERT_EQ(ascii.back(), '\n');
        std::stringstream asciiStream(ascii.substr(0, ascii.size() - 1));
        std::stringstream csvStream(csv);
        std::string row;
        std::getline(csvStream, row);  // the header
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(std::getline(csvStream, row));
            std::stringstream cells(row);
            std::string time, a, b, value;
            std::getline(cells, time, ',');
            std::getline(cells, a, ',');
            std::getline(cells, b, ',');
            const std::string& expected = channel == 0 ? a : b;
            ASSERT_TRUE(std::getline(asciiStream, value, ','));
            EXPECT_EQ(value, expected) << "sample " << i;
            const auto byte = static_cast<unsigned char>(block[5 + static_cast<size_t>(i)]);
            const double volts = (byte - fields[9]) * fields[7] + fields[8];
            EXPECT_NEAR(volts, std::stod(expected), std::abs(std::stod(expected)) * 1e-5 + 1e-9)
                << "sample " << i;
            EXPECT_NEAR(fields[5] + i * fields[4], std::stod(time), 1e-12);
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ScopeCommandsTest, AHiddenChannelsWaveformIsAnEmptyBlock) {
    EXPECT_EQ(Send(":WAV:SOUR CHAN2;:WAV:POIN?;:WAV:DATA?;:WAV:SOUR?"), "0;#10;CHAN2\n");
    EXPECT_EQ(Send(":WAV:FORM ASC;:WAV:DATA?"), "\n");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"-221", "-221", "-221"}));
}

TEST_F(ScopeCommandsTest, TheErrorQueueIsBoundedAndEndsInOverflow) {
    for (int i = 0; i < 30; ++i) Send(":NOTHING");
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), ERROR_QUEUE_LENGTH);
    EXPECT_EQ(errors.front(), "-113");
    EXPECT_EQ(errors.back(), "-350");
    Send(":NOTHING;*CLS");
    EXPECT_EQ(Send(":SYST:ERR:COUN?"), "0\n");
}

TEST_F(ScopeCommandsTest, AnOverlongLineClosesTheConversation) {
    Send("*OPC?");
    session.Receive(std::string(MAX_LINE_BYTES, 'A'));
    EXPECT_FALSE(session.Closing());
    session.Receive("A");
    EXPECT_TRUE(session.Closing());
    EXPECT_FALSE(session.WantsInput());
    EXPECT_NE(session.Output().find("longer than 65536"), std::string::npos);
}

TEST_F(ScopeCommandsTest, RepliesBeyondTheRoomOverflow) {
    Capture();  // the waveforms answer at once
    std::string line;
    for (int i = 0; i < 100; ++i) line += ":WAV:DATA?;";
    session.Receive(line + "\n");
    session.Run(1000, 10000);
    EXPECT_TRUE(session.Overflowed());
}

}  // namespace
}  // namespace vireo::scpi
