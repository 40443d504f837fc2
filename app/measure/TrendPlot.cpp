#include "TrendPlot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "measure/Measurements.h"

namespace vireo {

namespace {

constexpr int CANVAS_WIDTH = 300;   // pixels
constexpr int CANVAS_HEIGHT = 150;  // pixels
constexpr int TICK_LENGTH = 3;
constexpr int LABEL_GAP = 3;
constexpr int TIME_LABEL_SPACING = 18;  // pixels at least between two time labels
// The colours of the scope screens: black, the grid grey, the trend in the cyan of computed traces.
const QColor PLOT_BACKGROUND(0, 0, 0);
const QColor GRID_COLOUR(100, 100, 100);
const QColor TREND_COLOUR(0, 255, 255);

}  // namespace

// The plot itself: axes, ticks and the trend, painted from LayoutTrend.
class TrendCanvas : public QWidget {
public:
    explicit TrendCanvas(QWidget* parent) : QWidget(parent) {
        setObjectName("TrendCanvas");
        setAccessibleName("Trend plot");
        setFixedSize(CANVAS_WIDTH, CANVAS_HEIGHT);
    }
    void Set(std::vector<TrendPoint> points, std::string unit) {
        points_ = std::move(points);
        unit_ = std::move(unit);
        update();
    }
    const std::vector<TrendPoint>& Points() const { return points_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        // Room for the value labels on the left and the time labels below, measured on the widest
        // value the trend can show: a first pass finds the labels, the second places the plot.
        const int textHeight = metrics.height();
        TrendArea area{0.0, double(textHeight) / 2, double(width()),
                       double(height() - textHeight - TICK_LENGTH - textHeight / 2)};
        const int valueTicks = std::max(1, static_cast<int>(area.height) / (2 * textHeight));
        TrendGeometry geometry = LayoutTrend(points_, area, 4, valueTicks);
        int labelWidth = 0;
        for (const std::string& text : ValueTickTexts(unit_, geometry.value.ticks))
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(QString::fromStdString(text)));
        const int timeLabel =
            metrics.horizontalAdvance(QString::fromStdString(TimeTickText(geometry.time.high)));
        area.left = labelWidth + LABEL_GAP + TICK_LENGTH;
        area.width = width() - area.left - timeLabel / 2.0 - 1;
        const int timeTicks = std::max(1, static_cast<int>(area.width) / (timeLabel + TIME_LABEL_SPACING));
        geometry = LayoutTrend(points_, area, timeTicks, valueTicks);

        const QRectF plot(area.left, area.top, area.width, area.height);
        painter.fillRect(plot, PLOT_BACKGROUND);
        painter.setPen(GRID_COLOUR);
        for (double tick : geometry.time.ticks) {
            const double x = geometry.X(tick);
            painter.setPen(GRID_COLOUR);
            painter.drawLine(QPointF(x, area.top), QPointF(x, area.top + area.height + TICK_LENGTH));
            painter.setPen(palette().color(QPalette::WindowText));
            const QString text = QString::fromStdString(TimeTickText(tick));
            const int w = metrics.horizontalAdvance(text);
            painter.drawText(QPointF(x - w / 2.0, area.top + area.height + TICK_LENGTH + metrics.ascent()),
                             text);
        }
        const std::vector<std::string> valueTexts = ValueTickTexts(unit_, geometry.value.ticks);
        for (size_t i = 0; i < geometry.value.ticks.size(); ++i) {
            const double y = geometry.Y(geometry.value.ticks[i]);
            painter.setPen(GRID_COLOUR);
            painter.drawLine(QPointF(area.left - TICK_LENGTH, y), QPointF(area.left + area.width, y));
            if (!geometry.hasValues) continue;
            painter.setPen(palette().color(QPalette::WindowText));
            const QString text = QString::fromStdString(valueTexts[i]);
            painter.drawText(QPointF(area.left - TICK_LENGTH - LABEL_GAP - metrics.horizontalAdvance(text),
                                     y + metrics.ascent() / 2.0 - 1),
                             text);
        }
        if (!geometry.hasValues) {
            painter.setPen(GRID_COLOUR.lighter(160));
            painter.drawText(plot, Qt::AlignCenter, TREND_NO_VALUES_TEXT);
            return;
        }
        painter.setClipRect(plot.adjusted(0, -1, 1, 1));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(TREND_COLOUR, 1.0));
        for (const std::vector<TrendPixel>& line : geometry.lines) {
            if (line.size() == 1) {
                painter.drawEllipse(QPointF(line[0].x, line[0].y), 1.5, 1.5);
                continue;
            }
            QPainterPath path(QPointF(line[0].x, line[0].y));
            for (size_t i = 1; i < line.size(); ++i) path.lineTo(line[i].x, line[i].y);
            painter.drawPath(path);
        }
    }

private:
    std::vector<TrendPoint> points_;
    std::string unit_;
};

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("TrendPlot");
    choice_ = new QComboBox(this);
    choice_->setObjectName("TrendChoice");
    choice_->setAccessibleName("Trend of");
    choice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* label = new QLabel("&Trend:", this);
    label->setBuddy(choice_);
    connect(choice_, &QComboBox::activated, this,
            [this](int index) { emit TrendChosen(static_cast<size_t>(std::max(index, 0))); });
    canvas_ = new TrendCanvas(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(choice_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(canvas_);
}

void TrendPlot::SetChoices(const std::vector<StreamColumn>& choices, size_t chosen) {
    const auto same = [](const std::vector<StreamColumn>& a, const std::vector<StreamColumn>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const StreamColumn& x, const StreamColumn& y) {
                              return x.name == y.name && x.unit == y.unit;
                          });
    };
    if (!same(choices, choices_)) {
        choices_ = choices;
        const QSignalBlocker blocker(choice_);
        choice_->clear();
        for (const StreamColumn& column : choices_)
            choice_->addItem(QString::fromStdString(column.name + " (" + column.unit + ")"));
    }
    if (chosen < choices_.size() && choice_->currentIndex() != static_cast<int>(chosen)) {
        const QSignalBlocker blocker(choice_);
        choice_->setCurrentIndex(static_cast<int>(chosen));
    }
    const size_t shown = static_cast<size_t>(std::max(choice_->currentIndex(), 0));
    canvas_->Set(canvas_->Points(), shown < choices_.size() ? choices_[shown].unit : std::string());
}

void TrendPlot::SetPoints(std::vector<TrendPoint> points) {
    const size_t shown = static_cast<size_t>(std::max(choice_->currentIndex(), 0));
    canvas_->Set(std::move(points), shown < choices_.size() ? choices_[shown].unit : std::string());
}

const std::vector<TrendPoint>& TrendPlot::Points() const {
    return canvas_->Points();
}

QWidget* TrendPlot::canvas() {
    return canvas_;
}

}  // namespace vireo
