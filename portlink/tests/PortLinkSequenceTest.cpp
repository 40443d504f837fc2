// The register traffic of every export, request by request, through the recording driver.
#include <array>
#include <functional>
#include <numeric>

#include "RecorderFixture.h"

namespace vireo::portlink::test {

namespace {

constexpr int32_t BLOCK = PORTLINK_BLOCK_SAMPLES;
// Stated here on its own, so changing the roll length in PortSequences.h makes the roll test fail
// until both agree.
constexpr int32_t ROLL_LENGTH = 500;
constexpr int32_t RAW_BUFFER_SIZE = 1301;   // the program's rawSamplesA/B
constexpr int32_t ROLL_BUFFER_SIZE = 1011;  // the program's rollSamplesA/B
constexpr int32_t UNTOUCHED = -12345;
constexpr int32_t IDENTIFICATION = 0x55;

// One export call with the byte the driver answers to a read, and the result and requests it must
// produce. Exchanges that only write carry a reply of 0, which nothing reads.
struct ExchangeCase {
    const char* name;
    std::function<int32_t(intptr_t handle, int32_t port)> call;
    uint8_t reply;
    int32_t result;
    std::vector<Request> requests;
};

// 0x06 is autofeed plus init with the PC driving the data lines. The byte is written three times
// before 0x07 adds the strobe, and it stays on the lines for two more writes after the strobe
// drops. Only then does 0x26 turn the lines round to input, and 0x24 drops autofeed to reach rest.
std::vector<Request> SendSequence(int32_t byte) {
    return {Control(0x06),
            Write(PIO_DATA_REG, byte),
            Write(PIO_DATA_REG, byte),
            Write(PIO_DATA_REG, byte),
            Control(0x06),
            Control(0x07),
            Control(0x06),
            Control(0x06),
            Control(0x26),
            Control(0x24)};
}

// Four requests for each sample, so 4420 for the 1105 samples of a block. The replies repeat in
// turn: with seven of them, sample 7 gets the first again and sample 1104 the sixth (1104 % 7 =
// 5).
std::vector<Request> BlockSequence(int32_t idle, int32_t strobe, const std::vector<uint8_t>& replies) {
    std::vector<Request> requests;
    for (int32_t i = 0; i < BLOCK; ++i) {
        requests.insert(requests.end(), {Control(idle), Control(strobe),
                                         ReadData(replies[i % replies.size()]), Control(idle)});
    }
    return requests;
}

// Replies that would come out negative if a byte were ever sign-extended.
const std::vector<uint8_t> HIGH_BYTES = {0xFF, 0x80, 0x00, 0x7F, 0xC3, 0x01, 0xFE};

}  // namespace

using PortLinkSequenceTest = RecorderTest;

TEST_F(PortLinkSequenceTest, ShortExchangesIssueTheirExactRequestsWhateverThePortBase) {
    const ExchangeCase cases[] = {
        {"init: ECR byte mode",
         [](intptr_t h, int32_t p) { return B_command_init(h, p); },
         0,
         1,
         {Write(PIO_ECR_REG, 0x20)}},
        {"send 0x5A", [](intptr_t h, int32_t p) { return B_command_send(h, p, 0x5A); }, 0, 1,
         SendSequence(0x5A)},
        {"send 0x1A5 sends the low byte", [](intptr_t h, int32_t p) { return B_command_send(h, p, 0x1A5); },
         0, 1, SendSequence(0xA5)},
        {"send -1 sends 0xFF", [](intptr_t h, int32_t p) { return B_command_send(h, p, -1); }, 0, 1,
         SendSequence(0xFF)},
        {"send 255", [](intptr_t h, int32_t p) { return B_command_send(h, p, 255); }, 0, 1,
         SendSequence(0xFF)},
        {"rcv status 33",
         [](intptr_t h, int32_t p) { return B_command_rcv(h, p); },
         33,
         33,
         {Control(0x22), Control(0x22), Control(0x23), Control(0x23), ReadData(33), Control(0x22),
          Control(0x22), Control(0x24)}},
        {"rcv status 255 is not negative",
         [](intptr_t h, int32_t p) { return B_command_rcv(h, p); },
         0xFF,
         255,
         {Control(0x22), Control(0x22), Control(0x23), Control(0x23), ReadData(0xFF), Control(0x22),
          Control(0x22), Control(0x24)}},
        {"connect",
         [](intptr_t h, int32_t p) { return B_command_connect(h, p); },
         IDENTIFICATION,
         IDENTIFICATION,
         {Control(0x20), Control(0x20), Control(0x20), Control(0x20), Control(0x20), Control(0x20),
          Control(0x21), ReadData(IDENTIFICATION), Control(0x20)}},
    };
    // The exports ignore the port argument, so unusual, negative and extreme values must all give
    // the same traffic.
    for (int32_t port : {PORT_BASE, 0, 0x278, -1, INT32_MAX}) {
        for (const ExchangeCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", port " << port);
            // Clears the requests of the case before, so that the comparison covers this exchange
            // alone.
            recorder_reset();
            recorder_set_replies(&c.reply, 1);
            EXPECT_EQ(c.call(handle, port), c.result);
            EXPECT_EQ(Recorded(), c.requests);
        }
    }
}

TEST_F(PortLinkSequenceTest, BlockLoadsReadEntries0To1104AndNothingElse) {
    struct Case {
        const char* name;
        int32_t (*load)(intptr_t, int32_t, int32_t*);
        int32_t idle, strobe;
    };
    // Both channels set data input (0x20) and select-in (0x08); channel A adds autofeed (0x02).
    // That gives idle values of 0x2A and 0x28, and the strobe adds 1 to each.
    const Case cases[] = {{"channel A", B_data_load, 0x2A, 0x2B}, {"channel B", B_data_load_1, 0x28, 0x29}};
    for (const Case& c : cases) {
        for (int32_t port : {PORT_BASE, 0}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", port " << port);
            recorder_reset();
            recorder_set_replies(HIGH_BYTES.data(), HIGH_BYTES.size());
            std::vector<int32_t> buffer(RAW_BUFFER_SIZE, UNTOUCHED);

            EXPECT_EQ(c.load(handle, port, buffer.data()), 1);

            EXPECT_EQ(Recorded(), BlockSequence(c.idle, c.strobe, HIGH_BYTES));
            for (int32_t i = 0; i < BLOCK; ++i) ASSERT_EQ(buffer[i], HIGH_BYTES[i % HIGH_BYTES.size()]) << i;
            // The 196 entries behind the block belong to the caller and must keep their marker.
            for (int32_t i = BLOCK; i < RAW_BUFFER_SIZE; ++i) ASSERT_EQ(buffer[i], UNTOUCHED) << i;
        }
    }
}

TEST_F(PortLinkSequenceTest, RollLoadShiftsByOneAndAppendsTheChannelASample) {
    constexpr uint8_t SAMPLE = 0xC8;
    recorder_set_replies(&SAMPLE, 1);
    std::vector<int32_t> buffer(ROLL_BUFFER_SIZE, UNTOUCHED);
    // Each entry starts as its own index, so after the shift entry i must hold i + 1 and the old
    // entry 0 is gone.
    std::iota(buffer.begin(), buffer.begin() + ROLL_LENGTH, 0);

    EXPECT_EQ(B_scroll_data_load(handle, PORT_BASE, buffer.data()), 1);

    EXPECT_EQ(Recorded(),
              (std::vector<Request>{Control(0x2A), Control(0x2B), ReadData(SAMPLE), Control(0x2A)}));
    for (int32_t i = 0; i < ROLL_LENGTH - 1; ++i) ASSERT_EQ(buffer[i], i + 1) << i;
    // 0xC8 must arrive as 200; sign-extended it would be -56.
    EXPECT_EQ(buffer[ROLL_LENGTH - 1], SAMPLE);
    for (int32_t i = ROLL_LENGTH; i < ROLL_BUFFER_SIZE; ++i) ASSERT_EQ(buffer[i], UNTOUCHED) << i;
}

// Only init passes the result of its write on. The other sequences ignore failed requests and run
// to their end, so their request counts match those of a working device.
TEST_F(PortLinkSequenceTest, FailedRequestsAreNotReportedAndTheSequenceGoesOn) {
    recorder_set_failing(1);
    std::vector<int32_t> block(RAW_BUFFER_SIZE, UNTOUCHED);
    std::vector<int32_t> roll(ROLL_BUFFER_SIZE, UNTOUCHED);
    std::iota(roll.begin(), roll.begin() + ROLL_LENGTH, 0);
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
        size_t requests;
    };
    // Receive makes 8 requests: two idle, two strobe, the read, two idle and rest. Connect makes
    // 9: six idle, the strobe, the read and a last idle.
    const Case cases[] = {
        {"init reports the failure", [&] { return B_command_init(handle, PORT_BASE); }, 0, 1},
        {"send", [&] { return B_command_send(handle, PORT_BASE, 9); }, 1, 10},
        // The driver left garbage in the reply byte; a failed read must not pass it on.
        {"rcv", [&] { return B_command_rcv(handle, PORT_BASE); }, 0, 8},
        {"connect", [&] { return B_command_connect(handle, PORT_BASE); }, 0, 9},
        {"load A", [&] { return B_data_load(handle, PORT_BASE, block.data()); }, 1, 4 * BLOCK},
        {"load B", [&] { return B_data_load_1(handle, PORT_BASE, block.data()); }, 1, 4 * BLOCK},
        {"roll", [&] { return B_scroll_data_load(handle, PORT_BASE, roll.data()); }, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record runs on through the cases, so each one is counted as a difference.
        size_t before = recorder_count();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(recorder_count() - before, c.requests);
    }
    // Failed reads still store a value: each entry of the block is overwritten with 0 instead of
    // keeping its marker.
    for (int32_t i = 0; i < BLOCK; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(block[BLOCK], UNTOUCHED);
    // The roll buffer shifts even though the read failed, and the 0 is appended as if it were a
    // sample.
    EXPECT_EQ(roll[0], 1);
    EXPECT_EQ(roll[ROLL_LENGTH - 1], 0);
    EXPECT_EQ(roll[ROLL_LENGTH], UNTOUCHED);
}

}  // namespace vireo::portlink::test
