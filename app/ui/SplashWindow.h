// The splash window "title_form": our product picture, the start-up sound and a five-second
// countdown in the caption; a click, a key or closing it ends it early.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>

class QSoundEffect;

namespace vireo {

class SplashWindow : public QDialog {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    ~SplashWindow() override;

    int Ticks() const { return splashTicks_; }
    QTimer* timer() { return timer1_; }

    // The product picture, drawn by the program itself.
    static QPixmap ProductPicture();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Tick();
    void Finish();

    QLabel* picture1_;
    QTimer* timer1_;
    QSoundEffect* sound_ = nullptr;
    int splashTicks_ = 0;
    bool finished_ = false;
};

}  // namespace vireo
