#pragma once
// The navigator bar below the rows: record movement, editing, refresh,
// bookmark and filter buttons, and the information panel.
#include <QWidget>
#include <array>

#include "glyphs.h"

class QLabel;
class QToolButton;

namespace grid {

class Navigator : public QWidget {
    Q_OBJECT
  public:
    explicit Navigator(QWidget* parent = nullptr);

    QToolButton* button(NavigatorButton button) const { return buttons_[size_t(button)]; }
    QLabel* info() const { return info_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Narrower than its buttons on one row, the bar takes more rows.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

  signals:
    void clicked(grid::NavigatorButton button);

  protected:
    // A new text in the information panel asks for a new layout.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layOut();

    std::array<QToolButton*, navigatorButtonCount> buttons_{};
    QLabel* info_ = nullptr;
    int rows_ = 1;
};

}  // namespace grid
