#include "navigator.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <utility>
#include <vector>

namespace grid {

namespace {

QString hintOf(NavigatorButton button) {
    static const char* const hints[navigatorButtonCount] = {
        "First record", "Prior page",    "Prior record",  "Next record",   "Next page",
        "Last record",  "Insert record", "Delete record", "Edit record",   "Post edit",
        "Cancel edit",  "Refresh",       "Save Bookmark", "Goto Bookmark", "Filter data"};
    return QString::fromLatin1(hints[int(button)]);
}

constexpr QSize buttonSize(20, 20);
constexpr int margin = 2;    // left and right
constexpr int groupGap = 6;  // between the movement, editing and remaining buttons

// What stands together on a row if it can: a group of buttons, or the
// information panel.
struct Block {
    int firstButton = 0;
    int buttons = 0;  // none: the information panel
};

constexpr Block movement{int(NavigatorButton::First), 6};
constexpr Block editing{int(NavigatorButton::Insert), 5};
constexpr Block remaining{int(NavigatorButton::Refresh), 4};
constexpr Block information{};

// Where the buttons and the information panel go, by column and row.
struct Placement {
    std::array<QPoint, navigatorButtonCount> buttons{};
    QPoint info;
    int rows = 1;
};

// Left to right, a new row where the next block does not fit the rest of
// this one; a group wider than the whole bar breaks between its buttons.
Placement flow(const std::vector<Block>& blocks, int width, int infoWidth) {
    Placement placement;
    int x = margin;
    int row = 0;
    bool rowEmpty = true;
    const auto fits = [&](int more) { return rowEmpty || x + more + margin <= width; };
    const auto startRow = [&] {
        ++row;
        x = margin;
        rowEmpty = true;
    };
    for (const Block& block : blocks) {
        const bool isInfo = block.buttons == 0;
        const int gap = rowEmpty || isInfo ? 0 : groupGap;
        if (!fits(gap + (isInfo ? infoWidth : block.buttons * buttonSize.width()))) startRow();
        if (isInfo) {
            placement.info = {x, row};
            x += infoWidth;
            rowEmpty = false;
            continue;
        }
        x += rowEmpty ? 0 : gap;
        for (int i = block.firstButton; i < block.firstButton + block.buttons; ++i) {
            if (!fits(buttonSize.width())) startRow();
            placement.buttons[size_t(i)] = {x, row};
            x += buttonSize.width();
            rowEmpty = false;
        }
    }
    placement.rows = row + 1;
    return placement;
}

// Every button shows, whatever the width. On one row the panel comes last;
// a bar too narrow for one row puts the panel beside the movement buttons,
// where the user reads where the focus is, and the other groups on the rows
// below, each kept whole where a row holds it.
Placement place(int width, int infoWidth) {
    const Placement oneRow = flow({movement, editing, remaining, information}, width, infoWidth);
    if (oneRow.rows == 1) return oneRow;
    return flow({movement, information, editing, remaining}, width, infoWidth);
}

int heightOf(int rows) { return rows * buttonSize.height() + 2; }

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
    // As high as its rows: a fixed height would keep it to one.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize Navigator::sizeHint() const {
    const int infoWidth = info_->sizeHint().width();
    const Placement oneRow = place(QWIDGETSIZE_MAX, infoWidth);
    return QSize(oneRow.info.x() + infoWidth + margin, heightOf(1));
}

// As narrow as its widest group or the panel.
QSize Navigator::minimumSizeHint() const {
    const int widest = std::max(movement.buttons * buttonSize.width(), info_->sizeHint().width());
    return QSize(2 * margin + widest, heightOf(1));
}

bool Navigator::hasHeightForWidth() const { return true; }

int Navigator::heightForWidth(int width) const {
    return heightOf(place(width, info_->sizeHint().width()).rows);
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
    const Placement placement = place(width(), infoWidth);
    const auto topOf = [](int row) { return 1 + row * buttonSize.height(); };
    for (int i = 0; i < navigatorButtonCount; ++i) {
        const QPoint at = placement.buttons[size_t(i)];
        buttons_[size_t(i)]->move(at.x(), topOf(at.y()));
    }
    info_->setGeometry(placement.info.x(), topOf(placement.info.y()), infoWidth,
                       buttonSize.height());
    // A longer text may need another row: the grid gives the bar its height.
    if (std::exchange(rows_, placement.rows) != placement.rows) updateGeometry();
}

}  // namespace grid
