#pragma once
// What a screen reader takes the windows and their panels for. Qt reads a
// plain QFrame as a "frame", which Orca takes for a window of its own, one
// that is never active, so it ignored every focus inside the main window's
// panels; and a top-level QWidget as a "filler". Panels here read as panels,
// windows as windows.
#include <QFrame>

namespace wt {

// A raised panel that holds other controls and has no text of its own.
class Panel : public QFrame {
    Q_OBJECT
  public:
    explicit Panel(QWidget* parent = nullptr);
};

// Installs the factory that gives panels and windows their roles; once,
// however often called. applyWindowDefaults and every Panel call it.
void installWindowAccessibility();

}  // namespace wt
