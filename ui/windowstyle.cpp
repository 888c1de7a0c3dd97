#include "ui/windowstyle.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

#include "grid/style.h"
#include "ui/accessibleroles.h"

namespace wt {
namespace {

// Only the regular face: the bold one of the same folder is bold in its
// 8-point bitmaps only, and Qt's bold made from the regular one reads bold at
// every size and DPI, a little narrower than the design's. Its MS Sans Serif
// has no bold at all, and the grids' headers and footers are bold: Tahoma,
// of nearly its widths, stands in for it.
constexpr char designFaceFile[] = "tahoma.ttf";

// X11 marks a window transient only when it is of the dialog type; the
// buttons keep it the sizeable window it is designed as.
constexpr Qt::WindowFlags ownedWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
    Qt::WindowCloseButtonHint;

QWidget* ownerOf(const QWidget& window) {
    QWidget* active = QApplication::activeWindow();
    if (window.isModal() && active && active != &window) return active;
    return window.parentWidget() ? window.parentWidget()->window() : nullptr;
}

// Runs a step each time the window is about to show.
class AtEveryShowing : public QObject {
  public:
    AtEveryShowing(QWidget& window, std::function<void()> step)
        : QObject(&window), step_(std::move(step)) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) step_();
        return false;
    }

  private:
    std::function<void()> step_;
};

// At every showing, since a modal window's owner changes with the window it
// was called from.
void makeTransient(QWidget& window) {
    QWidget* owner = ownerOf(window);
    if (!owner || !window.windowHandle()) return;
    owner->winId();  // an owner not shown yet still gets its native window
    window.windowHandle()->setTransientParent(owner->windowHandle());
}

// The frame the window manager puts around a window is known once a window
// has been mapped; before its first showing, the owner's stands for it.
QMargins frameOf(const QWidget& window) {
    for (const QWidget* framed = &window; framed; framed = ownerOf(*framed)) {
        const QWindow* handle = framed->windowHandle();
        if (handle && !handle->frameMargins().isNull()) return handle->frameMargins();
    }
    return {};
}

// At every showing, since the window may open on another screen than before.
// The window manager places a window that fits inside the work area.
void fitIntoWorkArea(QWidget& window) {
    const QWidget* owner = ownerOf(window);
    const QScreen* screen = owner ? owner->screen() : window.screen();
    if (!screen) return;
    window.resize(sizeWithinWorkArea(window.size(), window.minimumSize(),
                                     screen->availableGeometry(), frameOf(window)));
}

class EscapeIgnored : public QObject {
  public:
    explicit EscapeIgnored(QDialog& dialog) : QObject(&dialog) { dialog.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

// Maps "MS Sans Serif" and "Tahoma", where still missing, to a comparable
// installed sans serif face.
void installFontSubstitutes() {
    const QStringList installed = QFontDatabase::families();
    const QStringList candidates = {QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")};
    QStringList substitutes;
    for (const QString& family : candidates)
        if (installed.contains(family)) substitutes << family;
    if (substitutes.isEmpty()) return;
    for (const QString& missing : {QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")})
        if (!installed.contains(missing)) QFont::insertSubstitutions(missing, substitutes);
}

}  // namespace

// Registering the face takes about a millisecond; it is skipped where the
// system has Tahoma.
void installDesignFonts(const QString& folder) {
    const QString tahoma = QStringLiteral("Tahoma");
    const QString msSansSerif = QStringLiteral("MS Sans Serif");
    if (!QFontDatabase::families().contains(tahoma))
        QFontDatabase::addApplicationFont(QDir(folder).filePath(QLatin1String(designFaceFile)));
    const QStringList families = QFontDatabase::families();
    if (families.contains(tahoma) && !families.contains(msSansSerif))
        QFont::insertSubstitution(msSansSerif, tahoma);
    installFontSubstitutes();
}

QFont tahoma(int pixelHeight, bool bold) {
    return grid::designFont(QStringLiteral("Tahoma"), pixelHeight, bold);
}

void applyWindowDefaults(QWidget& window, const QString& caption, QSize clientSize) {
    installWindowAccessibility();
    window.setWindowTitle(caption);
    window.setFont(tahoma());
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(clientSize);
    new AtEveryShowing(window, [&window] { fitIntoWorkArea(window); });
    if (!window.parentWidget()) return;
    window.setWindowFlags(ownedWindowFlags);
    new AtEveryShowing(window, [&window] { makeTransient(window); });
}

QSize sizeWithinWorkArea(QSize size, QSize minimum, const QRect& workArea, const QMargins& frame) {
    const QSize room = workArea.marginsRemoved(frame).size();
    return size.boundedTo(room).expandedTo(minimum);
}

void keepOpenOnEscape(QDialog& dialog) { new EscapeIgnored(dialog); }

}  // namespace wt
