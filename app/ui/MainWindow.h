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

// The toolbar buttons, left to right: key and tooltip.
struct ToolbarButton {
    const char* key;
    const char* tooltip;
};
inline constexpr std::array<ToolbarButton, 17> TOOLBAR_BUTTONS = {{
    {"exit", "Exit"},
    {"load", "Load"},
    {"save", "Save"},
    {"pic", "Save Pic"},
    {"clipboard", "Copy Clipboard"},
    {"print", "Print"},
    {"fft", "FFT"},
    {"dual", "Dual Window"},
    {"scroll", "Scroll mode Long Record"},
    {"gride", "Grid on-off"},
    {"line", "Line or Dot"},
    {"linear", "Linear"},
    {"safe", "Fail Safe Check Mode"},
    {"cal", "Auto Cal"},
    {"auto", "Auto Setup"},
    {"probe1", "Probe 1:1"},
    {"probe2", "Probe 10:1"},
}};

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
    QToolBar* toolbar1_;
    ScreenWidget* picture1_;
    ScreenWidget* picture2_;
    ScreenWidget* picture3_;
    QLabel* picture4_;
    std::array<QSlider*, 3> sliders_{};
    QStatusBar* statusBar1_;
    QLabel* statusText_;
    QTimer* timer1_;
    std::map<QString, QAction*> actions_;
    // The last box set, the frame it was set with and the inner size that resulted.
    WindowBox setBox_;
    QMargins setFrame_;
    QSize setSize_;
    // Runs from a new box or window state until the window manager has placed the window for it.
    QTimer* settling_;
};

}  // namespace vireo
