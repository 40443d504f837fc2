// The capture library against real widgets on Qt's offscreen platform: two solid windows side by
// side, captured through the exported function and read back from the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>
#include <climits>
#include <memory>

#include "clipgrab.h"
#include "WindowTestMain.h"

namespace {

// Checks the exported capture by the colours of single pixels. The fixture shows two touching
// windows and empties the clipboard; a test then fills a GraphRecord, calls save_clip_board and
// reads the image back. Picture coordinates start at the top-left corner of the captured area, so
// the main window's client area begins at (marginLeft, marginTop). The failure cases put text on
// the clipboard first and expect to find it again.
const QColor MAIN_COLOUR(200, 30, 30);
const QColor PANEL_COLOUR(30, 30, 200);
constexpr int MAIN_WIDTH = 200, MAIN_HEIGHT = 120, PANEL_WIDTH = 60;
constexpr int MAIN_LEFT = 100, MAIN_TOP = 80;
const QString MAIN_TITLE = "Main window";

// The program's margins: the main window's frame and caption bar above and left of its client area.
constexpr int MARGIN_LEFT = 4, MARGIN_TOP = 22;

// The window comes back hidden, and the caller shows it. setGeometry places the client area
// without any frame, so the positions in the tests are exact.
std::unique_ptr<QWidget> SolidWindow(const QColor& colour, const QRect& geometry) {
    auto window = std::make_unique<QWidget>();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    return window;
}

GraphRecord Rectangle(int width, int height, int marginLeft = MARGIN_LEFT, int marginTop = MARGIN_TOP) {
    GraphRecord record{};
    record.width = width;
    record.height = height;
    record.marginLeft = marginLeft;
    record.marginTop = marginTop;
    return record;
}

class ClipGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = SolidWindow(MAIN_COLOUR, QRect(MAIN_LEFT, MAIN_TOP, MAIN_WIDTH, MAIN_HEIGHT));
        main->setWindowTitle(MAIN_TITLE);
        // The panel starts at x = 100 + 200 = 300, the first column right of the main window, so
        // the two touch without overlapping and the panel is not left out of the picture.
        panel = SolidWindow(PANEL_COLOUR, QRect(MAIN_LEFT + MAIN_WIDTH, MAIN_TOP, PANEL_WIDTH, MAIN_HEIGHT));
        main->show();
        panel->show();
        QApplication::processEvents();
        // An image found later must come from the test's own capture, not from an earlier test.
        QGuiApplication::clipboard()->clear();
    }

    // Gives a null image when the clipboard holds no image, which the failure cases rely on.
    static QImage ClipboardImage() { return QGuiApplication::clipboard()->image(); }

    std::unique_ptr<QWidget> main, panel;
};

TEST_F(ClipGrabTest, PictureShowsBothWindowsBesideTheDrawnFrame) {
    // The program's rectangle: panel + main inner widths + 14, main inner height + 25.
    const GraphRecord rectangle = Rectangle(PANEL_WIDTH + MAIN_WIDTH + 14, MAIN_HEIGHT + 25);
    EXPECT_EQ(save_clip_board(main.get(), &rectangle), 1);
    const QImage picture = ClipboardImage();
    // The rectangle is 60 + 200 + 14 = 274 by 120 + 25 = 145 pixels. A wrong size ends the test
    // here, before pixels are looked up by position.
    ASSERT_EQ(picture.size(), QSize(rectangle.width, rectangle.height));

    const QRect mainClient(MARGIN_LEFT, MARGIN_TOP, MAIN_WIDTH, MAIN_HEIGHT);
    // QRect::right() is the last column inside, here 4 + 200 - 1 = 203, so the panel begins at
    // column 204.
    const QRect panelClient(mainClient.right() + 1, MARGIN_TOP, PANEL_WIDTH, MAIN_HEIGHT);
    for (const QPoint& corner : {mainClient.topLeft(), mainClient.bottomRight(), mainClient.topRight()})
        EXPECT_EQ(picture.pixelColor(corner), MAIN_COLOUR) << corner.x() << "," << corner.y();
    for (const QPoint& corner : {panelClient.topLeft(), panelClient.bottomRight()})
        EXPECT_EQ(picture.pixelColor(corner), PANEL_COLOUR) << corner.x() << "," << corner.y();

    // No window system frame can be read offscreen: the caption bar is ours, with the title in
    // light text on the dark bar, and the border runs down the main window's left side.
    int captionDark = 0, captionLight = 0;
    // Rows 3 to 20 are the 18 rows of the caption bar. Columns 3 to 103 stay clear of the caption
    // buttons, the leftmost of which starts at column 152, so light pixels here can only come from
    // the title.
    for (int y = 3; y < MARGIN_TOP - 1; ++y)
        for (int x = 3; x < MARGIN_LEFT + MAIN_WIDTH / 2; ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // Each comparison adds 0 or 1. The gradient starts at blue 128 and red 0 and has
            // barely changed by the middle, so the bare bar counts as dark.
            captionDark += colour.blue() > 100 && colour.red() < 60;
            captionLight += colour.red() > 200 && colour.green() > 200 && colour.blue() > 200;
        }
    EXPECT_GT(captionDark, MAIN_WIDTH);
    EXPECT_GT(captionLight, 20) << "no caption text";
    // Column 2 lies in the plain face of the four-pixel border, past the light edge line in column
    // 0.
    EXPECT_EQ(picture.pixelColor(MARGIN_LEFT - 2, MARGIN_TOP + MAIN_HEIGHT / 2), QColor(192, 192, 192));
    // Right of the panel and below both windows lies the desktop.
    EXPECT_NE(picture.pixelColor(rectangle.width - 1, rectangle.height / 2), PANEL_COLOUR);
}

// Offscreen, as under Wayland, the window system keeps its stacking order to itself: a window that
// reaches into the main window may stand behind it, so only the main window shows there.
TEST_F(ClipGrabTest, WindowOfUnknownPlaceOverTheMainWindowIsLeftOut) {
    // The first window covers (24,42) to (73,81) of the picture, so the probe at (34,52) would
    // show its colour if it were painted. The second starts at row 142, just below the client
    // area, and the probe at row 143 still lies within the 145 rows.
    const QColor OTHER_COLOUR(30, 200, 30);
    struct Case {
        const char* name;
        QRect other;
        QPoint probe;  // in the picture
        QColor expected;
    } cases[] = {
        {"over the main window", QRect(MAIN_LEFT + 20, MAIN_TOP + 20, 50, 40),
         QPoint(MARGIN_LEFT + 30, MARGIN_TOP + 30), MAIN_COLOUR},
        {"below it, clear of it", QRect(MAIN_LEFT + 20, MAIN_TOP + MAIN_HEIGHT, 50, 40),
         QPoint(MARGIN_LEFT + 30, MARGIN_TOP + MAIN_HEIGHT + 1), OTHER_COLOUR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by the loop body, so the window is gone before the next case shows its own.
        const std::unique_ptr<QWidget> other = SolidWindow(OTHER_COLOUR, c.other);
        other->show();
        other->raise();
        QApplication::processEvents();
        const GraphRecord rectangle = Rectangle(PANEL_WIDTH + MAIN_WIDTH + 14, MAIN_HEIGHT + 25);
        save_clip_board(main.get(), &rectangle);
        EXPECT_EQ(ClipboardImage().pixelColor(c.probe), c.expected);
    }
}

TEST_F(ClipGrabTest, MarginsPlaceTheClientArea) {
    struct Case {
        const char* name;
        int marginLeft, marginTop;
    } cases[] = {{"program's margins", 4, 22}, {"none", 0, 0}, {"wide", 30, 40}};
    for (const Case& c : cases) {
        // Margins shift the view and do not enlarge the picture: with 30 and 40, only 70 columns
        // and 40 rows of the main window remain in the 100 by 80 pixels.
        const GraphRecord rectangle = Rectangle(100, 80, c.marginLeft, c.marginTop);
        save_clip_board(main.get(), &rectangle);
        const QImage picture = ClipboardImage();
        ASSERT_EQ(picture.size(), QSize(100, 80)) << c.name;
        EXPECT_EQ(picture.pixelColor(c.marginLeft, c.marginTop), MAIN_COLOUR) << c.name;
        // With a zero margin there is no pixel before the client area, and the lookup would be at
        // -1.
        if (c.marginLeft > 0) {
            EXPECT_NE(picture.pixelColor(c.marginLeft - 1, c.marginTop), MAIN_COLOUR) << c.name;
        }
        if (c.marginTop > 0) {
            EXPECT_NE(picture.pixelColor(c.marginLeft, c.marginTop - 1), MAIN_COLOUR) << c.name;
        }
    }
}

TEST_F(ClipGrabTest, PictureThatCannotBeMadeLeavesTheClipboardAsItWas) {
    // Its address is not null but matches no widget, so the capture must refuse it by comparing
    // pointers alone.
    int notAWidget = 0;
    struct Case {
        const char* name;
        void* window;
        // With a left margin of INT_MIN the left edge would be 100 + 2147483648, beyond the
        // largest int, so the capture must give up before it builds a QRect.
        GraphRecord rectangle;
        bool passRectangle;
    } cases[] = {
        {"no width", main.get(), Rectangle(0, 100), true},
        {"negative height", main.get(), Rectangle(100, -5), true},
        {"too wide for a bitmap", main.get(), Rectangle(100000000, 10), true},
        {"area outside the coordinate range", main.get(), Rectangle(100, 100, INT_MIN, 0), true},
        {"no window", nullptr, Rectangle(100, 100), true},
        {"not one of our windows", &notAWidget, Rectangle(100, 100), true},
        {"no rectangle", main.get(), Rectangle(100, 100), false},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, so that one failure cannot spoil the next.
        QGuiApplication::clipboard()->setText("kept");
        // The function returns 1 on failure as well, so only the clipboard tells whether a picture
        // was made.
        EXPECT_EQ(save_clip_board(c.window, c.passRectangle ? &c.rectangle : nullptr), 1) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept") << c.name;
        EXPECT_TRUE(ClipboardImage().isNull()) << c.name;
    }
}

TEST_F(ClipGrabTest, PictureShowsWhatTheWindowShowsNow) {
    const GraphRecord rectangle = Rectangle(50, 50, 0, 0);
    save_clip_board(main.get(), &rectangle);
    EXPECT_EQ(ClipboardImage().pixelColor(10, 10), MAIN_COLOUR);
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, Qt::green);
    main->setPalette(palette);
    // No events are processed between the palette change and this call: the new colour appears
    // because the capture has the widget paint itself at that moment.
    save_clip_board(main.get(), &rectangle);
    EXPECT_EQ(ClipboardImage().pixelColor(10, 10), QColor(Qt::green));
}

}  // namespace

int main(int argc, char** argv) {
    // Widgets and the clipboard need a QApplication, which the stock gtest main does not create.
    return vireo::test::RunWindowTests(argc, argv);
}
