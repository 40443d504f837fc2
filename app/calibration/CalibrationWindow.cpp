/*
 * Builds the calibration dialog from fixed twip measures and joins its controls to the
 * AutoCalibration logic, which calls back through the host interface to set the caption, move or
 * lock the sliders and close the window. A request to close goes to the logic first, since a
 * running sequence has to wind down before the window may go. The same dialog runs modally or, for
 * the first start, is driven step by step in the order show, auto start, data save, unload.
 */
#include "CalibrationWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <utility>

#include "ui/WindowLayout.h"

namespace vireo {

namespace {

// The window's layout in twips.
constexpr int WINDOW_WIDTH = 5805, WINDOW_HEIGHT = 4770;
constexpr int SLIDER_LEFT = 1800, SLIDER_WIDTH = 3975, SLIDER_HEIGHT = 615;
// Smaller than SLIDER_HEIGHT, so neighbouring sliders overlap by 135 twips; the eighth ends at 7 *
// 480 + 615 = 3975, just above BUTTON_TOP.
constexpr int ROW_PITCH = 480;
constexpr int LABEL_LEFT = 0, LABEL_WIDTH = 1815, LABEL_HEIGHT = 255;
constexpr int LABEL_DROP = 120;  // a label sits this far below its slider's top
constexpr int BUTTON_TOP = 4080, BUTTON_WIDTH = 1695, BUTTON_HEIGHT = 615;
constexpr std::array<int, 3> BUTTON_LEFTS = {120, 2040, 3960};
constexpr std::array<const char*, 3> BUTTON_CAPTIONS = {"AUTO START", "DATA SAVE", "EXIT"};
constexpr const char* FONT_FAMILY = "MS Sans Serif";
constexpr double FONT_POINTS = 9.75;

constexpr int Pixels(int twips) {
    return twips / TWIPS_PER_PIXEL;
}

QRect PixelRect(int left, int top, int width, int height) {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

}  // namespace

CalibrationWindow::CalibrationWindow(ProgramHost& program, std::function<bool()> ending, QWidget* parent)
    : QDialog(parent), program_(program), pump_(std::move(ending)) {
    setObjectName("auto_cal");
    setWindowTitle(CAL_CAPTION);
    // CustomizeWindowHint turns off the default title bar hints, leaving just the title and close
    // box named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Pixels(WINDOW_WIDTH), Pixels(WINDOW_HEIGHT));
    QFont windowFont(FONT_FAMILY);
    windowFont.setPointSizeF(FONT_POINTS);

    for (int row = 0; row < CAL_SLIDER_COUNT; ++row) {
        // The row is the place on screen, the index the slider's number: the fourth row (row 3,
        // top 1440) holds slider 6, CH1 V-GAIN.
        const int index = CALIBRATION_ROW_ORDER[static_cast<size_t>(row)];
        const int top = row * ROW_PITCH;
        QSlider* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QString("Slider1(%1)").arg(index));
        // Set before the signal is connected, so a value adjusted to fit the range cannot reach
        // SliderMoved.
        slider->setRange(CAL_MIN_VALUE, CAL_MAX_VALUE);
        slider->setGeometry(PixelRect(SLIDER_LEFT, top, SLIDER_WIDTH, SLIDER_HEIGHT));
        // Dragging, the keyboard and clicks beside the handle all move the value; positions set by
        // the program are written with the signals blocked.
        connect(slider, &QSlider::valueChanged, this,
                [this, index](int value) { logic_.SliderMoved(index, value); });
        sliders_[static_cast<size_t>(index)] = slider;

        QLabel* label = new QLabel(CALIBRATION_ROWS[static_cast<size_t>(index)].caption, this);
        label->setObjectName(QString("Label1(%1)").arg(index));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(windowFont);
        label->setGeometry(PixelRect(LABEL_LEFT, top + LABEL_DROP, LABEL_WIDTH, LABEL_HEIGHT));
        labels_[static_cast<size_t>(index)] = label;
    }

    for (size_t i = 0; i < buttons_.size(); ++i) {
        QPushButton* button = new QPushButton(BUTTON_CAPTIONS[i], this);
        button->setObjectName(QString("Command1(%1)").arg(i));
        button->setFont(windowFont);
        button->setGeometry(PixelRect(BUTTON_LEFTS[i], BUTTON_TOP, BUTTON_WIDTH, BUTTON_HEIGHT));
        // Return must not start a calibration.
        button->setAutoDefault(false);
        buttons_[i] = button;
    }
    // The whole sequence runs inside this click and yields to the event loop while it waits, so
    // the other buttons can be clicked meanwhile.
    connect(buttons_[0], &QPushButton::clicked, this, [this] { logic_.AutoStartClicked(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { logic_.DataSaveClicked(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { logic_.ExitClicked(); });

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    // Comes last because loading moves the sliders through sliders_, which must be filled by then.
    logic_.Load();
}

// On a refusal the dialog stays open, and the logic closes it later through CloseWindow.
void CalibrationWindow::reject() {
    if (logic_.CloseRequested()) QDialog::reject();
}

void CalibrationWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void CalibrationWindow::ShowSliderPositions(const std::array<int32_t, CAL_SLIDER_COUNT>& positions) {
    for (int k = 0; k < CAL_SLIDER_COUNT; ++k) {
        QSlider* slider = sliders_[static_cast<size_t>(k)];
        // Without the block, setValue would call SliderMoved and feed the program's own update
        // back as a user's change.
        const QSignalBlocker blocker(slider);
        slider->setValue(positions[static_cast<size_t>(k)]);
    }
}

void CalibrationWindow::EnableSliders(bool enabled) {
    for (QSlider* slider : sliders_) slider->setEnabled(enabled);
}

void CalibrationWindow::CloseWindow() {
    // Calls the base version directly, as the override would ask the logic for permission again.
    QDialog::reject();
}

void ShowCalibrationWindowModal(ProgramHost& program, QWidget* parent, std::function<bool()> ending) {
    CalibrationWindow window(program, std::move(ending), parent);
    if (window.Logic().ProgramEnded()) return;
    window.exec();
}

FirstStartCalibrationWindow::FirstStartCalibrationWindow(ProgramHost& program, QWidget* parent,
                                                         std::function<bool()> ending)
    : program_(program), parent_(parent), ending_(std::move(ending)) {}

FirstStartCalibrationWindow::~FirstStartCalibrationWindow() = default;

void FirstStartCalibrationWindow::ShowCalibrationWindow() {
    // ending_ is copied, not moved, because RunCalibrationDataSave still calls it.
    window_ = std::make_unique<CalibrationWindow>(program_, ending_, parent_);
    if (window_->Logic().ProgramEnded()) return;
    owner_.emplace(window_.get());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FirstStartCalibrationWindow::RunCalibrationAutoStart() {
    if (!window_ || window_->Logic().ProgramEnded()) return;
    // Returns when the sequence is over; true means it was started, not that it finished.
    autoStartRan_ = window_->Logic().AutoStartClicked();
}

// Only a calibration that ran to its end is saved. One that never started or a program that is
// ending saves nothing and says nothing; one stopped by the user or for want of captures is the
// logic's to report.
void FirstStartCalibrationWindow::RunCalibrationDataSave() {
    if (!window_ || !autoStartRan_ || window_->Logic().ProgramEnded() || (ending_ && ending_())) return;
    window_->Logic().FirstStartSave();
}

void FirstStartCalibrationWindow::UnloadCalibrationWindow() {
    // The message owner holds a pointer to the window, so it goes first.
    owner_.reset();
    window_.reset();
}

}  // namespace vireo
