#include "MeasureWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "acquisition/InstrumentState.h"
#include "measure/Averaging.h"
#include "measure/TrendPlot.h"

namespace vireo {

namespace {

constexpr int MILLISECONDS_PER_SECOND = 1000;
// The widest readout the value cells are sized for.
constexpr const char* WIDEST_READOUT = "-00000.00 mV";
constexpr int CELL_PADDING = 6;            // pixels
constexpr int COLUMN_SPACING = 12;         // pixels between the captions and the columns, and between columns
constexpr int ROW_SPACING = 6;             // pixels between rows
constexpr int STATISTICS_ROW_SPACING = 2;  // with every statistic the rows are many: closer together
constexpr Qt::Alignment VALUE_ALIGNMENT = Qt::AlignRight | Qt::AlignVCenter;

// A cell that is read, never chosen or edited.
QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setTextAlignment(VALUE_ALIGNMENT);
    return cell;
}

}  // namespace

MeasureWindow::MeasureWindow(Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Tool), clock_(std::move(clock)), pending_(new QTimer(this)) {
    setObjectName("measureform");
    setWindowTitle(MEASURE_CAPTION);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, &MeasureWindow::UpdateNow);

    // The captions and readouts keep the look of plain text on the window: no grid, no frame, no
    // background of their own, headers without buttons; a table underneath, for the screen reader.
    table_ = new QTableWidget(static_cast<int>(QUANTITY_COUNT), 0, this);
    table_->setObjectName("MeasureTable");
    table_->setAccessibleName("Measurements");
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    table_->setCornerButtonEnabled(false);
    QPalette palette = table_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    table_->setPalette(palette);
    // A channel's caption ends where its readouts end, inside the cells' own margin.
    const int cellMargin = table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1;
    table_->setStyleSheet(QString("QHeaderView::section { background: transparent; border: none; "
                                  "padding: 0px %1px 0px 0px; } "
                                  "QTableCornerButton::section { background: transparent; border: none; }")
                              .arg(cellMargin));

    const QFontMetrics metrics = fontMetrics();
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(VALUE_ALIGNMENT);
    // A fixed size: a new readout repaints its cell and never lays the window out again. The room
    // between the columns is on the left of each, as the readouts stand on the right.
    columns->setDefaultSectionSize(metrics.horizontalAdvance(WIDEST_READOUT) + CELL_PADDING + COLUMN_SPACING);
    QHeaderView* rows = table_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setSectionsClickable(false);
    rows->setHighlightSections(false);
    rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setMinimumSectionSize(metrics.height());
    rows->setDefaultSectionSize(metrics.height() + ROW_SPACING);
    for (auto& readouts : readouts_) readouts.fill(NO_VALUE_TEXT);
    pairReadouts_.fill(NO_VALUE_TEXT);
    traces_ = {{TraceKind::A, CHANNEL_A_CAPTION}};

    // The choice of columns, "Reset" and "Copy" under the table.
    choice_ = new QComboBox(this);
    choice_->setObjectName("MeasureColumns");
    choice_->addItems({CURRENT_ONLY_CHOICE, ALL_STATISTICS_CHOICE});
    auto* choiceLabel = new QLabel("&Show:", this);
    choiceLabel->setBuddy(choice_);
    choice_->setAccessibleName("Show");
    connect(choice_, &QComboBox::currentIndexChanged, this,
            [this](int index) { ShowAllStatistics(index == 1); });
    reset_ = new QPushButton("&Reset", this);
    reset_->setObjectName("MeasureReset");
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, &MeasureWindow::ResetStatistics);
    copy_ = new QPushButton("&Copy", this);
    copy_->setObjectName("MeasureCopy");
    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, &MeasureWindow::CopyStatistics);

    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    // Two short rows, so that a single column's table sets the window's width.
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(choiceLabel);
    choiceRow->addWidget(choice_);
    choiceRow->addStretch(1);
    layout->addLayout(choiceRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(reset_);
    buttonRow->addWidget(copy_);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    trend_ = new TrendPlot(this);
    trend_->hide();
    layout->addWidget(trend_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ShowTable();
    ShowAveraging();
}

QStringList MeasureWindow::RowCaptions() const {
    QStringList captions;
    for (const MeasuredColumn& trace : all_ ? traces_ : std::vector<MeasuredColumn>{{TraceKind::A, ""}})
        for (const char* quantity : QUANTITY_CAPTIONS)
            captions << (all_ ? QString("%1 %2").arg(trace.caption, quantity) : QString(quantity));
    for (const char* caption : PAIR_CAPTIONS) captions << caption;
    return captions;
}

QStringList MeasureWindow::ColumnCaptions() const {
    QStringList captions;
    if (all_) {
        for (const char* caption : STATISTICS_CAPTIONS) captions << caption;
    } else {
        for (const MeasuredColumn& trace : traces_) captions << trace.caption;
    }
    return captions;
}

std::vector<QStringList> MeasureWindow::CellTexts() const {
    std::vector<QStringList> rows;
    if (!all_) {
        for (size_t q = 0; q < QUANTITY_COUNT; ++q) {
            QStringList row;
            for (const MeasuredColumn& trace : traces_) row << readouts_[static_cast<size_t>(trace.kind)][q];
            rows.push_back(row);
        }
        // Delay and phase are between the channels: one cell across the row.
        for (const QString& readout : pairReadouts_) rows.push_back({readout});
        return rows;
    }
    // The statistics of a row whose caption is the counted row's, in the same place: the rows are
    // those of the same traces then. Before the first capture counted, none.
    const std::vector<StatisticsRow>& counted = statistics_.Rows();
    const QStringList captions = RowCaptions();
    auto row = [&](size_t index, const QString& current) {
        QStringList texts = {current};
        const bool same = statistics_.Captures() > 0 && index < counted.size() &&
                          QString::fromStdString(counted[index].caption) == captions[static_cast<int>(index)];
        const std::array<std::string, STATISTICS_COLUMN_COUNT> statistics =
            same ? MeasurementStatistics::Texts(counted[index])
                 : MeasurementStatistics::Texts(StatisticsRow{});
        for (size_t column = 1; column < STATISTICS_COLUMN_COUNT; ++column)
            texts << QString::fromStdString(statistics[column]);
        rows.push_back(texts);
    };
    size_t index = 0;
    for (const MeasuredColumn& trace : traces_)
        for (const QString& readout : readouts_[static_cast<size_t>(trace.kind)]) row(index++, readout);
    for (const QString& readout : pairReadouts_) row(index++, readout);
    return rows;
}

void MeasureWindow::ShowTable() {
    const QStringList rowCaptions = RowCaptions();
    const QStringList columnCaptions = ColumnCaptions();
    const std::vector<QStringList> texts = CellTexts();
    const int rowCount = static_cast<int>(rowCaptions.size());
    const int columnCount = static_cast<int>(columnCaptions.size());
    table_->clear();
    table_->clearSpans();
    table_->setRowCount(rowCount);
    table_->setColumnCount(columnCount);
    table_->setVerticalHeaderLabels(rowCaptions);
    table_->setHorizontalHeaderLabels(columnCaptions);
    for (int row = 0; row < rowCount; ++row) {
        const QStringList& cells = texts[static_cast<size_t>(row)];
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column, Cell(cells[column]));
        if (cells.size() == 1 && columnCount > 1) table_->setSpan(row, 0, 1, columnCount);
    }
    const QFontMetrics metrics = fontMetrics();
    QHeaderView* header = table_->horizontalHeader();
    QHeaderView* rows = table_->verticalHeader();
    rows->setDefaultSectionSize(metrics.height() + (all_ ? STATISTICS_ROW_SPACING : ROW_SPACING));
    table_->setFixedSize(rows->sizeHint().width() + columnCount * header->defaultSectionSize(),
                         header->sizeHint().height() + rowCount * rows->defaultSectionSize());
    // The window fits the table at once, not at the next pass of the event loop.
    if (layout()) layout()->activate();
    // The table's accessible side forgets every cell it knew, which would otherwise keep reading
    // cells under their old places; Qt tells it so only while an assistive technology listens.
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table_)) {
        QAccessibleTableModelChangeEvent reset(table_, QAccessibleTableModelChangeEvent::ModelReset);
        if (QAccessibleTableInterface* cells = accessible->tableInterface()) cells->modelChange(&reset);
    }
}

bool MeasureWindow::SettingsChanged() {
    const MeasuredSettings now = MeasuredSettings::Of(state);
    if (now == settings_ && averaging.Count() == averageCount_) return false;
    settings_ = now;
    averageCount_ = averaging.Count();
    statistics_.Reset();
    return true;
}

void MeasureWindow::SettingsApplied() {
    if (isVisible() && SettingsChanged() && all_) UpdateNow();
}

void MeasureWindow::CaptureCompleted(bool current) {
    if (!isVisible()) return;
    SettingsChanged();
    if (!current) return;
    statistics_.Add(state);
    // The statistics' new values are shown with the next update, as the current readings are.
    if (all_) ScreensRefreshed();
}

void MeasureWindow::ResetStatistics() {
    statistics_.Reset();
    if (all_) ShowTable();
}

void MeasureWindow::CopyStatistics() {
    QApplication::clipboard()->setText(QString::fromStdString(statistics_.CopyText()));
}

void MeasureWindow::ShowAllStatistics(bool all) {
    if (choice_->currentIndex() != (all ? 1 : 0)) choice_->setCurrentIndex(all ? 1 : 0);
    if (all == all_) return;
    all_ = all;
    ShowTable();
}

void MeasureWindow::ShowAveraging() {
    const int32_t count = averaging.Count();
    setWindowTitle(count == AVERAGING_OFF
                       ? QString(MEASURE_CAPTION)
                       : QString("%1 (average of %2 captures)").arg(MEASURE_CAPTION).arg(count));
}

void MeasureWindow::ScreensRefreshed() {
    if (!isVisible()) return;
    // A changed setting clears the statistics on the screen at once.
    if (SettingsChanged() && all_) {
        UpdateNow();
        return;
    }
    const double now = clock_();
    if (pacer_.Due(now)) {
        UpdateNow();
    } else if (!pending_->isActive()) {
        pending_->start(static_cast<int>(std::ceil(pacer_.Wait(now) * MILLISECONDS_PER_SECOND)));
    }
}

void MeasureWindow::UpdateNow() {
    pending_->stop();
    pacer_.Updated(clock_());
    const Measurements measured = Measure(SweepOf(state));
    const std::vector<MeasuredColumn> traces = ShownColumns(measured);
    for (size_t kind = 0; kind < TRACE_KIND_COUNT; ++kind) {
        const std::array<std::string, QUANTITY_COUNT> texts =
            MeasurementTexts(TraceOf(measured, static_cast<TraceKind>(kind)));
        for (size_t row = 0; row < QUANTITY_COUNT; ++row)
            readouts_[kind][row] = QString::fromStdString(texts[row]);
    }
    const std::array<std::string, PAIR_QUANTITY_COUNT> pair = PairTexts(measured);
    for (size_t row = 0; row < PAIR_QUANTITY_COUNT; ++row)
        pairReadouts_[row] = QString::fromStdString(pair[row]);
    auto kinds = [](const std::vector<MeasuredColumn>& columns) {
        std::vector<std::pair<TraceKind, QString>> result;
        for (const MeasuredColumn& column : columns) result.emplace_back(column.kind, column.caption);
        return result;
    };
    if (kinds(traces) != kinds(traces_)) {
        traces_ = traces;
        ShowTable();
        return;
    }
    const std::vector<QStringList> texts = CellTexts();
    for (size_t row = 0; row < texts.size(); ++row) {
        for (int column = 0; column < texts[row].size(); ++column) {
            QTableWidgetItem* cell = table_->item(static_cast<int>(row), column);
            // Unchanged readouts are not repainted.
            if (cell->text() != texts[row][column]) cell->setText(texts[row][column]);
        }
    }
}

QString MeasureWindow::Readout(int channel, Quantity quantity) const {
    return readouts_.at(channel == 0 ? 0 : 1).at(static_cast<size_t>(quantity));
}

bool MeasureWindow::ChannelShown(int channel) const {
    const TraceKind kind = channel == 0 ? TraceKind::A : TraceKind::B;
    return std::any_of(traces_.begin(), traces_.end(),
                       [kind](const MeasuredColumn& c) { return c.kind == kind; });
}

void MeasureWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The statistics count the captures while the window is open: opened, it starts over.
    statistics_.Reset();
    SettingsChanged();
    UpdateNow();
}

}  // namespace vireo
