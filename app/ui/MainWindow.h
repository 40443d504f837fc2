// The main window "mainform": the three screens, the position sliders, the toolbar and the status
// bar. It only shows things and reports user actions; the application object decides what they do.
#pragma once

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <array>
#include <map>

#include "ui/ScreenWidget.h"
#include "ui/SettingsSync.h"
#include "ui/WindowLayout.h"

namespace vireo {

inline constexpr const char* MAIN_CAPTION = "PC BASED DIGITAL STORAGE OSCILLOSCOPE VIREO";

// The toolbar buttons, left to right: key, tooltip, and our own picture for it: a short caption on
// a plate in the colours of the screens (0xRRGGBB).
struct ToolbarButton {
    const char* key;
    const char* tooltip;
    const char* caption;
    uint32_t colour;
};
inline constexpr std::array<ToolbarButton, 17> TOOLBAR_BUTTONS = {{
    {"exit", "Exit", "EX", 0xDC3C3C},
    {"load", "Load", "LD", 0x5AA0E6},
    {"save", "Save", "SV", 0x5AA0E6},
    {"pic", "Save Pic", "PIC", 0x78C878},
    {"clipboard", "Copy Clipboard", "CB", 0x78C878},
    {"print", "Print", "PR", 0x78C878},
    {"fft", "FFT", "FFT", 0x00DCDC},
    {"dual", "Dual Window", "DW", 0xE6E6E6},
    {"scroll", "Scroll mode Long Record", "RL", 0xE6E6E6},
    {"gride", "Grid on-off", "#", 0xA0A0A0},
    {"line", "Line or Dot", "/", 0xFFFFFF},
    {"linear", "Linear", "~", 0xFFFFFF},
    {"safe", "Fail Safe Check Mode", "OK", 0xF0C83C},
    {"cal", "Auto Cal", "CAL", 0xF0C83C},
    {"auto", "Auto Setup", "AS", 0xF0C83C},
    {"probe1", "Probe 1:1", "1x", 0xFF00FF},
    {"probe2", "Probe 10:1", "10x", 0xFF00FF},
}};
// The pictures' size and the room their captions have inside the plate, in pixels.
inline constexpr int TOOLBAR_ICON_SIZE = 22;
inline constexpr int TOOLBAR_CAPTION_ROOM = TOOLBAR_ICON_SIZE - 4;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();

    ScreenWidget* picture1() { return picture1_; }
    ScreenWidget* picture2() { return picture2_; }
    ScreenWidget* picture3() { return picture3_; }
    QSlider* slider(int index) { return sliders_[static_cast<size_t>(index)]; }
    QAction* toolbarAction(const QString& key) { return actions_.at(key); }
    QTimer* firstStartTimer() { return timer1_; }
    QLabel* picture4() { return picture4_; }

    void SetStatusText(const QString& text);
    QString StatusText() const;
    // A short mark at the status bar's right end (remote control on, and its clients), with the
    // whole story in its tooltip; the status text keeps the rest of the bar.
    void SetStatusMark(const QString& text, const QString& tooltip);
    // The recording's mark, left of that one: a red dot and `text` ("" while none runs: hidden).
    // Where the status text would not fit beside it, the mark shows `brief` instead: the readouts
    // keep their room.
    void SetRecordMark(const QString& text, const QString& brief, const QString& tooltip);

    // The window's font: the program's dialog font, narrowed as far as the widest cursor readout needs
    // to show whole in the status bar when the window has its arranged size (7000 x 6015 twips with
    // the frame it has now). Reads the state's tables: call it once they are built.
    void FitFont();
    // The font of the toolbar pictures' captions.
    const QFont& ToolbarCaptionFont() const { return captionFont_; }

    // Sizes and places the screens and sliders from the main window's inner size.
    void ApplyScreensLayout(const ScreensLayout& layout);
    // Writes the sliders, the toolbar's pressed states and the screens' visibility (no handler runs).
    void ApplyView(const ControlsView& view);

    // The window's outer box (frame included) in twips, and setting it. The frame a window manager
    // adds is known only once it has framed the window: a box set before then is set once more when
    // the frame becomes known, unless the window has been resized meanwhile.
    WindowBox Box() const;
    void SetBox(const WindowBox& box);
    // A window manager places a window a moment after it has resized it for a new box or state;
    // until then its moves lay the window out too. This ends that at once, so that a placement
    // restored afterwards stays as it was put.
    void EndSettling() { settling_->stop(); }

signals:
    void ToolbarClicked(const QString& key);
    void SliderMoved(int index, int value);
    // The window's size or state changed (including a move that completes a change of state).
    void LayoutNeeded();
    void Closing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceStatusMark();

    QToolBar* toolbar1_;
    ScreenWidget* picture1_;
    ScreenWidget* picture2_;
    ScreenWidget* picture3_;
    QLabel* picture4_;
    std::array<QSlider*, 3> sliders_{};
    QStatusBar* statusBar1_;
    QLabel* statusText_;
    QLabel* statusMark_ = nullptr;
    QLabel* recordMark_ = nullptr;
    QString recordText_, recordBrief_;
    QTimer* timer1_;
    std::map<QString, QAction*> actions_;
    QFont captionFont_;
    QMargins fittedFrame_{-1, -1, -1, -1};  // the frame the window's font was fitted with
    // The last box set, the frame it was set with and the inner size that resulted.
    WindowBox setBox_;
    QMargins setFrame_;
    QSize setSize_;
    // Runs from a new box or window state until the window manager has placed the window for it.
    QTimer* settling_;
};

}  // namespace vireo
