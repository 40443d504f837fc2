// The bench window on the offscreen platform: it starts with no unit running and says so, picks a
// unit up when one opens, and a change made in the window reaches that unit. It is small enough to
// sit above the program's centred windows, opens in the screen's top-left corner, and shows every
// text whole.
#include <QAbstractButton>
#include <QApplication>
#include <QThreadPool>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

#include "BenchPlacement.h"
#include "BenchWindow.h"
#include "PrivateRuntimeFolder.h"
#include "SimUnits.h"

namespace vireo::simbench::test {

namespace {

[[maybe_unused]] testing::Environment* const runtimeFolder =
    testing::AddGlobalTestEnvironment(new sim::test::PrivateRuntimeFolder);

// The largest window that stays above the program's windows, which centred on a 1280x1024 screen
// start 300 pixels down: 280 pixels with the window manager's title bar, which takes up to 30.
constexpr int MAX_WIDTH = 640;
constexpr int MAX_HEIGHT = 250;
// Qt's line edit keeps this many pixels free on each side of its text.
constexpr int LINE_EDIT_MARGIN = 2;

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

// A caption as drawn: a single & marks the mnemonic and is not shown.
QString Shown(QString caption) {
    return caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// The texts of the window's visible widgets that do not fit the room the layout gave them, each as
// "object: text (needs N, has M)".
class CutTexts {
public:
    explicit CutTexts(QWidget& window) : window_(window) {
        for (QLabel* label : Visible<QLabel>()) {
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                if (label->heightForWidth(room.width()) > room.height())
                    Add(label, label->text(), label->heightForWidth(room.width()), room.height());
            } else {
                Check(label, Shown(label->text()), room);
            }
        }
        for (QAbstractButton* button : Visible<QAbstractButton>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            QStyle::SubElement contents = qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents
                                          : qobject_cast<QRadioButton*>(button)
                                              ? QStyle::SE_RadioButtonContents
                                              : QStyle::SE_PushButtonContents;
            Check(button, Shown(button->text()), button->style()->subElementRect(contents, &option, button));
        }
        for (QComboBox* combo : Visible<QComboBox>()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, combo);
            for (int index = 0; index < combo->count(); ++index) Check(combo, combo->itemText(index), room);
            if (combo->currentIndex() < 0) Check(combo, combo->placeholderText(), room);
        }
        for (QAbstractSpinBox* field : Visible<QAbstractSpinBox>()) {
            const QRect room = field->findChild<QLineEdit*>()->contentsRect().adjusted(LINE_EDIT_MARGIN, 0,
                                                                                       -LINE_EDIT_MARGIN, 0);
            for (const QString& text : WidestValues(field)) Check(field, text, room);
        }
        for (QTabBar* bar : Visible<QTabBar>()) {
            for (int index = 0; index < bar->count(); ++index)
                Check(bar, Shown(bar->tabText(index)), bar->tabRect(index).intersected(bar->rect()));
        }
    }

    const std::vector<std::string>& Texts() const { return cut_; }

private:
    template <typename Widget>
    QList<Widget*> Visible() const {
        QList<Widget*> widgets = window_.findChildren<Widget*>();
        widgets.removeIf([this](Widget* widget) { return !widget->isVisibleTo(&window_); });
        return widgets;
    }

    // What a number field shows at the ends of its range.
    static QStringList WidestValues(QAbstractSpinBox* field) {
        if (auto* number = qobject_cast<QDoubleSpinBox*>(field)) {
            return {number->textFromValue(number->minimum()) + number->suffix(),
                    number->textFromValue(number->maximum()) + number->suffix()};
        }
        if (auto* whole = qobject_cast<QSpinBox*>(field)) {
            return {QString::number(whole->minimum()) + whole->suffix(),
                    QString::number(whole->maximum()) + whole->suffix()};
        }
        return {};
    }

    void Check(QWidget* widget, const QString& text, const QRect& room) {
        if (text.isEmpty()) return;
        const QFontMetrics metrics = widget->fontMetrics();
        if (metrics.horizontalAdvance(text) > room.width())
            Add(widget, text, metrics.horizontalAdvance(text), room.width());
        else if (metrics.height() > room.height())
            Add(widget, text + " (height)", metrics.height(), room.height());
    }

    void Add(QWidget* widget, const QString& text, int needs, int has) {
        cut_.push_back((widget->objectName() + ": " + text).toStdString() + " (needs " +
                       std::to_string(needs) + ", has " + std::to_string(has) + ")");
    }

    QWidget& window_;
    std::vector<std::string> cut_;
};

class BenchWindowTest : public testing::Test {
protected:
    int argc_ = 1;
    char name_[24] = "vireo_bench_window_test";
    char* argv_[2] = {name_, nullptr};
    QApplication application_{argc_, argv_};
    // Qt draws and converts images on its thread pool; its threads are joined while the
    // application stands, not in a race with the end of the process and its leak check.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};

}  // namespace

TEST_F(BenchWindowTest, AChangeInTheWindowReachesTheUnit) {
    BenchWindow window;
    window.show();
    auto* units = window.findChild<QComboBox*>("units");
    auto* noUnits = window.findChild<QLabel*>("no_units");
    auto* probe = window.findChild<QComboBox*>("a.probe");
    auto* frequency = window.findChild<QDoubleSpinBox*>("b.freq");
    auto* power = window.findChild<QAbstractButton*>("power");
    ASSERT_TRUE(units && noUnits && probe && frequency && power);
    EXPECT_FALSE(noUnits->isHidden()) << "says that no unit is running";
    EXPECT_FALSE(probe->isEnabled());

    SimUnit unit("ideal,a=triangle,a.freq=3k");
    window.Refresh();
    ASSERT_EQ(units->count(), 1);
    EXPECT_TRUE(noUnits->isHidden());
    EXPECT_TRUE(units->itemText(0).endsWith(": answering")) << units->itemText(0).toStdString();
    ASSERT_TRUE(probe->isEnabled());
    EXPECT_EQ(probe->currentText(), "Generator");
    EXPECT_TRUE(power->isChecked());

    // What picking "CAL pin" in the list does.
    probe->setCurrentIndex(probe->findText("CAL pin"));
    Q_EMIT probe->activated(probe->currentIndex());
    UnitStatus status = OnlyUnitsStatus();
    EXPECT_EQ(status.config.probes[0], sim::Probe::CalPin);
    EXPECT_EQ(status.config.signals[0].waveform, sim::Waveform::Triangle);
    EXPECT_EQ(status.config.signals[0].frequency, 3000.0);
    frequency->setValue(2500.0);
    EXPECT_EQ(OnlyUnitsStatus().config.signals[1].frequency, 2500.0);
    power->click();
    EXPECT_TRUE(OnlyUnitsStatus().config.faults.unpowered);
    EXPECT_TRUE(units->itemText(0).endsWith(": switched off")) << units->itemText(0).toStdString();
    EXPECT_EQ(probe->currentText(), "CAL pin") << "shows what the unit took";

    unit.Close();
    window.Refresh();
    EXPECT_EQ(units->count(), 0);
    EXPECT_FALSE(noUnits->isHidden());
    EXPECT_FALSE(probe->isEnabled());
}

// The probes the program's calibration asks for stay in view whichever tab is open, the window
// fits above the program's windows, and no text is cut, without a unit and with one, on every tab.
TEST_F(BenchWindowTest, CompactInTheTopLeftCornerWithEveryTextWhole) {
    BenchWindow window;
    window.show();
    auto* tabs = window.findChild<QTabWidget*>("tabs");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(window.frameGeometry().topLeft(), window.screen()->availableGeometry().topLeft());
    EXPECT_TRUE(CutTexts(window).Texts().empty())
        << "without a unit: " << testing::PrintToString(CutTexts(window).Texts());

    SimUnit unit;
    window.Refresh();
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setCurrentIndex(index);
        QApplication::processEvents();
        SCOPED_TRACE(tabs->tabText(index).toStdString());
        for (const char* probe : {"a.probe", "b.probe", "ext.probe"})
            EXPECT_TRUE(window.findChild<QComboBox*>(probe)->isVisible()) << probe;
        EXPECT_LE(window.width(), MAX_WIDTH);
        EXPECT_LE(window.height(), MAX_HEIGHT);
        EXPECT_TRUE(CutTexts(window).Texts().empty()) << testing::PrintToString(CutTexts(window).Texts());
    }
}

TEST(BenchPlacement, FrameInTheTopLeftCornerOfTheFreeArea) {
    struct Case {
        const char* description;
        ScreenArea available;
        FrameExtents frame;
        int width, height;
        BenchPlacement expected;
    };
    const Case cases[] = {
        {"1280x1024, frame not known yet", {0, 0, 1280, 1024}, {}, 600, 240, {0, 0, 600, 240}},
        {"1920x1080 below a panel", {0, 28, 1920, 1052}, {1, 22, 1, 1}, 600, 240, {0, 28, 600, 240}},
        {"second screen to the right", {1920, 0, 1280, 1024}, {1, 22, 1, 1}, 600, 240, {1920, 0, 600, 240}},
        {"smaller than the framed window", {0, 0, 500, 200}, {2, 20, 2, 2}, 600, 240, {0, 0, 496, 178}},
        {"smaller than the frame", {10, 10, 3, 15}, {2, 20, 2, 2}, 600, 240, {10, 10, 1, 1}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(PlaceBench(row.available, row.frame, row.width, row.height), row.expected)
            << row.description;
}

}  // namespace vireo::simbench::test
