// Opens a small window of the program (the measurement window) beside the control panel, where
// PlaceBesidePanel puts it. Opened again, it comes back where it was when the user has moved it, and
// is put beside the panel anew when it was left where the program put it or is no longer whole on
// a screen.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QEvent;
class QTimer;

namespace vireo {

class BesidePanelPlacer : public QObject {
    Q_OBJECT
public:
    // Belongs to `window`; `panel` and `main` are the control panel and the main window.
    BesidePanelPlacer(QWidget* window, QWidget* panel, QWidget* main);

    // Shows the window, placed, raised and active; one already shown is only raised.
    void Show();
    // True while the place is still looked after for the window manager's framing.
    bool Settling() const;

protected:
    // A shown window that grows (a column more) past the screen's edge is placed again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame's corner beside the panel for a frame of `frameSize`.
    QPoint BesidePanel(QSize frameSize) const;
    // The frame the window will have: its own once it has one, else the panel's borders around it.
    QSize FrameSize() const;
    void CheckPlace();

    QWidget* window_;
    QPointer<QWidget> panel_, main_;
    QTimer* settling_;
    QPoint target_;        // the frame's corner asked for
    bool beside_ = false;  // the target is the place beside the panel (not the user's own)
    QSize frameUsed_;      // the frame size the target was worked out for
    bool placed_ = false;  // shown at least once
    QPoint placedAt_;      // where the program left it
    int checks_ = 0;
    int corrections_ = 0;
};

}  // namespace vireo
