// The measurement window of the real program on Qt's offscreen platform: its table for what the
// screens show, the statistics over the captures the scripted instrument gives, "Reset", "Copy"
// on the real clipboard, and the Run menu's "Average N captures".
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <set>

#include "WidgetFixture.h"
#include "acquisition/Handshake.h"
#include "measure/Averaging.h"
#include "measure/MeasureWindow.h"

namespace vireo::test {

namespace {

// No bound a test on a loaded machine should ever reach; the waits end on the state they wait for.
constexpr int PATIENCE_MS = 60000;

QStringList Captions(QTableWidget* table, Qt::Orientation orientation) {
    QStringList captions;
    const int count = orientation == Qt::Horizontal ? table->columnCount() : table->rowCount();
    for (int i = 0; i < count; ++i) {
        QTableWidgetItem* item =
            orientation == Qt::Horizontal ? table->horizontalHeaderItem(i) : table->verticalHeaderItem(i);
        captions << (item ? item->text() : QString());
    }
    return captions;
}

QStringList QuantityRows(const QString& trace) {
    QStringList rows;
    for (const char* quantity : QUANTITY_CAPTIONS)
        rows << (trace.isEmpty() ? QString(quantity) : trace + " " + quantity);
    return rows;
}

QStringList PairRows() {
    return {PAIR_CAPTIONS[0], PAIR_CAPTIONS[1]};
}

QStringList StatisticsColumns() {
    QStringList columns;
    for (const char* caption : STATISTICS_CAPTIONS) columns << caption;
    return columns;
}

}  // namespace

class MeasureWindowTest : public ScopeWindowsTest {
protected:
    void SetUp() override {
        ScopeWindowsTest::SetUp();
        Menu("mnu_measurements");
        window = scope->measureWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        table = window->table();
    }
    void TearDown() override {
        instrument.setIdle(STATUS_IDLE);
        averaging.SetCount(AVERAGING_OFF);
        ScopeWindowsTest::TearDown();
    }

    // Lets the capture timer run until `captures` more captures have completed, then stops the
    // blocks coming; returns how many completed (a tick may have finished one more).
    int32_t Capture(int32_t captures) {
        const int32_t before = s.captureCount;
        // The scripted unit presents only block-ready and never asks for the run command, where a
        // change goes out: a change is taken as sent, so that its captures stand for it.
        s.settingsChanged = 0;
        instrument.setIdle(STATUS_BLOCK_READY);
        const bool captured =
            QTest::qWaitFor([&] { return s.captureCount >= before + captures; }, PATIENCE_MS);
        instrument.setIdle(STATUS_IDLE);
        EXPECT_TRUE(captured);
        return s.captureCount - before;
    }

    // The row of the table captioned `caption`, the column captioned `column`.
    QString CellText(const QString& caption, const char* column) {
        const int row = static_cast<int>(Captions(table, Qt::Vertical).indexOf(caption));
        const int col = static_cast<int>(Captions(table, Qt::Horizontal).indexOf(column));
        if (row < 0 || col < 0 || !table->item(row, col)) return "(no cell)";
        return table->item(row, col)->text();
    }

    MeasureWindow* window = nullptr;
    QTableWidget* table = nullptr;
};

// Each choice of columns lays the table out for what the screens show: a trace's column (or, with
// every statistic, its rows) for CH.A, for both channels, for CH.B alone and for the sum alone.
TEST_F(MeasureWindowTest, TheTableFollowsTheShownTracesAndTheChosenColumns) {
    struct Case {
        const char* name;
        std::vector<int> clicks;  // channel switches clicked, in order, from CH.A alone
        QStringList traces;
    };
    const Case cases[] = {
        {"CH.A alone", {}, {"CH.A"}},
        {"CH.A and CH.B", {1}, {"CH.A", "CH.B"}},
        {"ADD", {1, 2}, {SUM_CAPTION}},
        {"CH.B alone", {1, 0}, {"CH.B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to CH.A alone.
        s.showA = 1, s.showB = 0, s.mathAdd = s.mathSub = s.xyMode = 0;
        scope->ApplySettingsToControls();
        for (int check : c.clicks) panel->check1(check)->click();
        window->ShowAllStatistics(false);
        window->UpdateNow();
        EXPECT_EQ(Captions(table, Qt::Horizontal), c.traces);
        EXPECT_EQ(Captions(table, Qt::Vertical), QuantityRows("") + PairRows());
        // Delay and phase take the whole row.
        EXPECT_EQ(table->columnSpan(static_cast<int>(QUANTITY_COUNT), 0), c.traces.size());

        window->columnChoice()->setCurrentIndex(1);  // as the user chooses it
        EXPECT_TRUE(window->AllStatistics());
        EXPECT_EQ(Captions(table, Qt::Horizontal), StatisticsColumns());
        QStringList rows;
        for (const QString& trace : c.traces) rows += QuantityRows(trace);
        EXPECT_EQ(Captions(table, Qt::Vertical), rows + PairRows());
        EXPECT_EQ(table->columnSpan(static_cast<int>(QUANTITY_COUNT), 0), 1);
        window->columnChoice()->setCurrentIndex(0);
        EXPECT_FALSE(window->AllStatistics());
        EXPECT_EQ(Captions(table, Qt::Horizontal), c.traces);
    }
}

// The statistics count every capture while the window is open, however few times the window
// updated; "Reset" and a changed volts/div start them over; "Copy" puts their table on the
// clipboard.
TEST_F(MeasureWindowTest, StatisticsCountEveryCaptureAndResetAndCopy) {
    window->ShowAllStatistics(true);
    const int32_t captured = Capture(5);
    EXPECT_EQ(window->statistics().Captures(), captured);
    window->UpdateNow();
    const QString count = QString::number(captured);
    // The scripted unit's ramp is clipped: the volts have no value, the frequency has one each time.
    EXPECT_EQ(CellText("CH.A Frequency", "Count"), count);
    EXPECT_EQ(CellText("CH.A Mean", "Count"), "0");
    EXPECT_NE(CellText("CH.A Frequency", "Mean"), NO_VALUE_TEXT);

    window->copyButton()->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(), window->statistics().CopyText());
    EXPECT_TRUE(copied.startsWith("Measurement\tCurrent\tMean\tMin\tMax\tStd dev\tCount\n"));
    EXPECT_TRUE(copied.contains("\nCH.A Frequency\t")) << copied.toStdString();

    window->resetButton()->click();
    EXPECT_EQ(window->statistics().Captures(), 0);
    EXPECT_EQ(CellText("CH.A Frequency", "Count"), "0");
    EXPECT_EQ(CellText("CH.A Frequency", "Mean"), NO_VALUE_TEXT);

    const int32_t again = Capture(1);
    EXPECT_EQ(window->statistics().Captures(), again);
    ASSERT_GT(window->statistics().Captures(), 0);
    // Another volts/div: the statistics start over at once, before the next capture.
    QComboBox* volts = panel->combo1(2);
    const int other = volts->currentIndex() == 0 ? 1 : 0;
    volts->setCurrentIndex(other);
    emit volts->activated(other);  // as a user's choice in the list
    EXPECT_EQ(window->statistics().Captures(), 0);
    EXPECT_EQ(CellText("CH.A Frequency", "Count"), "0");

    // Closed, the window counts nothing; opened again, it starts over.
    window->close();
    Capture(2);
    EXPECT_EQ(window->statistics().Captures(), 0);
    Menu("mnu_measurements");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int32_t reopened = Capture(3);
    EXPECT_EQ(window->statistics().Captures(), reopened);
}

// "Average N captures" offers off and every count, one checked at a time, each with a key letter
// of its own; choosing one sets the program's averaging and the window says so in its caption.
TEST_F(MeasureWindowTest, TheAveragingMenuSetsTheCount) {
    auto* menu = panel->findChild<QMenu*>("mnu_average");
    ASSERT_NE(menu, nullptr);
    std::set<QChar> letters;
    std::vector<QAction*> items = {panel->menuAction(QString(AVERAGE_MENU_PREFIX) + "0")};
    for (int32_t count : AVERAGE_COUNTS)
        items.push_back(panel->menuAction(QString(AVERAGE_MENU_PREFIX) + QString::number(count)));
    EXPECT_EQ(menu->actions().size(), static_cast<qsizetype>(items.size()));
    for (QAction* item : items) {
        ASSERT_NE(item, nullptr);
        const QString text = item->text();
        const qsizetype mark = text.indexOf('&');
        ASSERT_GE(mark, 0) << text.toStdString();
        EXPECT_TRUE(letters.insert(text[mark + 1].toLower()).second) << text.toStdString();
    }
    EXPECT_TRUE(items[0]->isChecked()) << "off at the start";
    EXPECT_EQ(averaging.Count(), AVERAGING_OFF);
    EXPECT_EQ(window->windowTitle(), MEASURE_CAPTION);

    window->ShowAllStatistics(true);
    Capture(2);
    ASSERT_GT(window->statistics().Captures(), 0);
    for (size_t i = 1; i < items.size(); ++i) {
        const int32_t count = AVERAGE_COUNTS[i - 1];
        SCOPED_TRACE(count);
        items[i]->trigger();
        EXPECT_EQ(averaging.Count(), count);
        for (size_t other = 0; other < items.size(); ++other)
            EXPECT_EQ(items[other]->isChecked(), other == i);
        EXPECT_EQ(window->windowTitle(), QString("Measure (average of %1 captures)").arg(count));
        EXPECT_EQ(window->statistics().Captures(), 0) << "the statistics start over";
    }
    Capture(3);
    EXPECT_GT(averaging.Blocks(), 0);
    items[0]->trigger();
    EXPECT_EQ(averaging.Count(), AVERAGING_OFF);
    EXPECT_FALSE(items.back()->isChecked());
    EXPECT_EQ(window->windowTitle(), MEASURE_CAPTION);
}

// At its own size the window shows every caption and reading whole: in each cell as laid out, in
// the headers, the buttons and the choice of columns; and the window grows for every statistic.
TEST_F(MeasureWindowTest, TextsAreWholeAtTheWindowsSize) {
    panel->check1(1)->click();  // both channels: the widest table
    Capture(2);
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all statistics" : "current only");
        window->ShowAllStatistics(all);
        window->UpdateNow();
        const QFontMetrics metrics = table->fontMetrics();
        const QRect view = table->viewport()->rect();
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                QTableWidgetItem* cell = table->item(row, column);
                if (!cell) continue;
                const QRect place = table->visualItemRect(cell);
                EXPECT_TRUE(view.contains(place)) << cell->text().toStdString();
                EXPECT_GE(place.width(), metrics.horizontalAdvance(cell->text()) + 2 * margin)
                    << cell->text().toStdString();
                EXPECT_GE(place.height(), metrics.height());
            }
        }
        QHeaderView* rows = table->verticalHeader();
        for (const QString& caption : Captions(table, Qt::Vertical))
            EXPECT_GE(rows->width(), rows->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        QHeaderView* columns = table->horizontalHeader();
        const QStringList columnCaptions = Captions(table, Qt::Horizontal);
        for (int column = 0; column < columnCaptions.size(); ++column)
            EXPECT_GE(columns->sectionSize(column),
                      columns->fontMetrics().horizontalAdvance(columnCaptions[column]) + margin)
                << columnCaptions[column].toStdString();
        EXPECT_GE(table->x() + table->width(), 0);
        EXPECT_TRUE(window->rect().contains(table->geometry()));
        for (QPushButton* button : {window->resetButton(), window->copyButton()}) {
            EXPECT_TRUE(window->rect().contains(button->geometry()));
            EXPECT_GE(button->width(),
                      button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')));
        }
        QComboBox* choice = window->columnChoice();
        EXPECT_TRUE(window->rect().contains(choice->geometry()));
        for (int item = 0; item < choice->count(); ++item)
            EXPECT_GE(choice->width(), choice->fontMetrics().horizontalAdvance(choice->itemText(item)));
    }
}

}  // namespace vireo::test

int main(int argc, char** argv) {
    return vireo::test::RunWindowTests(argc, argv);
}
