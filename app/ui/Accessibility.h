// What an assistive technology (a screen reader on the accessibility bus) learns about the
// program's own widgets beyond what Qt says of its standard ones: the windows' roles (a dialog-type
// window is a dialog, every other one a frame), the knobs' values and ranges, and the groups that
// option buttons belong to.
#pragma once

#include <QWidget>

namespace vireo {

// Option buttons that belong together, such as a channel's coupling: no look of its own, and a
// named group for an assistive technology.
class OptionGroup : public QWidget {
    Q_OBJECT
public:
    OptionGroup(const QString& name, QWidget* parent);
};

// Makes Qt's accessibility layer describe the program's widgets as above. Installing again does
// nothing more.
void InstallAccessibleInterfaces();

}  // namespace vireo
