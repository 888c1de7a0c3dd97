#include "accessibleroles.h"

#include <QAccessibleWidget>
#include <QDialog>

namespace wt {
namespace {

// A window of its own that is neither a dialog (Qt reads those as dialogs)
// nor a pop-up, tip or splash. Asked at the object's own class only, so no
// class Qt knows better is taken over on the way up.
bool isPlainWindow(const QString& className, QWidget& widget) {
    if (className != QLatin1String(widget.metaObject()->className())) return false;
    if (!widget.isWindow() || qobject_cast<QDialog*>(&widget)) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

QAccessibleInterface* windowPartAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto& widget = static_cast<QWidget&>(*object);
    if (qobject_cast<Panel*>(object) &&
        className == QLatin1String(Panel::staticMetaObject.className()))
        return new QAccessibleWidget(&widget, QAccessible::Pane);
    if (isPlainWindow(className, widget))
        return new QAccessibleWidget(&widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {
    installWindowAccessibility();
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

// Qt keeps a factory once, however often it is installed.
void installWindowAccessibility() { QAccessible::installFactory(windowPartAccessible); }

}  // namespace wt
