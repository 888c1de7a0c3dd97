/*
 * Paints the grid's small glyphs with QPainter at fixed pixel sizes: row indicator marks, the
 * expand button, sort and drop-down arrows, and the faces of the navigator buttons. Each public
 * painting function saves the painter, draws, then restores it, so the caller's pen, brush and
 * hints are left as they were. The marks and arrows are placed around the centre of the given
 * rectangle. navigatorIcon paints one face into a transparent 16×16 pixmap and wraps it in a
 * QIcon; the faces' coordinates are laid out for that 16-pixel square, around the point (8, 8).
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace grid {

namespace {

// Points right. The two left corners sit size above and below the centre, and the tip sits size/2
// + 0.5 to the right. For size 3.5 at (10, 10) the corners are (8.25, 6.5), (12.25, 10) and (8.25,
// 13.5).
QPolygonF triangleRight(const QPointF& centre, double size) {
    return QPolygonF({centre + QPointF(-size / 2, -size), centre + QPointF(size / 2 + 0.5, 0),
                      centre + QPointF(-size / 2, size)});
}

// Two parallel strokes running from lower left to upper right form the pencil's body, and a short
// third stroke forms its point at the lower left.
void paintPencil(QPainter& painter, const QPointF& centre, const QColor& colour) {
    painter.setPen(QPen(colour, 1.2));
    painter.drawLine(centre + QPointF(-3, 4), centre + QPointF(3, -4));
    painter.drawLine(centre + QPointF(-1.5, 4.5), centre + QPointF(3.5, -2.5));
    painter.drawLine(centre + QPointF(-3, 4), centre + QPointF(-3.5, 5));
}

// One vertical stroke and two diagonals, each crossing the centre, make a six-armed star.
void paintAsterisk(QPainter& painter, const QPointF& centre, const QColor& colour) {
    painter.setPen(QPen(colour, 1.2));
    painter.drawLine(centre + QPointF(0, -4), centre + QPointF(0, 4));
    painter.drawLine(centre + QPointF(-3.5, -2), centre + QPointF(3.5, 2));
    painter.drawLine(centre + QPointF(-3.5, 2), centre + QPointF(3.5, -2));
}

}  // namespace

void paintIndicatorMark(QPainter& painter, const QRect& cell, IndicatorMark mark,
                        const QColor& colour) {
    // Taken from a QRectF so that the centre of an even-sized cell falls on the exact half pixel
    // instead of being rounded as QRect::center does.
    const QPointF centre = QRectF(cell).center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (mark) {
        // None draws nothing, but still passes through save and restore.
        case IndicatorMark::None:
            break;
        case IndicatorMark::Focused:
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            // A filled triangle with no outline.
            painter.drawPolygon(triangleRight(centre, 3.5));
            break;
        case IndicatorMark::Editing:
            paintPencil(painter, centre, colour);
            break;
        case IndicatorMark::Inserting:
            paintAsterisk(painter, centre, colour);
            break;
    }
    painter.restore();
}

void paintExpandButton(QPainter& painter, const QRect& box, bool expanded, const QColor& colour) {
    painter.save();
    painter.setPen(colour);
    painter.setBrush(Qt::white);
    // A QRect drawn with a 1-pixel pen reaches one pixel past its right and bottom, so shrinking
    // it by one keeps the outline inside the box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const QPoint c = box.center();
    painter.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    // The minus is always drawn and the vertical bar only while collapsed, so a collapsed group
    // shows + and an expanded one shows −.
    if (!expanded) painter.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    painter.restore();
}

void paintSortArrow(QPainter& painter, const QRect& area, bool descending, const QColor& colour) {
    const QPointF c = QRectF(area).center();
    const double w = 3.5, h = 2.5;
    // A triangle 7 wide and 5 high: up has its tip at the top for ascending, down has its tip at
    // the bottom for descending.
    const QPolygonF up({c + QPointF(-w, h), c + QPointF(w, h), c + QPointF(0, -h)});
    const QPolygonF down({c + QPointF(-w, -h), c + QPointF(w, -h), c + QPointF(0, h)});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(descending ? down : up);
    painter.restore();
}

void paintDropDownArrow(QPainter& painter, const QRect& area, const QColor& colour) {
    const QPointF c = QRectF(area).center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A triangle 6 wide pointing down, reaching 1.5 above the centre and 2 below it.
    painter.drawPolygon(
        QPolygonF({c + QPointF(-3, -1.5), c + QPointF(3, -1.5), c + QPointF(0, 2)}));
    painter.restore();
}

namespace {

// A bar 1.6 wide running from y 4 to y 12, matching the triangles' height.
void drawBar(QPainter& p, double x) { p.drawRect(QRectF(x, 4, 1.6, 8)); }
void drawLeft(QPainter& p, double x) {
    // A left-pointing triangle with its tip at x, 4.5 wide and 8 high, centred on y 8; drawRight
    // mirrors it with its tip at x + 4.5.
    p.drawPolygon(QPolygonF({{x, 8}, {x + 4.5, 4}, {x + 4.5, 12}}));
}
void drawRight(QPainter& p, double x) { p.drawPolygon(QPolygonF({{x + 4.5, 8}, {x, 4}, {x, 12}})); }

void paintNavigatorFace(QPainter& p, NavigatorButton button) {
    const QColor ink(0x20, 0x40, 0x80);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (button) {
        case NavigatorButton::First:
            // The x positions centre each face in the 16-pixel square: First is a bar at 4 to 5.6
            // followed by a triangle spanning 6.5 to 11.
            drawBar(p, 4);
            drawLeft(p, 6.5);
            break;
        case NavigatorButton::PriorPage:
            // The page buttons draw two triangles 5 apart, one pointing past the other.
            drawLeft(p, 3);
            drawLeft(p, 8);
            break;
        case NavigatorButton::Prior:
            drawLeft(p, 5.5);
            break;
        case NavigatorButton::Next:
            drawRight(p, 6);
            break;
        case NavigatorButton::NextPage:
            drawRight(p, 3.5);
            drawRight(p, 8.5);
            break;
        case NavigatorButton::Last:
            drawRight(p, 5);
            drawBar(p, 10.5);
            break;
        case NavigatorButton::Insert:
            p.setBrush(QColor(0x20, 0x80, 0x20));
            // Two crossing 2-pixel bars that meet over 7 to 9 make a plus centred on (8, 8).
            p.drawRect(QRectF(7, 3, 2, 10));
            p.drawRect(QRectF(3, 7, 10, 2));
            break;
        case NavigatorButton::Delete:
            p.setBrush(QColor(0xC0, 0x20, 0x20));
            p.drawRect(QRectF(3, 7, 10, 2));
            break;
        case NavigatorButton::Edit:
            paintPencil(p, {8, 8}, ink);
            break;
        case NavigatorButton::Post:
            p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({{3.5, 8}, {6.5, 11}, {12.5, 4.5}}));
            break;
        case NavigatorButton::Cancel:
            p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case NavigatorButton::Refresh: {
            p.setPen(QPen(ink, 1.6));
            p.setBrush(Qt::NoBrush);
            // drawArc takes its angles in sixteenths of a degree: the arc starts at 60° and sweeps
            // 280°, which leaves an 80° gap at the upper right where the arrowhead sits.
            p.drawArc(QRectF(3.5, 3.5, 9, 9), 60 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPolygon(QPolygonF({{10, 2}, {13.5, 5}, {9.5, 6.5}}));
            break;
        }
        case NavigatorButton::SaveBookmark:
        case NavigatorButton::GotoBookmark: {
            QPainterPath flag;
            flag.moveTo(4.5, 2.5);
            flag.lineTo(11.5, 2.5);
            flag.lineTo(11.5, 13.5);
            flag.lineTo(8, 10.5);
            flag.lineTo(4.5, 13.5);
            flag.closeSubpath();
            // Both bookmark buttons share the flag shape and differ only in colour.
            p.setBrush(button == NavigatorButton::SaveBookmark ? QColor(0x30, 0x80, 0xD0)
                                                               : QColor(0xE0, 0x90, 0x20));
            p.drawPath(flag);
            break;
        }
        case NavigatorButton::Filter:
            // A funnel: the wide top edge narrows to a short stem that ends slanted.
            p.drawPolygon(QPolygonF({{2.5, 3}, {13.5, 3}, {9, 8.5}, {9, 13}, {7, 12}, {7, 8.5}}));
            break;
    }
}

}  // namespace

QIcon navigatorIcon(NavigatorButton button) {
    QPixmap pixmap(16, 16);
    // A new QPixmap's contents are undefined, so it is filled with transparency before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintNavigatorFace(painter, button);
    return QIcon(pixmap);
}

}  // namespace grid
