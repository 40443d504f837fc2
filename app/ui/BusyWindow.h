// The busy window "busy", shown while automatic setup runs.
#pragma once

#include <QDialog>

namespace vireo {

class BusyWindow : public QDialog {
    Q_OBJECT
public:
    explicit BusyWindow(QWidget* parent = nullptr);
};

}  // namespace vireo
