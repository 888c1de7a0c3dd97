#include "navigator.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <bitset>

namespace grid {

namespace {

QString hintOf(NavigatorButton button) {
    static const char* const hints[navigatorButtonCount] = {
        "First record", "Prior page",    "Prior record",  "Next record",   "Next page",
        "Last record",  "Insert record", "Delete record", "Edit record",   "Post edit",
        "Cancel edit",  "Refresh",       "Save Bookmark", "Goto Bookmark", "Filter data"};
    return QString::fromLatin1(hints[int(button)]);
}

constexpr QSize buttonSize(22, 20);
constexpr int margin = 2;    // left and right
constexpr int groupGap = 6;  // between the movement, editing and remaining buttons

using ShownButtons = std::bitset<navigatorButtonCount>;

// A bar too narrow for every button keeps, in this order, what a user misses
// most: the record movement, then paging and editing, and last refresh,
// bookmarks and filter (the filter row does the filter's work). The keys of
// hidden movement and editing buttons still work (arrows, Page Up/Down,
// Ctrl+Home/End, Insert, F2, Ctrl+Delete, Enter, Escape). Buttons give way
// before the information panel, the one place that says which record has
// the focus; nothing is squeezed, so nothing overlaps.
constexpr std::array<NavigatorButton, navigatorButtonCount> keptFirst{
    NavigatorButton::Prior,        NavigatorButton::Next,         NavigatorButton::First,
    NavigatorButton::Last,         NavigatorButton::PriorPage,    NavigatorButton::NextPage,
    NavigatorButton::Insert,       NavigatorButton::Delete,       NavigatorButton::Edit,
    NavigatorButton::Post,         NavigatorButton::Cancel,       NavigatorButton::Refresh,
    NavigatorButton::SaveBookmark, NavigatorButton::GotoBookmark, NavigatorButton::Filter};

int groupOf(int button) {
    if (button <= int(NavigatorButton::Last)) return 0;
    return button <= int(NavigatorButton::Cancel) ? 1 : 2;
}

// Where the shown buttons go, left to right in their own order, with a gap
// where a group changes; and where the information panel starts.
struct Placement {
    std::array<int, navigatorButtonCount> lefts{};
    int infoLeft = margin;
};

Placement place(const ShownButtons& shown) {
    Placement placement;
    int x = margin;
    int lastGroup = -1;
    for (int i = 0; i < navigatorButtonCount; ++i) {
        if (!shown[size_t(i)]) continue;
        if (lastGroup >= 0 && groupOf(i) != lastGroup) x += groupGap;
        placement.lefts[size_t(i)] = x;
        x += buttonSize.width();
        lastGroup = groupOf(i);
    }
    placement.infoLeft = x;
    return placement;
}

// The most buttons, in the order they are kept, that leave the panel its
// whole text within the width.
ShownButtons fitting(int width, int infoWidth) {
    ShownButtons shown;
    for (NavigatorButton button : keptFirst) {
        ShownButtons more = shown;
        more.set(size_t(button));
        if (place(more).infoLeft + infoWidth + margin > width) break;
        shown = more;
    }
    return shown;
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < navigatorButtonCount; ++i) {
        const auto which = NavigatorButton(i);
        auto* button = new QToolButton(this);
        button->setIcon(navigatorIcon(which));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(hintOf(which));
        button->setAccessibleName(hintOf(which));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(buttonSize);
        connect(button, &QToolButton::clicked, this, [this, which] { emit clicked(which); });
        buttons_[size_t(i)] = button;
    }
    info_ = new QLabel(this);
    info_->setAccessibleDescription(QStringLiteral("Focused record of the records listed"));
    setAccessibleName(QStringLiteral("Navigator"));
    info_->setContentsMargins(8, 0, 8, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Navigator::sizeHint() const {
    return QSize(place(ShownButtons().set()).infoLeft + info_->sizeHint().width() + margin,
                 buttonSize.height() + 2);
}

QSize Navigator::minimumSizeHint() const {
    return QSize(2 * margin + info_->sizeHint().width(), buttonSize.height() + 2);
}

bool Navigator::event(QEvent* event) {
    // A text set while the bar was hidden asked for nothing: it is laid out
    // as it shows.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) layOut();
    return QWidget::event(event);
}

void Navigator::resizeEvent(QResizeEvent*) { layOut(); }

void Navigator::layOut() {
    const int infoWidth = info_->sizeHint().width();
    const ShownButtons shown = fitting(width(), infoWidth);
    const Placement placement = place(shown);
    const int top = (height() - buttonSize.height()) / 2;
    for (int i = 0; i < navigatorButtonCount; ++i) {
        QToolButton* button = buttons_[size_t(i)];
        button->setVisible(shown[size_t(i)]);
        button->move(placement.lefts[size_t(i)], top);
    }
    info_->setGeometry(placement.infoLeft, 1, infoWidth, height() - 2);
}

}  // namespace grid
