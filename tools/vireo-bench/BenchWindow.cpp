#include "BenchWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace vireo::simbench {

namespace {

constexpr std::array<const char*, sim::INPUT_COUNT> INPUT_KEYS = {"a", "b", "ext"};
constexpr std::array<const char*, sim::INPUT_COUNT> INPUT_TITLES = {"CH.A", "CH.B", "EXT"};
struct ProbeChoice {
    sim::Probe probe;
    const char* key;
    const char* caption;
};
constexpr std::array<ProbeChoice, 3> PROBE_CHOICES = {{
    {sim::Probe::Generator, "gen", "Signal generator"},
    {sim::Probe::CalPin, "cal", "CAL pin"},
    {sim::Probe::Ground, "gnd", "Ground"},
}};
constexpr std::array<sim::Waveform, 6> WAVEFORMS = {sim::Waveform::Sine,     sim::Waveform::Square,
                                                    sim::Waveform::Triangle, sim::Waveform::Dc,
                                                    sim::Waveform::Noise,    sim::Waveform::Cal};

constexpr double MAX_FREQUENCY = 1e9;
constexpr double MIN_FREQUENCY = 1e-3;
constexpr double MAX_VOLTS = 1000.0;
constexpr int VOLT_DECIMALS = 3;
constexpr int MAX_SLOW_PASSES = 100000;
constexpr double GARBAGE_STEP = 0.05;
constexpr int UNITS_SHOWN = 4;
constexpr double MIN_RATE_SECONDS = 0.8 * BenchWindow::POLL_INTERVAL_MS / 1000.0;

enum Column { UNIT, PROGRAM, STATE, CAPTURES, BLOCKS, STATUS_READS, COLUMN_COUNT };

QString Rate(double perSecond) {
    return QString::number(perSecond, 'f', 1);
}

std::string Item(const std::string& key, double value) {
    return key + "=" + sim::FormatNumber(value);
}

// What the unit does as the bench sees it.
QString State(const UnitStatus& status) {
    if (status.config.faults.absent) return "unplugged";
    if (status.config.faults.unpowered) return "switched off";
    if (status.hung) return "stopped answering";
    return "answering";
}

// A value from the unit, unless the user is typing into the field.
template <typename Field, typename Value>
void ShowValue(Field* field, Value value) {
    if (field->hasFocus()) return;
    QSignalBlocker blocker(field);
    field->setValue(value);
}

void ShowChecked(QAbstractButton* button, bool checked) {
    QSignalBlocker blocker(button);
    button->setChecked(checked);
}

}  // namespace

BenchWindow::BenchWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Vireo bench");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    units_ = new QTreeWidget(central);
    units_->setObjectName("units");
    units_->setColumnCount(COLUMN_COUNT);
    units_->setHeaderLabels({"Unit", "Program", "State", "Captures/s", "Blocks/s", "Status reads/s"});
    units_->setRootIsDecorated(false);
    units_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    units_->setMaximumHeight(fontMetrics().height() * 2 * (UNITS_SHOWN + 1));
    connect(units_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        selected_ = item->text(UNIT).toStdString();
        if (auto status = statuses_.find(selected_); status != statuses_.end()) ShowSettings(status->second);
    });
    noUnits_ = new QLabel(
        "No simulated instrument is running. Start Vireo on one (vireo --device sim) and it appears here.",
        central);
    noUnits_->setObjectName("no_units");
    noUnits_->setWordWrap(true);
    statistics_ = new QLabel(central);
    statistics_->setObjectName("statistics");
    layout->addWidget(units_);
    layout->addWidget(noUnits_);
    layout->addWidget(statistics_);

    auto* inputs = new QHBoxLayout;
    for (int input = 0; input < sim::INPUT_COUNT; ++input) inputs->addWidget(MakeInputGroup(input));
    layout->addLayout(inputs);
    layout->addWidget(MakeUnitGroup());
    setCentralWidget(central);
    statusBar();

    connect(&poll_, &QTimer::timeout, this, &BenchWindow::Refresh);
    poll_.start(POLL_INTERVAL_MS);
    Refresh();
}

QDoubleSpinBox* BenchWindow::AddNumberItem(QWidget* group, const std::string& key, double minimum,
                                           double maximum, const QString& suffix) {
    auto* field = new QDoubleSpinBox(group);
    field->setObjectName(QString::fromStdString(key));
    field->setRange(minimum, maximum);
    field->setDecimals(VOLT_DECIMALS);
    field->setSuffix(suffix);
    field->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    field->setKeyboardTracking(false);
    connect(field, &QDoubleSpinBox::valueChanged, this,
            [this, key](double value) { Send(Item(key, value)); });
    unitControls_.push_back(field);
    return field;
}

QGroupBox* BenchWindow::MakeInputGroup(int input) {
    const std::string key = INPUT_KEYS[input];
    auto* group = new QGroupBox(INPUT_TITLES[input], this);
    auto* form = new QFormLayout(group);
    InputControls& controls = inputs_[input];

    auto* probe = new QWidget(group);
    auto* probeLayout = new QVBoxLayout(probe);
    probeLayout->setContentsMargins(0, 0, 0, 0);
    controls.probe = new QButtonGroup(group);
    for (const ProbeChoice& choice : PROBE_CHOICES) {
        auto* button = new QRadioButton(choice.caption, probe);
        button->setObjectName(QString::fromStdString(key + ".probe=" + choice.key));
        controls.probe->addButton(button, static_cast<int>(choice.probe));
        probeLayout->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this, key, choice] { Send(key + ".probe=" + choice.key); });
        unitControls_.push_back(button);
    }
    form->addRow("Probe to", probe);

    controls.waveform = new QComboBox(group);
    controls.waveform->setObjectName(QString::fromStdString(key));
    for (sim::Waveform waveform : WAVEFORMS)
        controls.waveform->addItem(QString::fromUtf8(sim::WaveformName(waveform).data(),
                                                     static_cast<int>(sim::WaveformName(waveform).size())));
    connect(controls.waveform, &QComboBox::activated, this,
            [this, key, combo = controls.waveform] { Send(key + "=" + combo->currentText().toStdString()); });
    unitControls_.push_back(controls.waveform);
    form->addRow("Waveform", controls.waveform);

    controls.frequency = AddNumberItem(group, key + ".freq", MIN_FREQUENCY, MAX_FREQUENCY, " Hz");
    controls.amplitude = AddNumberItem(group, key + ".amp", 0.0, MAX_VOLTS, " V");
    controls.offset = AddNumberItem(group, key + ".offset", -MAX_VOLTS, MAX_VOLTS, " V");
    controls.noise = AddNumberItem(group, key + ".noise", 0.0, MAX_VOLTS, " V rms");
    form->addRow("Frequency", controls.frequency);
    form->addRow("Amplitude", controls.amplitude);
    form->addRow("Offset", controls.offset);
    form->addRow("Noise", controls.noise);
    return group;
}

QGroupBox* BenchWindow::MakeUnitGroup() {
    auto* group = new QGroupBox("Unit", this);
    auto* form = new QFormLayout(group);
    auto addSwitch = [&](QCheckBox*& box, const char* name, const char* caption, const char* on,
                         const char* off) {
        box = new QCheckBox(caption, group);
        box->setObjectName(name);
        connect(box, &QCheckBox::clicked, this, [this, on, off](bool checked) { Send(checked ? on : off); });
        unitControls_.push_back(box);
    };
    addSwitch(power_, "power", "Power on", "off=0", "off=1");
    addSwitch(plugged_, "plugged", "Plugged into the port", "absent=0", "absent=1");
    addSwitch(hung_, "hang", "Stopped answering", "hang=0", "hang=off");
    auto* switches = new QHBoxLayout;
    switches->addWidget(power_);
    switches->addWidget(plugged_);
    switches->addWidget(hung_);
    form->addRow(switches);

    seed_ = new QSpinBox(group);
    seed_->setObjectName("seed");
    seed_->setRange(0, INT_MAX);
    seed_->setKeyboardTracking(false);
    seed_->setToolTip("Draws the unit's hidden offset and gain errors, and seeds its noise");
    connect(seed_, &QSpinBox::valueChanged, this, [this](int seed) { Send("seed=" + std::to_string(seed)); });
    unitControls_.push_back(seed_);
    form->addRow("Hidden-error seed", seed_);

    garbage_ = new QDoubleSpinBox(group);
    garbage_->setObjectName("garbage");
    garbage_->setRange(0.0, 1.0);
    garbage_->setSingleStep(GARBAGE_STEP);
    garbage_->setKeyboardTracking(false);
    connect(garbage_, &QDoubleSpinBox::valueChanged, this,
            [this](double share) { Send(Item("garbage", share)); });
    unitControls_.push_back(garbage_);
    form->addRow("Share of garbled statuses", garbage_);

    slow_ = new QSpinBox(group);
    slow_->setObjectName("slow");
    slow_->setRange(0, MAX_SLOW_PASSES);
    slow_->setKeyboardTracking(false);
    connect(slow_, &QSpinBox::valueChanged, this,
            [this](int passes) { Send("slow=" + std::to_string(passes)); });
    unitControls_.push_back(slow_);
    form->addRow("Passes before a block is ready", slow_);

    auto* clear = new QPushButton("Clear all faults", group);
    clear->setObjectName("faults=none");
    connect(clear, &QPushButton::clicked, this, [this] { Send("faults=none"); });
    unitControls_.push_back(clear);
    form->addRow(clear);
    return group;
}

void BenchWindow::Refresh() {
    std::string error;
    std::optional<std::vector<UnitSocket>> found = FindUnits(error);
    if (!found) statusBar()->showMessage(QString::fromStdString(error));
    found_ = found.value_or(std::vector<UnitSocket>{});
    std::map<std::string, UnitStatus> statuses;
    std::vector<UnitSocket> answering;
    for (const UnitSocket& unit : found_) {
        UnitStatus status;
        Outcome outcome = QueryStatus(unit, status, error);
        if (outcome == Outcome::Closed) continue;
        if (outcome == Outcome::Failed) {
            statusBar()->showMessage(QString::fromStdString(unit.name + ": " + error));
            continue;
        }
        // Rates over about one poll interval, however often a change makes the window look again.
        auto [base, first] = rateBases_.try_emplace(unit.name, status);
        if (!first && status.Statistic("uptime") - base->second.Statistic("uptime") >= MIN_RATE_SECONDS) {
            if (std::optional<Rates> rates = RatesBetween(base->second, status)) rates_[unit.name] = *rates;
            base->second = status;
        }
        statuses.emplace(unit.name, std::move(status));
        answering.push_back(unit);
    }
    found_ = std::move(answering);
    statuses_ = std::move(statuses);
    std::erase_if(rates_, [this](const auto& entry) { return !statuses_.contains(entry.first); });
    std::erase_if(rateBases_, [this](const auto& entry) { return !statuses_.contains(entry.first); });
    ShowUnits();
}

void BenchWindow::ShowUnits() {
    QSignalBlocker blocker(units_);
    units_->clear();
    QTreeWidgetItem* chosen = nullptr;
    for (const UnitSocket& unit : found_) {
        const UnitStatus& status = statuses_.at(unit.name);
        auto* item = new QTreeWidgetItem(units_);
        item->setText(UNIT, QString::fromStdString(unit.name));
        item->setText(PROGRAM, QString::fromStdString(status.program));
        item->setText(STATE, State(status));
        if (auto rates = rates_.find(unit.name); rates != rates_.end()) {
            item->setText(CAPTURES, Rate(rates->second.captures));
            item->setText(BLOCKS, Rate(rates->second.blocks));
            item->setText(STATUS_READS, Rate(rates->second.statusReads));
        }
        if (unit.name == selected_ || (!chosen && item == units_->topLevelItem(0))) chosen = item;
    }
    units_->setCurrentItem(chosen);
    selected_ = chosen ? chosen->text(UNIT).toStdString() : std::string();
    noUnits_->setVisible(found_.empty());
    units_->setVisible(!found_.empty());
    for (QWidget* control : unitControls_) control->setEnabled(chosen != nullptr);
    if (!chosen) {
        statistics_->clear();
        return;
    }
    const UnitStatus& status = statuses_.at(selected_);
    statistics_->setText(QString("%1: %2 captures, %3 blocks, %4 status reads, open %5 s")
                             .arg(QString::fromStdString(selected_))
                             .arg(status.Statistic("captures"))
                             .arg(status.Statistic("blocks_acknowledged"))
                             .arg(status.Statistic("status_reads"))
                             .arg(status.Statistic("uptime"), 0, 'f', 1));
    ShowSettings(status);
}

void BenchWindow::ShowSettings(const UnitStatus& status) {
    const sim::UnitConfig& config = status.config;
    for (int input = 0; input < sim::INPUT_COUNT; ++input) {
        const InputControls& controls = inputs_[input];
        const sim::Signal& signal = config.signals[input];
        if (QAbstractButton* probe = controls.probe->button(static_cast<int>(config.probes[input])))
            ShowChecked(probe, true);
        {
            QSignalBlocker blocker(controls.waveform);
            auto shown = std::find(WAVEFORMS.begin(), WAVEFORMS.end(), signal.waveform);
            controls.waveform->setCurrentIndex(static_cast<int>(shown - WAVEFORMS.begin()));
        }
        ShowValue(controls.frequency, signal.frequency);
        ShowValue(controls.amplitude, signal.amplitude);
        ShowValue(controls.offset, signal.offset);
        ShowValue(controls.noise, signal.noise);
    }
    ShowChecked(power_, !config.faults.unpowered);
    ShowChecked(plugged_, !config.faults.absent);
    ShowChecked(hung_, status.hung);
    ShowValue(seed_, static_cast<int>(std::min<uint64_t>(config.seed, INT_MAX)));
    ShowValue(garbage_, config.faults.garbage);
    ShowValue(slow_, config.faults.slowPasses);
}

const UnitSocket* BenchWindow::SelectedUnit() const {
    for (const UnitSocket& unit : found_) {
        if (unit.name == selected_) return &unit;
    }
    return nullptr;
}

void BenchWindow::Send(const std::string& options) {
    const UnitSocket* unit = SelectedUnit();
    if (!unit) return;
    std::string error;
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
    Refresh();
}

}  // namespace vireo::simbench
