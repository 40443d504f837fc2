/*
 * Gives combo boxes that carry an accessible name their own description for assistive
 * technologies. InstallNamedListInterface registers the factory NamedLists, which Qt asks when it
 * needs an interface for an object. For a named combo box it creates a NamedListInterface, which
 * reads everything live from the widget; for other objects it returns null, and Qt looks further.
 */
#include "NamedLists.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>

namespace vireo {

namespace {

// A named list: its name says what it sets, its value is the chosen item, and its list of items
// is its one child, as in Qt's own lists.
class NamedListInterface : public QAccessibleWidget {
public:
    explicit NamedListInterface(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return List()->accessibleName();
            case QAccessible::Value: return List()->currentText();
            case QAccessible::Accelerator:
                return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
            default: return QAccessibleWidget::text(kind);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = List()->view()->isVisible();
        return state;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Must agree with child(): the popup's view is index 0, and -1 means not a child.
        return child && child->object() == List()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        // Both actions toggle the popup, so a press while the list is open closes it; other action
        // names go to the base class.
        if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (List()->view()->isVisible())
            List()->hidePopup();
        else
            List()->showPopup();
    }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedLists(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
    auto* list = static_cast<QComboBox*>(object);
    // Qt keeps the interface it first obtains for an object, so the accessible name has to be set
    // before the list is first queried; a name given later does not bring this interface in.
    return list->accessibleName().isEmpty() ? nullptr : new NamedListInterface(list);
}

}  // namespace

void InstallNamedListInterface() {
    QAccessible::installFactory(NamedLists);
}

}  // namespace vireo
