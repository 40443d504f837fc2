// The square wave's duty and rise time on the bench's input tabs, on the offscreen platform: a change
// in a field, or made through the field's accessible value as an assistive technology makes it,
// reaches the running unit at once, and a change made elsewhere shows in the fields.
#include <QAccessible>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QThreadPool>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "PrivateRuntimeFolder.h"
#include "SimUnits.h"

namespace vireo::simbench::test {

namespace {

[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new sim::test::PrivateRuntimeFolder);

std::optional<UnitSocket> OnlyUnit() {
    std::string error;
    std::vector<UnitSocket> units = FindUnits(error).value_or(std::vector<UnitSocket>{});
    EXPECT_EQ(units.size(), 1u) << error;
    if (units.size() != 1) return std::nullopt;
    return units[0];
}

sim::UnitConfig OnlyUnitsConfig() {
    UnitStatus status;
    std::string error;
    if (std::optional<UnitSocket> unit = OnlyUnit()) {
        EXPECT_EQ(QueryStatus(*unit, status, error), Outcome::Done) << error;
    }
    return status.config;
}

class BenchSquareWaveTest : public testing::Test {
protected:
    void SetUp() override {
        window_.show();
        window_.Refresh();
    }
    // Qt draws and converts images on its thread pool; its threads are joined while the
    // application stands, not in a race with the end of the process and its leak check.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    QDoubleSpinBox* Field(const char* name) {
        auto* field = window_.findChild<QDoubleSpinBox*>(name);
        EXPECT_NE(field, nullptr) << name;
        return field;
    }

    int argc_ = 1;
    char name_[32] = "vireo_bench_square_wave_test";
    char* argv_[2] = {name_, nullptr};
    QApplication application_{argc_, argv_};
    SimUnit unit_{"ideal,a=square,b=square,ext=square"};
    BenchWindow window_;
};

}  // namespace

// Each field sets its input's value, rise times in microseconds; a value beyond a field's range is
// held at its end, which the unit takes.
TEST_F(BenchSquareWaveTest, FieldsSetTheUnitsSquareWave) {
    struct Row {
        const char* field;
        double entered;
        int input;
        double sim::Signal::*member;
        double expected;
    };
    const Row rows[] = {
        {"a.duty", 30.0, sim::CHANNEL_A, &sim::Signal::duty, 30.0},
        {"b.duty", 0.0, sim::CHANNEL_B, &sim::Signal::duty, 1.0},
        {"ext.duty", 150.0, sim::EXTERNAL_INPUT, &sim::Signal::duty, 99.0},
        {"a.rise", 2.5, sim::CHANNEL_A, &sim::Signal::rise, 2.5e-6},
        {"b.rise", 0.001, sim::CHANNEL_B, &sim::Signal::rise, 1e-9},
        {"ext.rise", 1e12, sim::EXTERNAL_INPUT, &sim::Signal::rise, 1000.0},
        {"a.rise", -1.0, sim::CHANNEL_A, &sim::Signal::rise, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.field << " = " << row.entered);
        QDoubleSpinBox* field = Field(row.field);
        ASSERT_TRUE(field && field->isEnabled());
        field->setValue(row.entered);
        EXPECT_DOUBLE_EQ(OnlyUnitsConfig().signals[row.input].*row.member, row.expected);
    }
}

// A screen reader hears the fields by what they set, and setting their value through the bus
// changes the unit.
TEST_F(BenchSquareWaveTest, AScreenReaderNamesAndSetsTheFields) {
    struct Row {
        const char* field;
        const char* name;
        double value;
        int input;
        double sim::Signal::*member;
        double expected;
    };
    const Row rows[] = {
        {"a.duty", "CH.A duty", 40.0, sim::CHANNEL_A, &sim::Signal::duty, 40.0},
        {"ext.duty", "EXT duty", 75.5, sim::EXTERNAL_INPUT, &sim::Signal::duty, 75.5},
        {"b.rise", "CH.B rise time", 0.25, sim::CHANNEL_B, &sim::Signal::rise, 0.25e-6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        QDoubleSpinBox* field = Field(row.field);
        ASSERT_TRUE(field);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(accessible && accessible->valueInterface());
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.name);
        EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
        accessible->valueInterface()->setCurrentValue(row.value);
        EXPECT_DOUBLE_EQ(OnlyUnitsConfig().signals[row.input].*row.member, row.expected);
        EXPECT_DOUBLE_EQ(accessible->valueInterface()->currentValue().toDouble(), row.value);
    }
}

// A change from another client (the command line, a test) shows in the fields at the next look, and
// switching the channel to the calibration signal shows its own 50 % and ideal edges.
TEST_F(BenchSquareWaveTest, FieldsShowWhatTheUnitHas) {
    std::optional<UnitSocket> unit = OnlyUnit();
    ASSERT_TRUE(unit);
    std::string error;
    ASSERT_EQ(SetOptions(*unit, "a.duty=12.5,a.rise=3u,ext.rise=40n", error), Outcome::Done) << error;
    window_.Refresh();
    EXPECT_DOUBLE_EQ(Field("a.duty")->value(), 12.5);
    EXPECT_DOUBLE_EQ(Field("a.rise")->value(), 3.0);
    EXPECT_DOUBLE_EQ(Field("ext.rise")->value(), 0.04);

    ASSERT_EQ(SetOptions(*unit, "a=cal", error), Outcome::Done) << error;
    window_.Refresh();
    EXPECT_DOUBLE_EQ(Field("a.duty")->value(), 50.0);
    EXPECT_DOUBLE_EQ(Field("a.rise")->value(), 0.0);
}

}  // namespace vireo::simbench::test
