// The real windows as an assistive technology sees them on the accessibility bus: through the
// accessible interfaces that Qt's bridge serves, in this process, on the offscreen platform.
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "WidgetFixture.h"
#include "measure/MeasureWindow.h"
#include "ui/QtMessages.h"

namespace vireo::test {

namespace {

// No bound a test on a loaded machine should ever reach; the waits end on the state they wait for.
constexpr int PATIENCE_MS = 60000;

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(accessible, nullptr);
    return accessible;
}

QWidget* ToolButton(MainWindow* main, const char* key) {
    return main->findChild<QToolBar*>("Toolbar1")->widgetForAction(main->toolbarAction(key));
}

void Press(QObject* control) {
    QAccessibleInterface* accessible = Accessible(control);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Answers each message box that opens, through its accessible buttons, once the box is up; a hook
// may first do what a user could while the box is open.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }

    std::vector<std::string> texts;  // of the boxes shown
    std::vector<QAccessible::Role> roles;
    int answered = 0;
    std::function<void()> whileOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show) return false;
        texts.push_back(box->text().toStdString());
        roles.push_back(Accessible(box)->role());
        QMetaObject::invokeMethod(
            box,
            [this, box] {
                EXPECT_EQ(QApplication::activeModalWidget(), box);
                if (whileOpen) whileOpen();
                Press(box->button(answer_));
                ++answered;
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QMessageBox::StandardButton answer_;
};

}  // namespace

using AccessibilityTest = ScopeWindowsTest;

// Every control's name says the channel or the function it belongs to; the coupling options sit in
// named groups.
TEST_F(AccessibilityTest, ControlsAreNamedForTheirChannelOrFunction) {
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    const Row rows[] = {
        {panel->triggerList(0), QAccessible::ComboBox, "Trigger mode"},
        {panel->triggerList(1), QAccessible::ComboBox, "Trigger source"},
        {panel->triggerList(2), QAccessible::ComboBox, "Trigger slope"},
        {panel->triggerList(3), QAccessible::ComboBox, "Trigger coupling"},
        {panel->combo1(0), QAccessible::ComboBox, "TIME B time/div"},
        {panel->combo1(1), QAccessible::ComboBox, "TIME A time/div"},
        {panel->combo1(2), QAccessible::ComboBox, "CH.A volts/div"},
        {panel->combo1(3), QAccessible::ComboBox, "CH.B volts/div"},
        {panel->combo1(4), QAccessible::ComboBox, "CH.A volts/div"},
        {panel->combo1(5), QAccessible::ComboBox, "CH.B volts/div"},
        {panel->knob(KNOB_TIME_B), QAccessible::Dial, "TIME B time/div knob"},
        {panel->knob(KNOB_TIME_A), QAccessible::Dial, "TIME A time/div knob"},
        {panel->knob(KNOB_VOLTS_A), QAccessible::Dial, "CH.A volts/div knob"},
        {panel->knob(KNOB_VOLTS_B), QAccessible::Dial, "CH.B volts/div knob"},
        {panel->check1(0), QAccessible::CheckBox, "CH.A on"},
        {panel->check1(1), QAccessible::CheckBox, "CH.B on"},
        {panel->check1(2), QAccessible::CheckBox, "Math ADD"},
        {panel->check1(3), QAccessible::CheckBox, "X-Y mode"},
        {panel->check1(4), QAccessible::CheckBox, "Math SUB"},
        {panel->option(0, 0), QAccessible::RadioButton, "CH.A coupling DC"},
        {panel->option(0, 1), QAccessible::RadioButton, "CH.A coupling AC"},
        {panel->option(0, 2), QAccessible::RadioButton, "CH.A coupling GND"},
        {panel->option(1, 0), QAccessible::RadioButton, "CH.B coupling DC"},
        {panel->option(1, 1), QAccessible::RadioButton, "CH.B coupling AC"},
        {panel->option(1, 2), QAccessible::RadioButton, "CH.B coupling GND"},
        {panel->option(0, 0)->parentWidget(), QAccessible::Grouping, "CH.A coupling"},
        {panel->option(1, 0)->parentWidget(), QAccessible::Grouping, "CH.B coupling"},
        {panel->findChild<QWidget*>("Frame3"), QAccessible::Grouping, "CH.A"},
        {panel->findChild<QWidget*>("Frame4"), QAccessible::Grouping, "CH.B"},
        {panel->command1(0), QAccessible::Button, "START"},
        {panel->command1(1), QAccessible::Button, "AUTO SET"},
        {main->slider(0), QAccessible::Slider, "CH.A position"},
        {main->slider(1), QAccessible::Slider, "CH.B position"},
        {main->slider(2), QAccessible::Slider, "Trigger level"},
        {main, QAccessible::Window, "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO"},
        {panel, QAccessible::Dialog, "Control"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        QAccessibleInterface* accessible = Accessible(row.control);
        EXPECT_EQ(accessible->text(QAccessible::Name), row.name);
        EXPECT_EQ(accessible->role(), row.role);
    }
    // An option's group is what the bus reports as its parent.
    EXPECT_EQ(Accessible(panel->option(1, 2))->parent()->text(QAccessible::Name), "CH.B coupling");
    // The toolbar's buttons are named for what they do, not for their pictures' captions.
    for (const ToolbarButton& button : TOOLBAR_BUTTONS)
        EXPECT_EQ(Accessible(ToolButton(main, button.key))->text(QAccessible::Name), button.tooltip);

    Menu("mnu_measurements");
    MeasureWindow* measure = scope->measureWindow();
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(Accessible(measure)->role(), QAccessible::Window);
    EXPECT_EQ(Accessible(measure)->text(QAccessible::Name), "Measure");
}

// A knob tells its list value, the range of its list and the value's caption, follows the program's
// settings, and turns when an assistive technology sets it.
TEST_F(AccessibilityTest, KnobsExposeTheirValueAndRange) {
    struct Row {
        Knob knob;
        QComboBox* list;
        int32_t& value;
    };
    const Row rows[] = {
        {KNOB_TIME_A, panel->combo1(1), s.timebaseIndex},
        {KNOB_VOLTS_A, panel->combo1(2), s.voltsDivA},
        {KNOB_VOLTS_B, panel->combo1(3), s.voltsDivB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list->accessibleName().toStdString());
        QAccessibleInterface* knob = Accessible(panel->knob(row.knob));
        QAccessibleValueInterface* value = knob->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), row.list->count() - 1);
        EXPECT_EQ(value->minimumStepSize().toInt(), 1);
        EXPECT_EQ(value->currentValue().toInt(), row.value);
        EXPECT_EQ(knob->text(QAccessible::Value), row.list->currentText());

        const int wanted = row.value == 0 ? 3 : row.value - 1;
        value->setCurrentValue(wanted);
        EXPECT_EQ(row.value, wanted);
        EXPECT_EQ(value->currentValue().toInt(), wanted);
        EXPECT_EQ(knob->text(QAccessible::Value), row.list->itemText(wanted));
        knob->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(row.value, wanted + 1);
        // Past the end of the list the knob stays at its stop.
        value->setCurrentValue(row.list->count() + 5);
        EXPECT_EQ(value->currentValue().toInt(), row.list->count() - 1);
    }
    // With the 10:1 probe a volts knob reads the 10:1 list.
    Toolbar("probe2");
    EXPECT_EQ(Accessible(panel->knob(KNOB_VOLTS_A))->text(QAccessible::Value),
              panel->combo1(4)->currentText());
    EXPECT_NE(panel->combo1(4)->currentText(), panel->combo1(2)->currentText());
}

// The measurements are a table: a column for each shown channel, a row for each quantity and for
// delay and phase, and each cell reads with its channel and quantity.
TEST_F(AccessibilityTest, MeasurementsReadAsATable) {
    Menu("mnu_measurements");
    MeasureWindow* measure = scope->measureWindow();
    ASSERT_NE(measure, nullptr);
    auto cellTexts = [&] {
        std::vector<std::string> texts;
        QAccessibleInterface* table = Accessible(measure->table());
        EXPECT_EQ(table->role(), QAccessible::Table);
        EXPECT_EQ(table->text(QAccessible::Name), "Measurements");
        QAccessibleTableInterface* cells = table->tableInterface();
        EXPECT_EQ(cells->rowCount(), static_cast<int>(QUANTITY_COUNT + PAIR_QUANTITY_COUNT));
        for (int row = 0; row < cells->rowCount(); ++row) {
            for (int column = 0; column < cells->columnCount(); ++column) {
                QAccessibleTableCellInterface* cell = cells->cellAt(row, column)->tableCellInterface();
                // Qt makes the header cells anew for each call and hands them to the caller, who gives them
                // back through the accessibility cache (their destructor is not public).
                const QList<QAccessibleInterface*> columnHeaders = cell->columnHeaderCells();
                const QList<QAccessibleInterface*> rowHeaders = cell->rowHeaderCells();
                EXPECT_EQ(columnHeaders.size(), 1);
                EXPECT_EQ(rowHeaders.size(), 1);
                if (columnHeaders.size() == 1 && rowHeaders.size() == 1)
                    texts.push_back((columnHeaders[0]->text(QAccessible::Name) + " " +
                                     rowHeaders[0]->text(QAccessible::Name) + " " +
                                     cells->cellAt(row, column)->text(QAccessible::Name))
                                        .toStdString());
                for (QAccessibleInterface* header : columnHeaders + rowHeaders)
                    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header));
            }
        }
        return texts;
    };
    auto expected = [&](std::initializer_list<int> channels) {
        std::vector<std::string> texts;
        for (size_t quantity = 0; quantity < QUANTITY_COUNT; ++quantity)
            for (int channel : channels)
                texts.push_back(std::string(channel == 0 ? "CH.A " : "CH.B ") + QUANTITY_CAPTIONS[quantity] +
                                " " +
                                measure->Readout(channel, static_cast<Quantity>(quantity)).toStdString());
        // Delay and phase: one reading across the row, read with the first column.
        for (size_t quantity = 0; quantity < PAIR_QUANTITY_COUNT; ++quantity)
            for (int channel : channels)
                texts.push_back(std::string(channel == 0 ? "CH.A " : "CH.B ") + PAIR_CAPTIONS[quantity] +
                                " " +
                                (channel == *channels.begin()
                                     ? measure->PairReadout(static_cast<PairQuantity>(quantity)).toStdString()
                                     : std::string()));
        return texts;
    };
    EXPECT_EQ(cellTexts(), expected({0}));
    EXPECT_FALSE(measure->ChannelShown(1));

    panel->check1(1)->click();  // CH.B on
    measure->UpdateNow();
    EXPECT_TRUE(measure->ChannelShown(1));
    EXPECT_EQ(cellTexts(), expected({0, 1}));
    const QSize both = measure->size();

    panel->check1(0)->click();  // CH.A off
    measure->UpdateNow();
    EXPECT_FALSE(measure->ChannelShown(0));
    EXPECT_EQ(cellTexts(), expected({1}));
    EXPECT_LT(measure->width(), both.width()) << "the window keeps no room for a hidden channel";
}

// A toolbar button pressed through the bus returns at once; its question opens afterwards, can be
// answered through the bus, and blocks the toolbar's asking buttons while it waits or is open.
TEST_F(AccessibilityTest, PressedThroughTheBusAButtonReturnsBeforeItsBoxOpens) {
    InstallQtMessageHandler();
    BoxAnswerer answerer(QMessageBox::Cancel);
    answerer.whileOpen = [this] { Press(ToolButton(main, "exit")); };

    Press(ToolButton(main, "exit"));
    EXPECT_TRUE(answerer.texts.empty()) << "the box opened before the press returned";
    EXPECT_TRUE(scope->ToolbarActionPending());
    Press(ToolButton(main, "exit"));  // again while the first waits
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered == 1 && !scope->ToolbarActionPending(); },
                                PATIENCE_MS));

    EXPECT_EQ(answerer.texts, std::vector<std::string>{"Program Exit ?"});
    EXPECT_EQ(answerer.roles, std::vector<QAccessible::Role>{QAccessible::AlertMessage});
    EXPECT_TRUE(scope->DeviceOpen());
    EXPECT_FALSE(scope->Ending());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(panel->captureTimer()->isActive());
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
