#pragma once
// The look every window of the client shares: Tahoma 8 pt (11 px at 96 dpi)
// on the button-face colour, a sizeable border, its designed client size;
// every window but the main one stays in front of its owner.
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QWidget;

namespace wt {

// Where Debian's fonts-wine keeps its metric-compatible Tahoma, a folder
// fontconfig does not scan.
inline constexpr char designFontFolder[] = "/usr/share/wine/fonts";

// Makes the faces the layout was designed with available to the client when
// the system lacks them: Tahoma from the folder given,
// standing in for MS Sans Serif too where that is missing; whatever is still
// missing falls back to a comparable installed sans serif. Call once at
// start, before the first window.
void installDesignFonts(const QString& folder = QString::fromLatin1(designFontFolder));

// Tahoma of the given pixel height at 96 dpi; Qt's scaling does the rest.
QFont tahoma(int pixelHeight = 11, bool bold = false);
// Caption, font, colours and client size; a window with a parent is owned:
// whenever it shows it is made transient for its owner, which keeps it in
// front of it and, with the window managers' usual rule for transient
// windows, out of the task bar. A modal window's owner is the window that
// was active when it was shown, any other's the window of its parent.
void applyWindowDefaults(QWidget& window, const QString& caption, QSize clientSize);
// The client size a window opens at on a screen: the size it has, shrunk to
// what the screen's work area holds with the window's frame around it, and
// never below the window's minimum.
QSize sizeWithinWorkArea(QSize size, QSize minimum, const QRect& workArea, const QMargins& frame);
// Escape leaves the dialog open: the windows without a cancel button are
// left through their close box only.
void keepOpenOnEscape(QDialog& dialog);

}  // namespace wt
