#include "ControlPanel.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMenuBar>

#include "acquisition/InstrumentState.h"
#include "acquisition/Rounding.h"
#include "measure/Averaging.h"
#include "ui/PanelLayout.h"
#include "ui/RecordTexts.h"
#include "ui/WindowFonts.h"

namespace vireo {

namespace {

QGroupBox* Frame(QWidget* parent, const char* name, const char* caption) {
    QGroupBox* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

// A check box or option button takes a click anywhere inside its own rectangle, not only on its
// box and caption.
template <typename Button>
class WholeRectButton : public Button {
public:
    WholeRectButton(const QString& text, QWidget* parent) : Button(text, parent) {}

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// Places every frame and control where the panel layout puts it and stacks them in its order.
void PlaceFromLayout(QWidget* client) {
    const std::vector<PanelItem>& items = PanelItems();
    const std::vector<PixelRect> rects = PanelRects(items);
    for (size_t i = 0; i < items.size(); ++i) {
        QWidget* widget = client->findChild<QWidget*>(items[i].name);
        if (!widget) continue;
        const PixelRect& r = rects[i];
        widget->setGeometry(r.left, r.top, r.width, r.height);
        widget->raise();
    }
}

constexpr double SOURCE_LABEL_POINTS = 9.75;
constexpr int RECORD_MARK_INDENT = 4;  // pixels from the Vertical frame's right edge

// The names an assistive technology reads for the controls: each says the channel or the function
// it belongs to, not only its value.
const char* const TRIGGER_LIST_ACCESSIBLE_NAMES[4] = {"Trigger mode", "Trigger source", "Trigger slope",
                                                      "Trigger coupling"};
const char* const TIME_VOLTS_LIST_NAMES[6] = {
    "TIME B time/div", "TIME A time/div", "CH.A volts/div",
    "CH.B volts/div",  "CH.A volts/div",  "CH.B volts/div",
};
const char* const KNOB_NAMES[4] = {"TIME B time/div knob", "TIME A time/div knob", "CH.A volts/div knob",
                                   "CH.B volts/div knob"};
const char* const CHECK_NAMES[5] = {"CH.A on", "CH.B on", "Math ADD", "X-Y mode", "Math SUB"};
const char* const CHANNEL_NAMES[2] = {"CH.A", "CH.B"};

// After SetBox the panel's place is looked at every PLACE_CHECK_MS for as long as a window manager
// may take to place it; one that keeps moving it elsewhere is left to it after a few tries.
constexpr int PLACE_CHECK_MS = 25;
constexpr int PLACE_CHECKS = WINDOW_MANAGER_SETTLE_MS / PLACE_CHECK_MS;
constexpr int MAX_PLACE_CORRECTIONS = 3;

const char* const TRIGGER_LIST_NAMES[4] = {"Combo2", "Combo3", "Combo4", "Combo5"};
const char* const MENU_ITEMS[][2] = {
    {"mnu_save", "Data &Save"},
    {"mnu_load", "Data &Load"},
    {"mnu_export_csv", "Export CS&V..."},
    {"mnu_export_png", "Export P&NG..."},
    {"mnu_export_sr", "Export sigrok sess&ion..."},
    {"mnu_export_wav", "Export &WAV..."},
    {"mnu_save_picture", "Graph Save to &Picture"},
    {"mnu_copy_clipboard", "Graph Copy &Clipboard"},
    {"mnu_graph_print", "&Graph Print"},
    {"mnu_exit", "&Exit"},
};

// The keys of the File menu's items and of the Run menu's, which are what the keyboard reaches
// beside the panel's own menus (one place, so that the menus and the help page show the same).
struct MenuKey {
    const char* name;
    QKeySequence key;
};
const MenuKey MENU_KEYS[] = {
    {"mnu_save", QKeySequence(Qt::CTRL | Qt::Key_S)},
    {"mnu_load", QKeySequence(Qt::CTRL | Qt::Key_O)},
    {"mnu_save_picture", QKeySequence(Qt::CTRL | Qt::Key_B)},
    {"mnu_copy_clipboard", QKeySequence(Qt::CTRL | Qt::Key_C)},
    {"mnu_graph_print", QKeySequence(Qt::CTRL | Qt::Key_P)},
    {"mnu_exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    {"mnu_run_stop", QKeySequence(Qt::CTRL | Qt::Key_R)},
    {"mnu_auto_set", QKeySequence(Qt::CTRL | Qt::Key_A)},
    {"mnu_fft", QKeySequence(Qt::CTRL | Qt::Key_F)},
    {"mnu_record", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
};
// The recorder's items, in the "Record" menu under Run (the panel's menu bar has no room for a
// fifth title): the first starts a recording and, while one runs, stops it.
const char* const RECORD_MENU_ITEMS[][2] = {
    {"mnu_record", RECORD_START_TEXT},
    {"mnu_record_trend", "&Trend plot"},
};
const char* const RUN_MENU_ITEMS[][2] = {
    {"mnu_run_stop", "&START/STOP"},
    {"mnu_auto_set", "&AUTO SET"},
    {"mnu_fft", "&FFT view"},
};

// The items of "Average N captures", each with a key letter of its own.
struct AverageItem {
    int32_t count;
    const char* text;
};
const AverageItem AVERAGE_ITEMS[] = {
    {AVERAGING_OFF, "&Off"}, {2, "&2 captures"},     {4, "&4 captures"},
    {8, "&8 captures"},      {16, "&16 captures"},   {32, "&32 captures"},
    {64, "&64 captures"},    {128, "128 &captures"}, {256, "2&56 captures"},
};

QKeySequence MenuKeyFor(const QString& name) {
    for (const MenuKey& entry : MENU_KEYS)
        if (name == entry.name) return entry.key;
    return QKeySequence();
}

}  // namespace

ControlPanel::ControlPanel() {
    InstallAccessibleInterfaces();  // before any child exists, as in the main window
    setObjectName("controlform");
    setWindowTitle(PANEL_CAPTION);
    // A dialog-type window: a window manager keeps it above the main window it belongs to.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnu_file");
    for (const auto& item : MENU_ITEMS) AddMenuItem(file, item[0], item[1]);
    QMenu* run = menuBar()->addMenu("&Run");
    run->setObjectName("mnu_run");
    for (const auto& item : RUN_MENU_ITEMS) AddMenuItem(run, item[0], item[1]);
    // "Average N captures": off or one of the counts, one at a time; off at every start.
    QMenu* average = run->addMenu("A&verage N captures");
    average->setObjectName("mnu_average");
    auto* counts = new QActionGroup(average);
    counts->setExclusive(true);
    for (const AverageItem& item : AVERAGE_ITEMS) {
        QAction* action = average->addAction(item.text);
        const QString name = QString(AVERAGE_MENU_PREFIX) + QString::number(item.count);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(item.count == AVERAGING_OFF);
        counts->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] { emit MenuTriggered(name); });
    }
    run->addSeparator();
    QMenu* record = run->addMenu("&Record");
    record->setObjectName("mnu_record_menu");
    for (const auto& item : RECORD_MENU_ITEMS) AddMenuItem(record, item[0], item[1]);
    QMenu* measure = menuBar()->addMenu("&Measure");
    measure->setObjectName("mnu_measure");
    QAction* measurements = measure->addAction("&Measurements");
    measurements->setObjectName("mnu_measurements");
    connect(measurements, &QAction::triggered, this, [this] { emit MenuTriggered("mnu_measurements"); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnu_hemp");
    for (const auto& item : {std::pair{"mnu_whoami", "&who am i"}, std::pair{"mnu_help", "&Help"}})
        AddMenuItem(help, item.first, item.second);

    setFont(PartFont(DIALOG_FONT_POINTS));

    client_ = new QWidget(this);
    client_->setFixedSize(PANEL_WIDTH_TWIPS / TWIPS_PER_PIXEL, PANEL_HEIGHT_TWIPS / TWIPS_PER_PIXEL);
    setCentralWidget(client_);

    QGroupBox* frame7 = Frame(client_, "Frame7", "Horizontal");
    const char* const labelCaptions[4] = {"MODE", "Source", "Slope", "Couple"};
    for (int i = 0; i < 4; ++i) {
        QLabel* label = new QLabel(labelCaptions[i], frame7);
        label->setObjectName(QString("Label%1").arg(i + 1));
        // A caption lets a click through to the list it names.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels_[static_cast<size_t>(i)] = label;
        QComboBox* list = new QComboBox(frame7);
        list->setObjectName(TRIGGER_LIST_NAMES[i]);
        // Named before anything can ask about it: a list is described as it was named when first asked.
        list->setAccessibleName(TRIGGER_LIST_ACCESSIBLE_NAMES[i]);
        connect(list, &QComboBox::activated, this, [this, i, list](int position) {
            emit TriggerListSelected(i, list->itemData(position).toInt());
        });
        label->setBuddy(list);
        triggerLists_[static_cast<size_t>(i)] = list;
    }
    labels_[1]->setFont(PartFont(SOURCE_LABEL_POINTS));
    for (int i = 0; i < 2; ++i) {
        QPushButton* button = new QPushButton(i == 0 ? RUN_CAPTION_RUNNING : "AUTO SET", frame7);
        button->setObjectName(QString("Command1(%1)").arg(i));
        command1_[static_cast<size_t>(i)] = button;
    }
    connect(command1_[0], &QPushButton::clicked, this, &ControlPanel::RunStopClicked);
    connect(command1_[1], &QPushButton::clicked, this, &ControlPanel::AutoSetClicked);

    frame1_ = Frame(client_, "Frame1", "TIME B");
    frame2_ = Frame(client_, "Frame2", "TIME A");
    QGroupBox* frame5 = Frame(client_, "Frame5", "Vertical");
    QGroupBox* frame3 = Frame(client_, "Frame3", "");
    QGroupBox* frame4 = Frame(client_, "Frame4", "");

    QWidget* listParents[6] = {frame1_, frame2_, frame3, frame4, frame3, frame4};
    for (int i = 0; i < 6; ++i) {
        QComboBox* list = new QComboBox(listParents[i]);
        list->setObjectName(QString("Combo1(%1)").arg(i));
        list->setAccessibleName(TIME_VOLTS_LIST_NAMES[i]);
        connect(list, &QComboBox::activated, this, [this, i, list](int position) {
            emit TimeVoltsListSelected(i, list->itemData(position).toInt());
        });
        combo1_[static_cast<size_t>(i)] = list;
    }
    QWidget* knobParents[4] = {frame1_, frame2_, frame3, frame4};
    for (int i = 0; i < 4; ++i) {
        KnobWidget* knob = new KnobWidget(knobParents[i]);
        knob->setObjectName(QString("Picture1(%1)").arg(i));
        knob->setAccessibleName(KNOB_NAMES[i]);
        connect(knob, &KnobWidget::Pressed, this, [this, i](float x, float y) { emit KnobPressed(i, x, y); });
        connect(knob, &KnobWidget::Stepped, this, [this, i](int steps) { emit KnobStepped(i, steps); });
        knobs_[static_cast<size_t>(i)] = knob;
    }

    struct CheckPlace {
        QWidget* parent;
        const char* caption;
    };
    const CheckPlace checks[5] = {
        {frame5, "CH.A"}, {frame5, "CH.B"}, {frame5, "ADD"}, {client_, "X-Y"}, {client_, "SUB"},
    };
    for (int i = 0; i < 5; ++i) {
        QCheckBox* box = new WholeRectButton<QCheckBox>(checks[i].caption, checks[i].parent);
        box->setObjectName(QString("Check1(%1)").arg(i));
        box->setAccessibleName(CHECK_NAMES[i]);
        // The change of state, however it came (mouse, keyboard, an assistive technology); the
        // program's own writes are made with the box's signals blocked.
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool checked) { emit ChannelCheckChanged(i, checked); });
        check1_[static_cast<size_t>(i)] = box;
    }
    const char* const couplingCaptions[3] = {"DC", "AC", "GND"};
    QGroupBox* channelFrames[2] = {frame3, frame4};
    for (int channel = 0; channel < 2; ++channel) {
        const QString channelName = CHANNEL_NAMES[channel];
        channelFrames[channel]->setAccessibleName(channelName);
        // The three options sit together in a group of their own, which a screen reader names.
        couplingGroups_[static_cast<size_t>(channel)] =
            new OptionGroup(channelName + " coupling", channelFrames[channel]);
        QButtonGroup* group = new QButtonGroup(this);
        optionGroups_[static_cast<size_t>(channel)] = group;
        for (int i = 0; i < 3; ++i) {
            QRadioButton* option = new WholeRectButton<QRadioButton>(
                couplingCaptions[i], couplingGroups_[static_cast<size_t>(channel)]);
            option->setObjectName(QString("Option%1(%2)").arg(channel + 1).arg(i));
            option->setAccessibleName(QString("%1 coupling %2").arg(channelName, couplingCaptions[i]));
            group->addButton(option, i);
            options_[static_cast<size_t>(channel)][static_cast<size_t>(i)] = option;
        }
        connect(group, &QButtonGroup::idToggled, this, [this, channel](int id, bool checked) {
            if (checked) emit CouplingSelected(channel, id);
        });
    }

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(10);

    placing_ = new QTimer(this);
    placing_->setInterval(PLACE_CHECK_MS);
    connect(placing_, &QTimer::timeout, this, &ControlPanel::CheckPlace);

    PlaceFromLayout(client_);
    FitOptionGroups();
    SetTabOrder();
    adjustSize();
    setFixedSize(sizeHint());
    move(7125 / TWIPS_PER_PIXEL, 1020 / TWIPS_PER_PIXEL);
}

void ControlPanel::FitOptionGroups() {
    // The layout placed each option inside its frame, as if its group filled the frame from the
    // corner; the group then shrinks to the options, which keep their places in the frame.
    for (OptionGroup* group : couplingGroups_) {
        const QList<QWidget*> options = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QRect area;
        for (const QWidget* option : options) area |= option->geometry();
        for (QWidget* option : options) option->move(option->pos() - area.topLeft());
        group->setGeometry(area.translated(group->pos()));
        // Beneath the frame's other controls, where the options lay.
        group->lower();
    }
}

QAction* ControlPanel::AddMenuItem(QMenu* menu, const char* name, const char* text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(MenuKeyFor(name));
    const QString item = name;
    connect(action, &QAction::triggered, this, [this, item] { emit MenuTriggered(item); });
    return action;
}

QAction* ControlPanel::menuAction(const QString& name) {
    return findChild<QAction*>(name);
}

void ControlPanel::SetTabOrder() {
    // Down the trigger column, down the timebase column, along the channel switches, then down
    // each channel's frame.
    std::vector<QWidget*> order(triggerLists_.begin(), triggerLists_.end());
    order.insert(order.end(),
                 {command1_[0], command1_[1], combo1_[0], knobs_[KNOB_TIME_B], combo1_[1],
                  knobs_[KNOB_TIME_A], check1_[0], check1_[2], check1_[1], check1_[4], check1_[3]});
    for (size_t channel = 0; channel < 2; ++channel) {
        order.insert(order.end(), options_[channel].begin(), options_[channel].end());
        order.insert(order.end(),
                     {combo1_[2 + channel], combo1_[4 + channel], knobs_[KNOB_VOLTS_A + channel]});
    }
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

QList<QAction*> ControlPanel::KeyActions() {
    QList<QAction*> actions;
    for (const MenuKey& entry : MENU_KEYS) actions.push_back(menuAction(entry.name));
    return actions;
}

void ControlPanel::FillControlLists() {
    auto fill = [](QComboBox* list, auto labels) {
        list->clear();
        int position = 0;
        for (const char* label : labels) list->addItem(label, position++);
    };
    fill(combo1_[0], TIMEBASE_LABELS);
    fill(combo1_[1], TIMEBASE_LABELS);
    fill(combo1_[2], VOLTS_LABELS_1X);
    fill(combo1_[4], VOLTS_LABELS_10X);
    fill(combo1_[3], VOLTS_LABELS_1X);
    fill(combo1_[5], VOLTS_LABELS_10X);
    fill(triggerLists_[0], std::array{"AUTO", "NORM", "SINGLE"});
    fill(triggerLists_[1], std::array{"CH1", "CH2", "EXT"});
    fill(triggerLists_[2], std::array{"Positive", "Negative"});
    fill(triggerLists_[3], std::array{"AC", "TV-H", "TV-V"});
    FitFont();
}

void ControlPanel::FitFont() {
    // Every caption and list item in its own size (the "Source" label is larger), both captions of
    // the run/stop button.
    const auto fits = [this](const QFont& candidate) {
        for (QWidget* widget : client_->findChildren<QWidget*>()) {
            std::vector<QString> captions = Captions(widget);
            if (widget == command1_[0]) captions = {RUN_CAPTION_RUNNING, RUN_CAPTION_STOPPED};
            if (captions.empty()) continue;
            QFont own = candidate;
            own.setPixelSize(widget->font().pixelSize());
            if (WidestText(own, captions) > CaptionWidth(widget)) return false;
        }
        return true;
    };
    setFont(NarrowedToFit(PartFont(DIALOG_FONT_POINTS), fits));
}

void ControlPanel::ApplyView(const ControlsView& view) {
    const QSignalBlocker blockPanel(this);
    for (QCheckBox* box : {check1_[2], check1_[3], check1_[4]}) box->setEnabled(view.mathChecksEnabled);
    for (QComboBox* list : triggerLists_) list->setEnabled(view.triggerControlsEnabled);
    for (QLabel* label : labels_) label->setEnabled(view.triggerControlsEnabled);

    frame1_->setVisible(view.timeBFrameVisible);
    frame2_->setGeometry(frame2_->x(), view.timeAFrame.top, frame2_->width(), view.timeAFrame.height);
    combo1_[1]->move(combo1_[1]->x(), view.timeAListTop / TWIPS_PER_PIXEL);
    const ControlRect& knob = view.timeAKnob;
    knobs_[KNOB_TIME_A]->move(knob.left / TWIPS_PER_PIXEL, knob.top / TWIPS_PER_PIXEL);
    knobs_[KNOB_TIME_A]->SetPictureSize(knob.width / TWIPS_PER_PIXEL, knob.height / TWIPS_PER_PIXEL);

    for (size_t i = 0; i < combo1_.size(); ++i) {
        const QSignalBlocker blocker(combo1_[i]);
        combo1_[i]->setEnabled(view.timeVoltListsEnabled);
        combo1_[i]->setCurrentIndex(view.timeVoltSelections[i]);
    }
    for (size_t i = 0; i < triggerLists_.size(); ++i) {
        const QSignalBlocker blocker(triggerLists_[i]);
        triggerLists_[i]->setCurrentIndex(view.triggerSelections[i]);
    }
    for (size_t i = 0; i < check1_.size(); ++i) {
        const QSignalBlocker blocker(check1_[i]);
        check1_[i]->setChecked(view.checks[i] != 0);
    }
    const int32_t selected[2] = {view.optionA, view.optionB};
    for (size_t channel = 0; channel < 2; ++channel) {
        const QSignalBlocker blocker(optionGroups_[channel]);
        if (selected[channel] >= 0 && selected[channel] < 3)
            options_[channel][static_cast<size_t>(selected[channel])]->setChecked(true);
    }
    combo1_[2]->setVisible(view.probe1ListsVisible);
    combo1_[3]->setVisible(view.probe1ListsVisible);
    combo1_[4]->setVisible(!view.probe1ListsVisible);
    combo1_[5]->setVisible(!view.probe1ListsVisible);
    // Each knob reads as the list beside it that is shown (volts/div for the probe in use).
    for (size_t index = 0; index < knobs_.size(); ++index) {
        const QComboBox* list = combo1_[index < KNOB_VOLTS_A || view.probe1ListsVisible ? index : index + 2];
        knobs_[index]->SetValue(list->currentIndex(), list->count() - 1, list->currentText());
    }
}

void ControlPanel::ShowRecording(const QString& indicator, const QString& details) {
    const bool recording = !indicator.isEmpty();
    if (QAction* item = menuAction("mnu_record"))
        item->setText(recording ? RECORD_STOP_TEXT : RECORD_START_TEXT);
    if (!recordMark_) {
        // On the Vertical frame's caption line, right of its caption: the one free stretch of the
        // panel. It takes no clicks, so the frame's controls stay as they were.
        recordMark_ = new QLabel(client_);
        recordMark_->setObjectName("RecordMark");
        recordMark_->setTextFormat(Qt::RichText);
        recordMark_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        recordMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        recordMark_->setAutoFillBackground(true);
    }
    recordMark_->setText(recording ? QString::fromStdString(RecordMarkHtml(indicator.toStdString()))
                                   : QString());
    recordMark_->setToolTip(details);
    recordMark_->setAccessibleName(recording ? "Recording" : "");
    recordMark_->setAccessibleDescription(details);
    if (const QGroupBox* vertical = client_->findChild<QGroupBox*>("Frame5")) {
        const int width = recordMark_->sizeHint().width(), height = recordMark_->fontMetrics().height();
        recordMark_->setGeometry(vertical->geometry().right() - RECORD_MARK_INDENT - width, vertical->y(),
                                 width, height);
    }
    recordMark_->setVisible(recording);
    recordMark_->raise();
}

void ControlPanel::ShowRunState(const char* caption) {
    command1_[0]->setText(caption);
}

WindowBox ControlPanel::Box() const {
    // The panel's size is the area its controls fill; its menu bar and the window frame come on
    // top of that, so the arranged main window is as high as that area.
    const QRect frame = frameGeometry();
    return WindowBox{double(frame.x() * TWIPS_PER_PIXEL), double(frame.y() * TWIPS_PER_PIXEL),
                     PANEL_WIDTH_TWIPS, PANEL_HEIGHT_TWIPS};
}

void ControlPanel::SetBox(const WindowBox& box) {
    // The panel has a fixed size: only its place follows.
    place_ = QPoint(RoundToInt(box.left / TWIPS_PER_PIXEL), RoundToInt(box.top / TWIPS_PER_PIXEL));
    placeChecks_ = 0;
    placeCorrections_ = 0;
    placing_->start();
    move(place_);
}

// A window shown again is placed by its inner corner until the window system reports its frame,
// and that report need not come with a move: so the place is looked at for a while after SetBox.
void ControlPanel::CheckPlace() {
    if (++placeChecks_ >= PLACE_CHECKS) placing_->stop();
    if (pos() != place_ && placeCorrections_ < MAX_PLACE_CORRECTIONS) {
        ++placeCorrections_;
        move(place_);
    }
}

void ControlPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Closing();
}

}  // namespace vireo
