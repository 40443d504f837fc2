/*
 * Shows the running simulated instruments in a Qt window and changes their settings. A timer
 * drives Refresh, which asks the units found for their status, keeps the answers in found_,
 * statuses_, rates_ and rateBases_, and passes them down through ShowUnits, ShowSelected and
 * ShowSettings to the controls. Changes go the other way: a control's signal calls Send, which
 * sets one option on the unit named by selected_ and refreshes at once, so that the window shows
 * what the unit reports. Values from a unit are written with the control's signals blocked,
 * otherwise they would be sent back as changes.
 */
#include "BenchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "BenchPlacement.h"
#include "ui/NamedLists.h"

namespace vireo::simbench {

namespace {

// Indexed by input number like the titles below, inputs_ and the signals and probes of a unit's
// configuration, so the order must stay the same in all of them. The key starts the names of an
// input's options, as in "a.probe".
constexpr std::array<const char*, sim::INPUT_COUNT> INPUT_KEYS = {"a", "b", "ext"};
constexpr std::array<const char*, sim::INPUT_COUNT> INPUT_TITLES = {"CH.A", "CH.B", "EXT"};
// The key is what the unit is sent, the caption what the user reads, and `probe` what a reported
// configuration is matched against.
struct ProbeChoice {
    sim::Probe probe;
    const char* key;
    const char* caption;
};
// The position here is also the row in the probe lists: MakeProbes adds the items in this order
// and ShowSettings selects by index.
constexpr std::array<ProbeChoice, 3> PROBE_CHOICES = {{
    {sim::Probe::Generator, "gen", "Generator"},
    {sim::Probe::CalPin, "cal", "CAL pin"},
    {sim::Probe::Ground, "gnd", "Ground"},
}};
// The order of the rows in the waveform lists, which ShowSettings relies on when it selects by
// index.
constexpr std::array<sim::Waveform, 6> WAVEFORMS = {sim::Waveform::Sine,     sim::Waveform::Square,
                                                    sim::Waveform::Triangle, sim::Waveform::Dc,
                                                    sim::Waveform::Noise,    sim::Waveform::Cal};

// The fields show three decimals: the lowest frequency they can show, inside what the unit takes.
constexpr double MIN_FREQUENCY = 1e-3;
// Used for each field AddNumberItem makes, frequency, duty and rise time included.
constexpr int VOLT_DECIMALS = 3;
constexpr double GARBAGE_STEP = 0.05;
// The rise time field counts microseconds: three decimals reach a nanosecond, a tenth of the
// fastest sample interval.
constexpr double MICROSECONDS_PER_SECOND = 1e6;
// Somewhat less than a poll interval, so that a slightly early tick still yields a rate, while the
// extra refresh right after a change does not. An interval of 500 ms would give 0.4 s.
constexpr double MIN_RATE_SECONDS = 0.8 * BenchWindow::POLL_INTERVAL_MS / 1000.0;
// Tighter than the style's spacing, so that the window stays small beside the program's.
constexpr int WINDOW_MARGIN = 6;
constexpr int ROW_SPACING = 4;
// Columns of a tab's grid: a caption and its field, twice.
constexpr int FIRST_FIELD = 1;
constexpr int SECOND_CAPTION = 2;
constexpr int SECOND_FIELD = 3;
constexpr int GRID_COLUMNS = 4;

std::string Item(const std::string& key, double value) {
    return key + "=" + sim::FormatNumber(value);
}

// What the unit does as the bench sees it.
QString State(const UnitStatus& status) {
    // The first match wins: a unit that is unplugged and also switched off reads as unplugged.
    if (status.config.faults.absent) return "unplugged";
    if (status.config.faults.unpowered) return "switched off";
    if (status.hung) return "stopped answering";
    return "answering";
}

// A unit in the list: its name, the program that opened it and what it does.
QString UnitEntry(const std::string& name, const UnitStatus& status) {
    // The three texts go into one arg call, which fills the places in a single pass. In chained
    // calls a "%2" inside a program's name would be taken for a place to fill.
    return QString("%1 %2: %3")
        .arg(QString::fromStdString(name), QString::fromStdString(status.program), State(status));
}

// The chosen unit's live statistics in one line: each count since the unit opened, with its rate
// once a poll interval has passed.
QString StatisticsLine(const UnitStatus& status, const Rates* rates) {
    // With rates, 1234 captures at 25 per second read "1234 captures (25.0/s)". Without them the
    // count stands alone, and the 0.0 passed below is not shown.
    auto count = [&](const char* statistic, const char* caption, double rate) {
        QString line = QString("%1 %2").arg(status.Statistic(statistic), 0, 'f', 0).arg(caption);
        return rates ? line + QString(" (%1/s)").arg(rate, 0, 'f', 1) : line;
    };
    return QString("%1, %2, %3; open %4 s")
        .arg(count("captures", "captures", rates ? rates->captures : 0.0),
             count("blocks_acknowledged", "blocks", rates ? rates->blocks : 0.0),
             count("status_reads", "status reads", rates ? rates->statusReads : 0.0))
        .arg(status.Statistic("uptime"), 0, 'f', 1);
}

// The line of a unit that has run for hours at full speed. The window makes room for it, so that
// it keeps its width while the counts grow; a longer line widens it.
QString LongRunningStatisticsLine() {
    // Only the statistics are filled in, as StatisticsLine reads nothing else. The result ends in
    // "99999999 status reads (99999.9/s); open 9999.9 s".
    UnitStatus status;
    status.statistics = {{"captures", 999999},
                         {"blocks_acknowledged", 999999},
                         {"status_reads", 99999999},
                         {"uptime", 9999.9}};
    const Rates rates{99.9, 99.9, 99999.9};
    return StatisticsLine(status, &rates);
}

QGridLayout* TabGrid(QWidget* tab) {
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN);
    grid->setVerticalSpacing(ROW_SPACING);
    // The field columns take the spare width and the captions keep their own.
    grid->setColumnStretch(FIRST_FIELD, 1);
    grid->setColumnStretch(SECOND_FIELD, 1);
    return grid;
}

// A caption for `field`, which a click or its mnemonic focuses.
QLabel* Caption(const QString& text, QWidget* field) {
    // The caption becomes a child of the field's parent, so the field must have been created with
    // its parent before this is called.
    auto* caption = new QLabel(text, field->parentWidget());
    caption->setBuddy(field);
    return caption;
}

// A value from the unit, unless the user is typing into the field.
template <typename Field, typename Value>
void ShowValue(Field* field, Value value) {
    if (field->hasFocus()) return;
    // Without the block, setValue would emit valueChanged, which sends the value to the unit and
    // refreshes again. It also keeps a value the field has clipped or rounded from being sent
    // back.
    QSignalBlocker blocker(field);
    field->setValue(value);
}

void ShowChecked(QAbstractButton* button, bool checked) {
    // The switches send on toggled, which setChecked emits as well, so a reported state would
    // otherwise go out as a new command.
    QSignalBlocker blocker(button);
    button->setChecked(checked);
}

void ShowIndex(QComboBox* list, int index) {
    // The unit list acts on currentIndexChanged, which code can trigger too; the probe and
    // waveform lists react only to the user's own choice.
    QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

}  // namespace

// Creates the controls first and refreshes last, because Refresh writes to the list, the labels
// and the controls of all tabs.
BenchWindow::BenchWindow(QWidget* parent) : QMainWindow(parent) {
    // A screen reader hears each list by what it sets, with the chosen item as its value.
    InstallNamedListInterface();
    setWindowTitle("Vireo bench");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN, WINDOW_MARGIN);
    layout->setSpacing(ROW_SPACING);

    units_ = new QComboBox(central);
    units_->setObjectName("units");
    units_->setAccessibleName("Unit");
    units_->setPlaceholderText("none running");
    // Keeps the list's width independent of its entries, so a long program name does not widen the
    // window.
    units_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(units_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is chosen. Otherwise the name stored with the entry becomes
        // the selection, and the status from the last refresh is shown without asking the unit
        // again.
        if (index < 0) return;
        selected_ = units_->itemData(index).toString().toStdString();
        ShowSelected();
    });
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(Caption("&Unit", units_));
    unitRow->addWidget(units_, 1);
    layout->addLayout(unitRow);

    noUnits_ = new QLabel(
        "No simulated instrument is running. Start Vireo on one (vireo --device sim) and it appears here.",
        central);
    noUnits_->setObjectName("no_units");
    noUnits_->setWordWrap(true);
    statistics_ = new QLabel(central);
    statistics_->setObjectName("statistics");
    statistics_->setMinimumWidth(statistics_->fontMetrics().horizontalAdvance(LongRunningStatisticsLine()));
    layout->addWidget(noUnits_);
    layout->addWidget(statistics_);
    // The probes sit above the tabs, so that those of all inputs stay in view whichever tab is
    // open.
    layout->addWidget(MakeProbes());

    auto* tabs = new QTabWidget(central);
    tabs->setObjectName("tabs");
    for (int input = 0; input < sim::INPUT_COUNT; ++input)
        tabs->addTab(MakeInputTab(input), INPUT_TITLES[input]);
    tabs->addTab(MakeUnitTab(), "Unit");
    layout->addWidget(tabs);
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(false);

    connect(&poll_, &QTimer::timeout, this, &BenchWindow::Refresh);
    poll_.start(POLL_INTERVAL_MS);
    // The timer's first tick comes a whole interval later; this fills the window before it is
    // shown.
    Refresh();
}

void BenchWindow::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        // Placed before the window system sees the window, with the size the layout gives it: a
        // position given now is the frame's, which the window manager draws around the window. Later
        // shows keep the place the user gave it.
        ensurePolished();
        // Gives the window its layout size now, since width() and height() below feed the
        // placement.
        adjustSize();
        const QRect area = screen()->availableGeometry();
        // There is no window handle until the native window exists; the frame then counts as zero
        // wide.
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        // On an area of 1000 x 700 with a frame of 4 pixels at the left, right and bottom and 24
        // at the top, the inner size is held to 992 x 672.
        const BenchPlacement placement =
            PlaceBench({area.x(), area.y(), area.width(), area.height()},
                       {frame.left(), frame.top(), frame.right(), frame.bottom()}, width(), height());
        resize(placement.width, placement.height);
        move(placement.frameLeft, placement.frameTop);
    }
    QMainWindow::setVisible(visible);
}

// Makes a field that sends "key=value" when its value changes. Despite its name, `prefix` goes
// after the number: it is the metric prefix of the value's unit, such as the "u" of the rise time.
// It is appended to a string, so it must not be null.
QDoubleSpinBox* BenchWindow::AddNumberItem(QWidget* group, const std::string& key, double minimum,
                                           double maximum, const QString& suffix, const char* prefix) {
    auto* field = new QDoubleSpinBox(group);
    field->setObjectName(QString::fromStdString(key));
    field->setRange(minimum, maximum);
    field->setDecimals(VOLT_DECIMALS);
    field->setSuffix(suffix);
    // The step follows the size of the value, about a tenth of it or less: one fixed step would
    // not suit both millihertz and the top of the frequency range.
    field->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // Typing 1000 would otherwise send 1, 10, 100 and 1000 in turn. Now the value goes out when
    // the user presses Enter, leaves the field or steps it.
    field->setKeyboardTracking(false);
    // Connected after the range is set, because setting a range can move the value and emit the
    // signal.
    connect(field, &QDoubleSpinBox::valueChanged, this,
            [this, key, prefix](double value) { Send(Item(key, value) + prefix); });
    // ShowUnits enables and disables what is in this list, so a control left out would stay usable
    // with no unit running.
    unitControls_.push_back(field);
    return field;
}

QWidget* BenchWindow::MakeProbes() {
    auto* probes = new QWidget(this);
    auto* row = new QHBoxLayout(probes);
    row->setContentsMargins(0, 0, 0, 0);
    for (int input = 0; input < sim::INPUT_COUNT; ++input) {
        const std::string key = std::string(INPUT_KEYS[input]) + ".probe";
        // A reference to the member, so the assignment below fills inputs_. The lambda captures by
        // value and so keeps a copy of the pointer, not this local reference.
        QComboBox*& probe = inputs_[input].probe;
        probe = new QComboBox(probes);
        probe->setObjectName(QString::fromStdString(key));
        probe->setAccessibleName(QString("%1 probe").arg(INPUT_TITLES[input]));
        for (const ProbeChoice& choice : PROBE_CHOICES) probe->addItem(choice.caption, choice.key);
        // Emitted when the user picks an item, not when code changes the index. The item's data
        // holds the key to send, for example "a.probe=cal".
        connect(probe, &QComboBox::activated, this,
                [this, key, probe] { Send(key + "=" + probe->currentData().toString().toStdString()); });
        unitControls_.push_back(probe);
        if (input > 0) row->addStretch(1);
        row->addWidget(Caption(QString("%1 probe").arg(INPUT_TITLES[input]), probe));
        row->addWidget(probe);
    }
    return probes;
}

// Fills inputs_[input] apart from its probe, which MakeProbes has set. ShowSettings uses all of
// these pointers, so a control added to the structure has to be created here or there.
QWidget* BenchWindow::MakeInputTab(int input) {
    const std::string key = INPUT_KEYS[input];
    auto* tab = new QWidget(this);
    QGridLayout* grid = TabGrid(tab);
    InputControls& controls = inputs_[input];

    controls.waveform = new QComboBox(tab);
    controls.waveform->setObjectName(QString::fromStdString(key));
    // Named before anything can ask about it: a list is described as it was named when first asked.
    controls.waveform->setAccessibleName(QString("%1 waveform").arg(INPUT_TITLES[input]));
    for (sim::Waveform waveform : WAVEFORMS)
        controls.waveform->addItem(QString::fromUtf8(sim::WaveformName(waveform).data(),
                                                     static_cast<int>(sim::WaveformName(waveform).size())));
    // The waveform's option is the bare input key, and its value is the text of the item, so these
    // texts must stay the names the unit understands.
    connect(controls.waveform, &QComboBox::activated, this,
            [this, key, combo = controls.waveform] { Send(key + "=" + combo->currentText().toStdString()); });
    unitControls_.push_back(controls.waveform);

    // A limit below 0.001 would show as 0.000 in a field of three decimals, so the higher of the
    // two limits counts.
    controls.frequency = AddNumberItem(tab, key + ".freq", std::max(MIN_FREQUENCY, sim::FREQUENCY_RANGE.low),
                                       sim::FREQUENCY_RANGE.high, " Hz");
    controls.amplitude =
        AddNumberItem(tab, key + ".amp", sim::AMPLITUDE_RANGE.low, sim::AMPLITUDE_RANGE.high, " V");
    controls.offset =
        AddNumberItem(tab, key + ".offset", sim::OFFSET_RANGE.low, sim::OFFSET_RANGE.high, " V");
    controls.noise =
        AddNumberItem(tab, key + ".noise", sim::NOISE_RANGE.low, sim::NOISE_RANGE.high, " V rms");
    // Named with their input: the tab that says which is not part of a field's name.
    const std::pair<QWidget*, const char*> names[] = {
        {controls.frequency, "frequency"},
        {controls.amplitude, "amplitude"},
        {controls.offset, "offset"},
        {controls.noise, "noise"},
    };
    for (const auto& [field, name] : names)
        field->setAccessibleName(QString("%1 %2").arg(INPUT_TITLES[input], name));
    grid->addWidget(Caption("&Waveform", controls.waveform), 0, 0);
    grid->addWidget(controls.waveform, 0, FIRST_FIELD);
    grid->addWidget(Caption("&Frequency", controls.frequency), 0, SECOND_CAPTION);
    grid->addWidget(controls.frequency, 0, SECOND_FIELD);
    grid->addWidget(Caption("&Amplitude", controls.amplitude), 1, 0);
    grid->addWidget(controls.amplitude, 1, FIRST_FIELD);
    grid->addWidget(Caption("&Offset", controls.offset), 1, SECOND_CAPTION);
    grid->addWidget(controls.offset, 1, SECOND_FIELD);
    grid->addWidget(Caption("&Noise", controls.noise), 2, 0);
    grid->addWidget(controls.noise, 2, FIRST_FIELD);

    // The square wave's shape: known pulse timing for the program's measurements.
    controls.duty = AddNumberItem(tab, key + ".duty", sim::DUTY_RANGE.low, sim::DUTY_RANGE.high, " %");
    controls.duty->setToolTip("Share of a square wave's period above its middle");
    // The range is in seconds and the field in microseconds. The "u" sent after the number makes
    // up for that: 0.035 in the field goes out as 0.035u, which is 35 ns.
    controls.rise = AddNumberItem(tab, key + ".rise", sim::RISE_RANGE.low * MICROSECONDS_PER_SECOND,
                                  sim::RISE_RANGE.high * MICROSECONDS_PER_SECOND, " µs", "u");
    controls.rise->setToolTip("10-90 % time of a square wave's edges; 0 for ideal edges");
    controls.duty->setAccessibleName(QString("%1 duty").arg(INPUT_TITLES[input]));
    controls.rise->setAccessibleName(QString("%1 rise time").arg(INPUT_TITLES[input]));
    // Side by side in one cell, so that the tab keeps three rows and the window its height.
    auto* square = new QHBoxLayout;
    square->addWidget(controls.duty, 1);
    square->addSpacing(WINDOW_MARGIN);
    square->addWidget(Caption("&Rise time", controls.rise));
    square->addWidget(controls.rise, 1);
    // The caption belongs to the duty field alone; the rise time brings its own caption inside the
    // shared cell.
    grid->addWidget(Caption("&Duty", controls.duty), 2, SECOND_CAPTION);
    grid->addLayout(square, 2, SECOND_FIELD);
    return tab;
}

QWidget* BenchWindow::MakeUnitTab() {
    auto* tab = new QWidget(this);
    QGridLayout* grid = TabGrid(tab);
    auto* switches = new QHBoxLayout;
    // Each switch carries the two option texts it sends. The lambda keeps the bare pointers, so
    // they must outlive the window, as string literals do.
    auto addSwitch = [&](QCheckBox*& box, const char* name, const char* caption, const char* on,
                         const char* off) {
        box = new QCheckBox(caption, tab);
        box->setObjectName(name);
        // However the box changes: a click, the keyboard, an assistive technology's toggle. What
        // the unit reports is written back with the box's signals blocked.
        connect(box, &QCheckBox::toggled, this, [this, on, off](bool checked) { Send(checked ? on : off); });
        unitControls_.push_back(box);
        switches->addWidget(box);
    };
    // Worded the opposite way from the option: a tick means power, so ticking sends off=0 and
    // clearing sends off=1. The next switch is turned round in the same way.
    addSwitch(power_, "power", "Power on", "off=0", "off=1");
    addSwitch(plugged_, "plugged", "Plugged into the port", "absent=0", "absent=1");
    // Here the tick is the fault itself. Ticking sends hang=0, where the 0 does not switch it off;
    // that takes hang=off.
    addSwitch(hung_, "hang", "Stopped answering", "hang=0", "hang=off");
    switches->addStretch(1);
    grid->addLayout(switches, 0, 0, 1, GRID_COLUMNS);

    seed_ = new QSpinBox(tab);
    seed_->setObjectName("seed");
    // The spin box holds an int, so seeds above INT_MAX can be neither typed nor shown here.
    seed_->setRange(0, INT_MAX);
    seed_->setKeyboardTracking(false);
    seed_->setToolTip("Draws the unit's hidden offset and gain errors, and seeds its noise");
    connect(seed_, &QSpinBox::valueChanged, this, [this](int seed) { Send("seed=" + std::to_string(seed)); });
    unitControls_.push_back(seed_);
    grid->addWidget(Caption("Hidden-error &seed", seed_), 1, 0);
    grid->addWidget(seed_, 1, FIRST_FIELD);

    garbage_ = new QDoubleSpinBox(tab);
    garbage_->setObjectName("garbage");
    garbage_->setRange(sim::GARBAGE_RANGE.low, sim::GARBAGE_RANGE.high);
    garbage_->setSingleStep(GARBAGE_STEP);
    garbage_->setKeyboardTracking(false);
    connect(garbage_, &QDoubleSpinBox::valueChanged, this,
            [this](double share) { Send(Item("garbage", share)); });
    unitControls_.push_back(garbage_);
    grid->addWidget(Caption("Share of &garbled statuses", garbage_), 1, SECOND_CAPTION);
    grid->addWidget(garbage_, 1, SECOND_FIELD);

    slow_ = new QSpinBox(tab);
    slow_->setObjectName("slow");
    slow_->setRange(0, static_cast<int>(sim::MAX_SLOW_PASSES));
    slow_->setKeyboardTracking(false);
    connect(slow_, &QSpinBox::valueChanged, this,
            [this](int passes) { Send("slow=" + std::to_string(passes)); });
    unitControls_.push_back(slow_);
    grid->addWidget(Caption("Passes before a &block is ready", slow_), 2, 0);
    grid->addWidget(slow_, 2, FIRST_FIELD);

    auto* clear = new QPushButton("&Clear all faults", tab);
    clear->setObjectName("faults=none");
    // The switches and fields are not touched here: the refresh inside Send sets them to what the
    // unit then reports.
    connect(clear, &QPushButton::clicked, this, [this] { Send("faults=none"); });
    unitControls_.push_back(clear);
    grid->addWidget(clear, 2, SECOND_CAPTION, 1, GRID_COLUMNS - SECOND_CAPTION);
    return tab;
}

// Runs on each timer tick and after each change that is sent. It gathers the new state in local
// containers and swaps them in at the end, so found_ stays unchanged while the loop walks through
// it.
void BenchWindow::Refresh() {
    std::string error;
    std::optional<std::vector<UnitSocket>> found = FindUnits(error);
    if (!found) statusBar()->showMessage(QString::fromStdString(error));
    // An unusable folder counts as no units: the window then shows its hint and disables the
    // controls, with the reason in the status bar.
    found_ = found.value_or(std::vector<UnitSocket>{});
    std::map<std::string, UnitStatus> statuses;
    std::vector<UnitSocket> answering;
    for (const UnitSocket& unit : found_) {
        UnitStatus status;
        Outcome outcome = QueryStatus(unit, status, error);
        if (outcome == Outcome::Closed) continue;
        if (outcome == Outcome::Failed) {
            statusBar()->showMessage(QString::fromStdString(unit.name + ": " + error));
            // A unit that fails to answer is left out of this round, so it also disappears from
            // the list and loses its rate base below.
            continue;
        }
        // Rates over about one poll interval, however often a change makes the window look again.
        auto [base, first] = rateBases_.try_emplace(unit.name, status);
        // try_emplace leaves an existing base alone, so `base` is the older status, or this one
        // when the unit is new. The base moves on only after enough uptime has passed; until then
        // the previous rate stays on show.
        if (!first && status.Statistic("uptime") - base->second.Statistic("uptime") >= MIN_RATE_SECONDS) {
            if (std::optional<Rates> rates = RatesBetween(base->second, status)) rates_[unit.name] = *rates;
            base->second = status;
        }
        // Moved last, since the rate base above needed its own copy.
        statuses.emplace(unit.name, std::move(status));
        answering.push_back(unit);
    }
    // found_ and statuses_ must name the same units, because ShowUnits looks up a status for each
    // entry of found_ with at(), which throws for a missing name.
    found_ = std::move(answering);
    statuses_ = std::move(statuses);
    // Drops the rates of units that are gone, so the two maps do not grow as units come and go.
    std::erase_if(rates_, [this](const auto& entry) { return !statuses_.contains(entry.first); });
    std::erase_if(rateBases_, [this](const auto& entry) { return !statuses_.contains(entry.first); });
    ShowUnits();
}

void BenchWindow::ShowUnits() {
    {
        // Entries change in place while the same units run, so an open list stays as it is.
        QSignalBlocker blocker(units_);
        // The entries are the same when their number and their names agree in order. The names are
        // compared through the item data, because the visible text changes with the unit's state.
        bool same = units_->count() == static_cast<int>(found_.size());
        for (int index = 0; same && index < units_->count(); ++index)
            same = units_->itemData(index).toString().toStdString() == found_[index].name;
        if (!same) units_->clear();
        // Falls back to the first unit when the selected one is gone. With 12-1 and 15-1 listed
        // and 15-1 selected, `chosen` is 1; once 15-1 closes it is 0, and 12-1 becomes the
        // selection.
        int chosen = found_.empty() ? -1 : 0;
        for (int index = 0; index < static_cast<int>(found_.size()); ++index) {
            const std::string& name = found_[index].name;
            QString entry = UnitEntry(name, statuses_.at(name));
            if (same) {
                units_->setItemText(index, entry);
            } else {
                units_->addItem(entry, QString::fromStdString(name));
            }
            if (name == selected_) chosen = index;
        }
        units_->setCurrentIndex(chosen);
        // Set by hand, because the blocked signal does not run the handler that normally stores
        // the selection.
        selected_ = chosen < 0 ? std::string() : found_[chosen].name;
    }
    noUnits_->setVisible(found_.empty());
    statistics_->setVisible(!found_.empty());
    units_->setEnabled(!found_.empty());
    for (QWidget* control : unitControls_) control->setEnabled(!found_.empty());
    ShowSelected();
}

void BenchWindow::ShowSelected() {
    auto status = statuses_.find(selected_);
    // Nothing is selected, or no status was read for the selection. The controls keep their last
    // values, which ShowUnits has disabled when no unit is left.
    if (status == statuses_.end()) {
        statistics_->clear();
        return;
    }
    auto rates = rates_.find(selected_);
    // A unit seen for the first time has no rates yet, so its counts are shown alone.
    statistics_->setText(StatisticsLine(status->second, rates == rates_.end() ? nullptr : &rates->second));
    ShowSettings(status->second);
}

void BenchWindow::ShowSettings(const UnitStatus& status) {
    const sim::UnitConfig& config = status.config;
    for (int input = 0; input < sim::INPUT_COUNT; ++input) {
        const InputControls& controls = inputs_[input];
        const sim::Signal& signal = config.signals[input];
        auto probe = std::find_if(PROBE_CHOICES.begin(), PROBE_CHOICES.end(), [&](const ProbeChoice& choice) {
            return choice.probe == config.probes[input];
        });
        // The distance from the start of the table is the row in the list, since both have the
        // same order.
        ShowIndex(controls.probe, static_cast<int>(probe - PROBE_CHOICES.begin()));
        auto waveform = std::find(WAVEFORMS.begin(), WAVEFORMS.end(), signal.waveform);
        ShowIndex(controls.waveform, static_cast<int>(waveform - WAVEFORMS.begin()));
        ShowValue(controls.frequency, signal.frequency);
        ShowValue(controls.amplitude, signal.amplitude);
        ShowValue(controls.offset, signal.offset);
        ShowValue(controls.noise, signal.noise);
        ShowValue(controls.duty, signal.duty);
        // The unit's value is in seconds: 2e-6 shows as 2 in the field, the reverse of what the
        // "u" does when sending.
        ShowValue(controls.rise, signal.rise * MICROSECONDS_PER_SECOND);
    }
    ShowChecked(power_, !config.faults.unpowered);
    ShowChecked(plugged_, !config.faults.absent);
    // Taken from the status and not from the configured faults, so the box shows whether the unit
    // has in fact stopped answering.
    ShowChecked(hung_, status.hung);
    // The seed is 64 bits wide, so it is capped before the cast: 5000000000 shows as 2147483647
    // and does not wrap. As signals are blocked, the capped number does not replace the unit's
    // seed.
    ShowValue(seed_, static_cast<int>(std::min<uint64_t>(config.seed, INT_MAX)));
    ShowValue(garbage_, config.faults.garbage);
    ShowValue(slow_, config.faults.slowPasses);
}

const UnitSocket* BenchWindow::SelectedUnit() const {
    // The result points into found_, so it holds only until the next Refresh replaces that vector.
    for (const UnitSocket& unit : found_) {
        if (unit.name == selected_) return &unit;
    }
    return nullptr;
}

void BenchWindow::Send(const std::string& options) {
    const UnitSocket* unit = SelectedUnit();
    // No unit is selected, so there is nobody to send the change to.
    if (!unit) return;
    std::string error;
    // Whatever the outcome, the status bar says what happened: the options that were set, that the
    // unit closed, or its reason for refusing.
    switch (SetOptions(*unit, options, error)) {
        case Outcome::Done:
            statusBar()->showMessage(QString::fromStdString(unit->name + ": " + options));
            break;
        case Outcome::Closed:
            statusBar()->showMessage(QString::fromStdString(unit->name + " has closed"));
            break;
        case Outcome::Failed:
            statusBar()->showMessage(QString::fromStdString(unit->name + ": " + error));
            break;
    }
    // Comes last because it replaces found_, which `unit` points into. After a refusal it also
    // puts the controls back to the unit's real settings, except for a number field that still has
    // the focus.
    Refresh();
}

}  // namespace vireo::simbench
