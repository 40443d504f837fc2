// The bench window on the offscreen platform: it starts with no unit running and says so, picks a
// unit up when one opens, and a change made in the window reaches that unit.
#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTreeWidget>

#include "BenchWindow.h"
#include "PrivateRuntimeFolder.h"
#include "SimUnits.h"

namespace vireo::simbench::test {

namespace {

[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new sim::test::PrivateRuntimeFolder);

UnitStatus OnlyUnitsStatus() {
    std::string error;
    std::vector<UnitSocket> units = FindUnits(error).value_or(std::vector<UnitSocket>{});
    UnitStatus status;
    EXPECT_EQ(units.size(), 1u);
    if (!units.empty()) {
        EXPECT_EQ(QueryStatus(units[0], status, error), Outcome::Done) << error;
    }
    return status;
}

}  // namespace

TEST(BenchWindow, AChangeInTheWindowReachesTheUnit) {
    int argc = 1;
    char name[] = "vireo_bench_window_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    BenchWindow window;
    window.show();
    auto* units = window.findChild<QTreeWidget*>("units");
    auto* noUnits = window.findChild<QLabel*>("no_units");
    auto* calPin = window.findChild<QAbstractButton*>("a.probe=cal");
    auto* frequency = window.findChild<QDoubleSpinBox*>("b.freq");
    auto* power = window.findChild<QAbstractButton*>("power");
    ASSERT_TRUE(units && noUnits && calPin && frequency && power);
    EXPECT_FALSE(noUnits->isHidden()) << "says that no unit is running";
    EXPECT_FALSE(calPin->isEnabled());

    SimUnit unit("ideal,a=triangle,a.freq=3k");
    window.Refresh();
    ASSERT_EQ(units->topLevelItemCount(), 1);
    EXPECT_TRUE(noUnits->isHidden());
    EXPECT_EQ(units->topLevelItem(0)->text(2), "answering");
    ASSERT_TRUE(calPin->isEnabled());
    EXPECT_FALSE(calPin->isChecked());
    EXPECT_TRUE(power->isChecked());

    calPin->click();
    UnitStatus status = OnlyUnitsStatus();
    EXPECT_EQ(status.config.probes[0], sim::Probe::CalPin);
    EXPECT_EQ(status.config.signals[0].waveform, sim::Waveform::Triangle);
    EXPECT_EQ(status.config.signals[0].frequency, 3000.0);
    frequency->setValue(2500.0);
    EXPECT_EQ(OnlyUnitsStatus().config.signals[1].frequency, 2500.0);
    power->click();
    EXPECT_TRUE(OnlyUnitsStatus().config.faults.unpowered);
    EXPECT_EQ(units->topLevelItem(0)->text(2), "switched off");

    unit.Close();
    window.Refresh();
    EXPECT_EQ(units->topLevelItemCount(), 0);
    EXPECT_FALSE(noUnits->isHidden());
    EXPECT_FALSE(calPin->isEnabled());
}

}  // namespace vireo::simbench::test
