// The unit's side of the handshake: the order of its statuses, restarts, held and roll modes, and
// the register level underneath.
#include <dlfcn.h>

#include <iterator>

#include "SimHarness.h"
#include "piodriver.h"

namespace vireo::sim::test {

namespace {

// Tests note the size of the log before a pass and get only what that pass answered. The start
// must not lie beyond the end of the log.
std::vector<int32_t> Since(const std::vector<int32_t>& log, size_t start) {
    return std::vector<int32_t>(log.begin() + static_cast<std::ptrdiff_t>(start), log.end());
}

// The first list is a copy, so extending it leaves the caller's list alone.
std::vector<int32_t> Concat(std::vector<int32_t> first, const std::vector<int32_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The answers of a pass that brings a block: the settings are asked again after every capture, not
// only after a change.
const std::vector<int32_t> CAPTURE_PASS = Concat({STATUS_MODE, STATUS_RUN, STATUS_BLOCK}, SETTINGS_ORDER);

}  // namespace

TEST(SimProtocol, PowerOnAsksSettingsThenDeliversABlockEveryPass) {
    SimPort port("ideal");
    ScriptedPc pc(port.handle);
    pc.Pass();
    EXPECT_EQ(pc.answered, SETTINGS_ORDER) << "a unit that knows no settings asks for them first";
    EXPECT_TRUE(pc.blocks.empty());

    for (int pass = 1; pass <= 5; ++pass) {
        size_t start = pc.answered.size();
        // One tick is enough for a block: the unit captures on the answer to its run status and
        // presents the block before the same pass gets to the settings.
        pc.Tick();
        EXPECT_EQ(Since(pc.answered, start), CAPTURE_PASS) << "pass " << pass;
        EXPECT_EQ(pc.blocks.size(), static_cast<size_t>(pass));
    }
    EXPECT_EQ(SimModule::Get().Statistic("blocks_acknowledged"), 5.0);
    EXPECT_EQ(SimModule::Get().Statistic("triggered_captures"), 5.0);
}

TEST(SimProtocol, RestartTakesTheNewSettingsBeforeTheNextCapture) {
    SimPort port("ideal");  // channel A: 20 kHz sine of 4 V peak
    ScriptedPc pc(port.handle);
    ASSERT_TRUE(pc.RunUntilBlocks(1));
    // 8 V peak to peak at 5 V/div are 51.2 counts. After the change to 2 V/div the same signal
    // spans 128, so the height of the picture tells which setting a block was captured with.
    EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 4 * COUNTS_PER_DIVISION / 5, 1);

    pc.answers.inputA = GAIN_2V + AC;
    // The new answer is in place before the flag is raised, because the pass that sends the
    // restart also delivers the settings.
    pc.settingsChanged = true;
    size_t start = pc.answered.size();
    pc.Pass();
    EXPECT_EQ(Since(pc.answered, start), Concat({STATUS_MODE, STATUS_RUN}, SETTINGS_ORDER))
        << "255 answers the run status and the settings follow in the same pass";
    EXPECT_EQ(pc.blocks.size(), 1u);
    EXPECT_EQ(SimModule::Get().Statistic("restarts"), 1.0);

    ASSERT_TRUE(pc.RunUntilBlocks(1, 1));
    EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 4 * COUNTS_PER_DIVISION / 2, 1);
}

TEST(SimProtocol, RestartDropsABlockCapturedWithOlderSettings) {
    SimPort port("ideal,slow=3");
    ScriptedPc pc(port.handle);
    pc.Pass();
    pc.Pass();  // captured with 5 V/div; the slow unit holds the block back
    ASSERT_TRUE(pc.blocks.empty());

    pc.answers.inputA = GAIN_2V + AC;
    pc.settingsChanged = true;
    // The run stops at the first block that arrives. If the held one were still delivered, it
    // would be this one, with 51 counts where 128 are expected.
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
    EXPECT_NEAR(PeakToPeak(pc.Last().samples), 2 * 4 * COUNTS_PER_DIVISION / 2, 1);
}

TEST(SimProtocol, HeldModeCapturesNothingButKeepsAskingTheSettings) {
    SimPort port("ideal");
    ScriptedPc pc(port.handle);
    pc.answers.mode = MODE_HELD;
    // This pass only delivers the settings; the held mode is answered for the first time in the
    // loop below.
    pc.Pass();
    for (int pass = 0; pass < 3; ++pass) {
        size_t start = pc.answered.size();
        pc.Tick();
        // The run status is missing from the list: a held unit never presents it, so the PC's run
        // step polls in vain and the pass goes on to the settings.
        EXPECT_EQ(Since(pc.answered, start), Concat({STATUS_MODE}, SETTINGS_ORDER));
    }
    EXPECT_EQ(SimModule::Get().Statistic("captures"), 0.0);

    pc.answers.mode = MODE_RUNNING;
    EXPECT_TRUE(pc.RunUntilBlocks(1, 2));
}

TEST(SimProtocol, NormalTriggerWaitsAtTheRunStatusAndAutoForcesACapture) {
    SimPort port("ideal,a=dc,a.offset=1");  // no edge ever comes
    ScriptedPc pc(port.handle);
    pc.triggerMode = TriggerMode::Norm;
    for (int tick = 0; tick < 10; ++tick) pc.Tick();
    EXPECT_TRUE(pc.blocks.empty());
    EXPECT_EQ(ReadStatus(port.handle), STATUS_RUN) << "the armed unit keeps presenting 33";
    EXPECT_EQ(SimModule::Get().Statistic("captures"), 0.0);

    pc.triggerMode = TriggerMode::Auto;
    // The PC counted its passes without data in normal mode too, so the count is already beyond
    // the limit and its next answer to the run status forces the capture.
    ASSERT_TRUE(pc.RunUntilBlocks(1, 6));
    EXPECT_EQ(SimModule::Get().Statistic("forced_captures"), 1.0);
}

TEST(SimProtocol, RollModeIsIdleUntilARestart) {
    SimPort port("ideal");
    ScriptedPc pc(port.handle);
    pc.answers.mode = MODE_ROLL;
    pc.Pass();
    pc.Pass();
    EXPECT_EQ(ReadStatus(port.handle), STATUS_IDLE);
    // Read twice because the PC takes a unit as idle only after two idle readings in a row.
    EXPECT_EQ(ReadStatus(port.handle), STATUS_IDLE);

    std::vector<int32_t> roll(ROLL_LENGTH, 0);
    for (int read = 0; read < 3; ++read) B_scroll_data_load(port.handle, PORT_BASE, roll.data());
    EXPECT_EQ(SimModule::Get().Statistic("roll_samples"), 3.0);
    EXPECT_EQ(SimModule::Get().Statistic("captures"), 0.0);

    pc.settingsChanged = true;
    pc.Tick();  // idle: the change is answered with 255 at once
    size_t start = pc.answered.size();
    // The mode may still change after the restart has been sent: the unit takes the settings first
    // and asks for the mode in the pass after them.
    pc.answers.mode = MODE_RUNNING;
    pc.Tick();
    EXPECT_EQ(Since(pc.answered, start), SETTINGS_ORDER);
    EXPECT_TRUE(pc.RunUntilBlocks(1, 1));
}

TEST(SimProtocol, BothChannelsInTurnFollowTheChannelStatus) {
    SimPort port("ideal,a=dc,a.offset=1,b=dc,b.offset=-1");
    ScriptedPc pc(port.handle);
    pc.SetChannelMode(3);
    pc.answers.inputA = GAIN_1V + DC + SOURCE_CH1;
    pc.answers.inputB = GAIN_1V + DC;
    pc.triggerMode = TriggerMode::Auto;
    // Neither input has an edge, so each block has to be forced after several passes without data.
    // That is why four blocks are given 60 ticks.
    ASSERT_TRUE(pc.RunUntilBlocks(4, 60));
    for (size_t i = pc.blocks.size() - 4; i < pc.blocks.size(); ++i) {
        const Block& block = pc.blocks[i];
        // Each channel holds a constant level, one division above or below the centre, so the mean
        // over the whole block is exact and a block loaded from the wrong channel is off by 64
        // counts.
        EXPECT_EQ(Mean(block.samples, 0, BLOCK_SAMPLES), block.channel == 0 ? CENTRE + 32 : CENTRE - 32)
            << "block " << i << " of channel " << block.channel;
    }
}

// The port decoder, through the driver-module interface itself: what the port link's sequences
// never do must still behave like the port.
class SimRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        // The test loads the module itself and calls its functions by name, so it can send
        // sequences of register writes that the port link would not.
        library = dlopen(VIREOSIM_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        auto open = reinterpret_cast<pio_open_fn>(dlsym(library, "pio_open"));
        io = reinterpret_cast<pio_device_io_control_fn>(dlsym(library, "pio_device_io_control"));
        close = reinterpret_cast<pio_close_fn>(dlsym(library, "pio_close"));
        device = open("ideal");
        ASSERT_NE(device, nullptr);
    }
    // Runs even when SetUp stopped at a failed check, hence the tests for null. The device is
    // closed first, because the close function lies in the library that is then unloaded.
    void TearDown() override {
        if (device) close(device);
        if (library) dlclose(library);
    }
    bool Write(uint32_t offset, uint8_t value) {
        PortWriteRequest request{offset, value};
        // Starts at 7 so that the check below proves the module itself wrote the 0; a write
        // returns no bytes, whether it succeeds or fails.
        uint32_t returned = 7;
        int32_t ok = io(device, IOCTL_PORT_WRITE_BYTE, &request, sizeof request, nullptr, 0, &returned);
        EXPECT_EQ(returned, 0u);
        return ok != 0;
    }
    // A failed request gives -1, which no byte can be, so it cannot be mistaken for the 0xFF of
    // lines that nobody drives.
    int Read(uint32_t offset) {
        PortReadRequest request{offset};
        uint8_t reply = 0;
        uint32_t returned = 0;
        if (!io(device, IOCTL_PORT_READ_BYTE, &request, sizeof request, &reply, 1, &returned)) return -1;
        EXPECT_EQ(returned, 1u);
        return reply;
    }

    void* library = nullptr;
    void* device = nullptr;
    pio_device_io_control_fn io = nullptr;
    pio_close_fn close = nullptr;
};

TEST_F(SimRegisters, ReadCyclesDriveTheLinesOnlyDuringTheStrobe) {
    // Bit 0 of the control value is the strobe and bit 5 turns the lines into inputs; the bits
    // between choose the cycle. The pair 0x22 and 0x23 thus reads the status, 0x20 and 0x21 the
    // identification, 0x2A and 0x2B a sample.
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x22));
    EXPECT_EQ(Read(PIO_DATA_REG), 0xFF) << "lines are inputs and nobody drives them";
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x23));
    EXPECT_EQ(Read(PIO_DATA_REG), 15) << "power-on: the unit asks for the channel first";
    EXPECT_EQ(Read(PIO_DATA_REG), 15);
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x20));
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x21));
    EXPECT_EQ(Read(PIO_DATA_REG), IDENTIFICATION);

    // A held strobe is one cycle: the sample counter moves on the edge, not on the read.
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x2A));
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x2B));
    int first = Read(PIO_DATA_REG);
    EXPECT_EQ(Read(PIO_DATA_REG), first);
    // Writing the same value again makes no new edge, so the counter stays where it is.
    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x2B));
    EXPECT_EQ(Read(PIO_DATA_REG), first);

    ASSERT_TRUE(Write(PIO_CONTROL_REG, 0x06));
    ASSERT_TRUE(Write(PIO_DATA_REG, 0x5A));
    EXPECT_EQ(Read(PIO_DATA_REG), 0x5A) << "lines are outputs: the port reads back its latch";
}

TEST_F(SimRegisters, CommandsLatchOnTheStrobeEdgeWithTheLinesAsOutputs) {
    // Reads the status with one full strobe and ends with the strobe off, so that the next call
    // makes an edge of its own.
    auto status = [&] {
        Write(PIO_CONTROL_REG, 0x22);
        Write(PIO_CONTROL_REG, 0x23);
        int value = Read(PIO_DATA_REG);
        Write(PIO_CONTROL_REG, 0x24);
        return value;
    };
    Write(PIO_CONTROL_REG, 0x06);
    Write(PIO_DATA_REG, 2);
    Write(PIO_CONTROL_REG, 0x26);
    Write(PIO_CONTROL_REG, 0x27);  // a strobe with the lines as inputs is a read cycle, not a command
    EXPECT_EQ(status(), 15);
    // The data latch still holds the 2 written above; only the direction changes, and now the same
    // strobe counts as a command.
    Write(PIO_CONTROL_REG, 0x06);
    Write(PIO_CONTROL_REG, 0x07);
    Write(PIO_CONTROL_REG, 0x07);  // no second edge
    Write(PIO_CONTROL_REG, 0x06);
    // Status 5 is asked right after 15. Had the repeated write counted as a second command, it
    // would have answered 5 as well and the unit would ask for something else.
    EXPECT_EQ(status(), 5) << "one answer latched, the next setting asked";
}

// A write request has 5 bytes and a read request 4. Each call spoils one thing only, such as the
// size, a buffer, the control code or the device, so a refusal can have just one cause. The last
// two calls show that the device still works afterwards.
TEST_F(SimRegisters, MalformedRequestsFail) {
    PortWriteRequest write{PIO_CONTROL_REG, 0x06};
    PortReadRequest read{PIO_DATA_REG};
    uint8_t reply = 0;
    uint32_t returned = 0;
    EXPECT_EQ(io(device, IOCTL_PORT_WRITE_BYTE, &write, 4, nullptr, 0, &returned), 0);
    EXPECT_EQ(io(device, IOCTL_PORT_READ_BYTE, &read, 5, &reply, 1, &returned), 0);
    EXPECT_EQ(io(device, IOCTL_PORT_READ_BYTE, &read, 4, nullptr, 1, &returned), 0);
    EXPECT_EQ(io(device, IOCTL_PORT_READ_BYTE, &read, 4, &reply, 0, &returned), 0);
    EXPECT_EQ(io(device, 0x12345678u, &write, 5, nullptr, 0, &returned), 0);
    EXPECT_EQ(io(device, IOCTL_PORT_WRITE_BYTE, nullptr, 5, nullptr, 0, &returned), 0);
    EXPECT_EQ(io(nullptr, IOCTL_PORT_WRITE_BYTE, &write, 5, nullptr, 0, &returned), 0);
    EXPECT_FALSE(Write(1, 0)) << "the port has no register there";
    EXPECT_EQ(Read(0x403), -1);
    EXPECT_TRUE(Write(PIO_ECR_REG, 0x20));
    EXPECT_EQ(Read(PIO_ECR_REG), 0x20);
}

}  // namespace vireo::sim::test
