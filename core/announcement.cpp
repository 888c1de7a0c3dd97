#include "announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

namespace wt {

// The window's notification: never shown on the screen; readers hear it.
class Announcement : public QWidget {
    Q_OBJECT
  public:
    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("Announcement"));
        hide();
    }
};

namespace {

QAccessibleInterface* announcementAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(Announcement::staticMetaObject.className())) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

Announcement* announcementOf(const QWidget& widget) {
    return widget.window()->findChild<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

// Told from the event loop, after what the action that announces changed
// (a focus given back, inputs enabled again): a reader prunes what it was
// told before a flood of changes, and a focus that comes last is the flood's
// end.
// Each text is named when it is told, so that two told in a row are heard
// in their order, each once.
void announce(QWidget& widget, const QString& text) {
    QAccessible::installFactory(announcementAccessible);  // Qt keeps a factory once
    Announcement* notification = announcementOf(widget);
    if (!notification) notification = new Announcement(widget.window());
    QTimer::singleShot(300, notification, [notification, text] {
        notification->setAccessibleName(text);
        QAccessibleEvent shown(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    });
}

QString lastAnnouncement(const QWidget& widget) {
    const Announcement* notification = announcementOf(widget);
    return notification ? notification->accessibleName() : QString();
}

}  // namespace wt

#include "announcement.moc"
