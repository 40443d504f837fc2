// The faults a unit can show, switched on and off while it runs.
#include "SimHarness.h"

namespace vireo::sim::test {

namespace {

// A unit in its steady state: one block a pass.
void Running(ScriptedPc& pc) {
    // The first pass lets the unit ask for its settings. Two blocks in the two passes after it
    // confirm the steady pace that the tests count on.
    pc.Pass();
    ASSERT_TRUE(pc.RunUntilBlocks(2, 2));
}

}  // namespace

TEST(SimFaults, AnAbsentOrUnpoweredUnitAnswersNothingAndStartsOverWhenBack) {
    struct Row {
        const char* on;
        const char* off;
        int32_t bus;
    };
    // An empty port reads 0xFF and a unit without power 0x00. The last row clears the fault
    // through faults=none instead of its own name.
    const Row rows[] = {
        {"absent=1", "absent=0", 0xFF}, {"off=1", "off=0", 0x00}, {"absent", "faults=none", 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.on);
        SimPort port("ideal");
        ScriptedPc pc(port.handle);
        Running(pc);
        ASSERT_EQ(SimModule::Get().Control(row.on), 1);
        EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), row.bus);
        EXPECT_EQ(ReadStatus(port.handle), row.bus);
        // Marks where the silence starts. The count must not move during the three ticks, so
        // whatever follows it later was answered after the unit came back.
        size_t answered = pc.answered.size();
        for (int tick = 0; tick < 3; ++tick) pc.Tick();
        EXPECT_EQ(pc.answered.size(), answered) << "no status was answered";

        ASSERT_EQ(SimModule::Get().Control(row.off), 1);
        EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), IDENTIFICATION);
        pc.Tick();
        EXPECT_EQ(std::vector<int32_t>(pc.answered.begin() + static_cast<std::ptrdiff_t>(answered),
                                       pc.answered.end()),
                  SETTINGS_ORDER)
            << "back on the port, the unit asks for every setting first";
    }
    SimPort absent("absent");
    EXPECT_NE(absent.handle, INVALID_HANDLE) << "the port opens; the unit is not there";
    EXPECT_EQ(B_command_connect(absent.handle, PORT_BASE), 0xFF);
}

TEST(SimFaults, AUnitThatStopsAnsweringMidPass) {
    SimPort port("ideal");
    ScriptedPc pc(port.handle);
    Running(pc);
    ASSERT_EQ(SimModule::Get().Control("hang=5"), 1);
    size_t start = pc.answered.size();
    pc.Tick();
    // hang=5 lets five more statuses through and then stops in the middle of the pass, so the list
    // ends after its fifth entry.
    EXPECT_EQ(
        std::vector<int32_t>(pc.answered.begin() + static_cast<std::ptrdiff_t>(start), pc.answered.end()),
        (std::vector<int32_t>{STATUS_MODE, STATUS_RUN, STATUS_BLOCK, 15, 5}));
    EXPECT_NE(B_command_connect(port.handle, PORT_BASE), IDENTIFICATION);
    size_t answered = pc.answered.size();
    pc.Tick();
    EXPECT_EQ(pc.answered.size(), answered);

    ASSERT_EQ(SimModule::Get().Control("hang=off"), 1);
    EXPECT_EQ(B_command_connect(port.handle, PORT_BASE), IDENTIFICATION);
    pc.Tick();
    EXPECT_TRUE(pc.RunUntilBlocks(1, 1)) << "restarted, it asks the settings and then captures";
}

TEST(SimFaults, GarbageStatusesAreSeededAndNeverAdvanceTheUnit) {
    // Each call opens a new unit and closes it again, so two runs with the same seed start alike.
    // No PC answers it, so the true status stays at 15.
    auto reads = [](const std::string& options) {
        SimPort port(options);
        std::vector<int32_t> statuses;
        for (int read = 0; read < 400; ++read) statuses.push_back(ReadStatus(port.handle));
        return statuses;
    };
    std::vector<int32_t> statuses = reads("ideal,seed=5,garbage=0.25");
    EXPECT_EQ(reads("ideal,seed=5,garbage=0.25"), statuses);
    auto wrong = std::count_if(statuses.begin(), statuses.end(), [](int32_t s) { return s != 15; });
    // A quarter of 400 reads is 100. The margin accepts 65 to 135, about four standard deviations,
    // and also leaves room for garbage that happens to equal 15.
    EXPECT_NEAR(static_cast<double>(wrong), 100.0, 35.0)
        << "a quarter of the reads, and the rest the true status";

    SimPort port("ideal,garbage=0.1");
    ScriptedPc pc(port.handle);
    pc.Pass();
    EXPECT_TRUE(pc.RunUntilBlocks(5, 60)) << "the PC's repeated polls get through";
    ASSERT_EQ(SimModule::Get().Control("garbage=0"), 1);
    pc.Tick();
    size_t blocks = pc.blocks.size();
    for (int tick = 0; tick < 5; ++tick) pc.Tick();
    // With the garbage off, five ticks bring exactly five blocks, so the false statuses left the
    // unit and the PC in step.
    EXPECT_EQ(pc.blocks.size(), blocks + 5);
}

TEST(SimFaults, ASlowUnitNeedsSeveralPassesForABlock) {
    SimPort port("ideal,slow=3");
    ScriptedPc pc(port.handle);
    pc.Pass();
    // The first block is not timed, because its passes include the start of the unit.
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
    for (int block = 0; block < 3; ++block) {
        int passes = pc.passes;
        ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
        EXPECT_EQ(pc.passes - passes, 4) << "the capturing pass and three more";
    }
    ASSERT_EQ(SimModule::Get().Control("slow=0"), 1);
    // This block may still carry some of the old delay, so only the one after it is measured.
    ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
    int passes = pc.passes;
    ASSERT_TRUE(pc.RunUntilBlocks(1, 1));
    EXPECT_EQ(pc.passes - passes, 1);
}

TEST(SimFaults, ClearingSlownessEndsTheWaitOfTheBlockOnItsWay) {
    struct Row {
        const char* clear;
        int passes;  // until the block on its way arrives
    };
    // A lower number shortens the wait to that many passes.
    const Row rows[] = {{"faults=none", 1}, {"slow=0", 1}, {"slow=2", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clear);
        // With a wait of 10000 passes, a block that arrives within ten can only be the result of
        // the request below.
        SimPort port("ideal,slow=10000");
        ScriptedPc pc(port.handle);
        pc.Pass();
        EXPECT_FALSE(pc.RunUntilBlocks(1, 5)) << "the block is on its way";
        ASSERT_EQ(SimModule::Get().Control(row.clear), 1);
        int passes = pc.passes;
        ASSERT_TRUE(pc.RunUntilBlocks(1, 10));
        // The new number replaces the remaining wait and is not added to it: slow=2 gives two
        // passes, and a cleared fault gives the very next one.
        EXPECT_EQ(pc.passes - passes, row.passes);
    }
}

}  // namespace vireo::sim::test
