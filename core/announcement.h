#pragma once
// Tells a screen reader something without moving the focus: that a Search
// or an export started or ended, how many rows a filter leaves. The Qt in
// use (6.4) has no announcement event (6.8 brought one), and Orca 43
// presents no live region outside web pages (and Qt 6.4 serves no object
// attributes to mark one); what it does present, wherever the focus is, is
// an object of the notification role that shows. So each window has one
// hidden notification, named by what it says, and told shown at each
// announcement (docs/grid.md, "What a screen reader hears").
#include <QString>

class QWidget;

namespace wt {

// Says the text through the notification of the window that holds the
// widget (made on first use), from the event loop a moment later.
void announce(QWidget& widget, const QString& text);

// What the window of the widget told last; empty before anything.
QString lastAnnouncement(const QWidget& widget);

}  // namespace wt
