// The bench window as an assistive technology sees it on the accessibility bus, through the
// accessible interfaces Qt's bridge serves, on the offscreen platform: every field is named with
// what it sets, and the unit's switches act when the screen reader toggles them.
#include <QAccessible>
#include <QApplication>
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

class BenchAccessibilityTest : public testing::Test {
protected:
    QAccessibleInterface* Accessible(const char* objectName) {
        QWidget* widget = window_.findChild<QWidget*>(objectName);
        EXPECT_NE(widget, nullptr) << objectName;
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    void Toggle(const char* objectName) {
        QAccessibleInterface* accessible = Accessible(objectName);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }

    int argc_ = 1;
    char name_[32] = "vireo_bench_accessibility_test";
    char* argv_[2] = {name_, nullptr};
    QApplication application_{argc_, argv_};
    SimUnit unit_;
    BenchWindow window_;

    // Qt draws and converts images on its thread pool; its threads are joined while the
    // application stands, not in a race with the end of the process and its leak check.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};

}  // namespace

TEST_F(BenchAccessibilityTest, FieldsAreNamedWithWhatTheySet) {
    window_.show();
    window_.Refresh();
    struct Row {
        std::string object;
        QAccessible::Role role;
        std::string name;
    };
    std::vector<Row> rows = {
        {"units", QAccessible::ComboBox, "Unit"},
        {"power", QAccessible::CheckBox, "Power on"},
        {"plugged", QAccessible::CheckBox, "Plugged into the port"},
        {"hang", QAccessible::CheckBox, "Stopped answering"},
        {"seed", QAccessible::SpinBox, "Hidden-error seed"},
        {"garbage", QAccessible::SpinBox, "Share of garbled statuses"},
        {"slow", QAccessible::SpinBox, "Passes before a block is ready"},
        {"faults=none", QAccessible::Button, "Clear all faults"},
    };
    for (const auto& [key, title] :
         {std::pair{"a", "CH.A"}, std::pair{"b", "CH.B"}, std::pair{"ext", "EXT"}}) {
        const std::string input = key, channel = title;
        rows.push_back({input + ".probe", QAccessible::ComboBox, channel + " probe"});
        rows.push_back({input, QAccessible::ComboBox, channel + " waveform"});
        rows.push_back({input + ".freq", QAccessible::SpinBox, channel + " frequency"});
        rows.push_back({input + ".amp", QAccessible::SpinBox, channel + " amplitude"});
        rows.push_back({input + ".offset", QAccessible::SpinBox, channel + " offset"});
        rows.push_back({input + ".noise", QAccessible::SpinBox, channel + " noise"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        QAccessibleInterface* accessible = Accessible(row.object.c_str());
        if (!accessible) continue;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.name);
        EXPECT_EQ(accessible->role(), row.role);
    }
    // A list's value is its chosen item.
    EXPECT_EQ(Accessible("a.probe")->text(QAccessible::Value), "Generator");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&window_);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Vireo bench");
}

// Toggled through the bus, a switch changes the unit at once, and the window shows what the unit
// made of it.
TEST_F(BenchAccessibilityTest, SwitchesActWhenToggledThroughTheBus) {
    window_.show();
    window_.Refresh();
    struct Case {
        const char* box;
        bool (*set)(const UnitStatus&);  // the unit's state the box switches on
    };
    const Case cases[] = {
        {"power", [](const UnitStatus& status) { return !status.config.faults.unpowered; }},
        {"plugged", [](const UnitStatus& status) { return !status.config.faults.absent; }},
        {"hang", [](const UnitStatus& status) { return status.hung; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const bool before = c.set(OnlyUnitsStatus());
        EXPECT_EQ(Accessible(c.box)->state().checked, before);
        Toggle(c.box);
        EXPECT_EQ(c.set(OnlyUnitsStatus()), !before);
        EXPECT_EQ(Accessible(c.box)->state().checked, !before);
        Toggle(c.box);
        EXPECT_EQ(c.set(OnlyUnitsStatus()), before);
        EXPECT_EQ(Accessible(c.box)->state().checked, before);
    }
}

}  // namespace vireo::simbench::test
