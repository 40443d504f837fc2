#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <algorithm>

#include "ui/KnobWidget.h"
#include "ui/NamedLists.h"

namespace vireo {

namespace {

// A top-level window of the program: a dialog when the window system is told it is one, a frame
// otherwise. Qt's own dialogs already say so.
class WindowInterface : public QAccessibleWidget {
public:
    explicit WindowInterface(QWidget* window) : QAccessibleWidget(window) {}

    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
};

// A knob: a dial whose value is the position in its list (0 at the top of the list), read out as
// the list's caption for it, and which steps like the arrow keys when an assistive technology sets
// it or asks it to increase or decrease.
class KnobInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit KnobInterface(KnobWidget* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Knob()->ValueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Knob()->Value(); }
    void setCurrentValue(const QVariant& value) override {
        const int wanted = std::clamp(value.toInt(), 0, Knob()->LastValue());
        Step(wanted - Knob()->Value());
    }
    QVariant maximumValue() const override { return Knob()->LastValue(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& action) override {
        if (action == increaseAction())
            Step(1);
        else if (action == decreaseAction())
            Step(-1);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    KnobWidget* Knob() const { return static_cast<KnobWidget*>(widget()); }
    void Step(int steps) const {
        if (steps != 0 && widget()->isEnabled()) emit Knob()->Stepped(steps);
    }
};

QAccessibleInterface* ProgramInterfaces(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    QWidget* widget = static_cast<QWidget*>(object);
    // Asked for the object's own class first: only the program's classes are answered here, and a
    // widget being destroyed no longer has its own class.
    if (className == QLatin1String(KnobWidget::staticMetaObject.className()))
        return new KnobInterface(static_cast<KnobWidget*>(widget));
    if (className == QLatin1String(OptionGroup::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className.startsWith(QLatin1String("vireo::")) && widget->isWindow() &&
        !qobject_cast<QDialog*>(widget))
        return new WindowInterface(widget);
    return nullptr;
}

}  // namespace

OptionGroup::OptionGroup(const QString& name, QWidget* parent) : QWidget(parent) {
    setAccessibleName(name);
}

void InstallAccessibleInterfaces() {
    InstallNamedListInterface();
    QAccessible::installFactory(ProgramInterfaces);
}

}  // namespace vireo
