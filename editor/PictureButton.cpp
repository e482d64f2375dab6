// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PictureButton.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QStyleOptionToolButton>

#include <cmath>

namespace convoria {
namespace {

// Colours of the pictures: ink for outlines, and one colour per meaning.
const QColor kInk(45, 62, 80);
const QColor kPaper(255, 255, 255);
const QColor kAdd(38, 150, 60);
const QColor kRemove(210, 50, 40);
const QColor kBlue(47, 111, 208);
const QColor kFolder(232, 179, 58);
const QColor kDoor(150, 96, 52);

// The shared outline pen; round caps and joins keep short strokes and corners soft at small icon
// sizes.
QPen ink(qreal width = 1.6, const QColor& colour = kInk)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A round badge in the lower right corner: plus, minus or cross.
enum class Badge { Plus, Minus, Cross };
// Must be drawn last, since it covers what lies beneath. The disc is centred on (18, 18) with
// radius 5.5, so its fill reaches from 12.5 to 23.5 and stays within the 24 grid; the
// paper-coloured rim sets it off from the picture.
void badge(QPainter& p, Badge kind)
{
    const QColor colour = kind == Badge::Plus ? kAdd : kRemove;
    p.setPen(QPen(kPaper, 1.2));
    p.setBrush(colour);
    p.drawEllipse(QPointF(18, 18), 5.5, 5.5);
    p.setPen(QPen(kPaper, 2.0, Qt::SolidLine, Qt::RoundCap));
    switch (kind) {
    case Badge::Plus:
        p.drawLine(QPointF(15, 18), QPointF(21, 18));
        p.drawLine(QPointF(18, 15), QPointF(18, 21));
        break;
    case Badge::Minus:
        p.drawLine(QPointF(15, 18), QPointF(21, 18));
        break;
    case Badge::Cross:
        // The ends lie 2.2 from the centre each way, which makes a stroke about 6.2 long, close to
        // the plus sign's 6.
        p.drawLine(QPointF(15.8, 15.8), QPointF(20.2, 20.2));
        p.drawLine(QPointF(20.2, 15.8), QPointF(15.8, 20.2));
        break;
    }
}

void bubble(QPainter& p, const QColor& fill)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 3, 17, 12), 3, 3);
    QPainterPath tail;
    tail.moveTo(6, 14);
    tail.lineTo(5, 19);
    tail.lineTo(11, 14.5);
    tail.closeSubpath();
    p.setPen(ink());
    p.setBrush(fill);
    // The tail starts at y = 14, inside the box that ends at 15; uniting the two shapes removes
    // the seam, so one outline runs round both.
    p.drawPath(path.united(tail));
}

void list(QPainter& p)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(2, 3, 16, 14), 1.5, 1.5);
    for (int row = 0; row < 3; ++row) {
        // Gives rows at 6.5, 10.1 and 13.7, all inside the box from 3 to 17.
        const qreal y = 6.5 + row * 3.6;
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(5.5, y), 1.1, 1.1);
        p.setPen(ink(1.3));
        p.drawLine(QPointF(8, y), QPointF(15, y));
    }
}

void glyphs(QPainter& p, const QString& text)
{
    p.setPen(ink(1.2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(2, 3, 17, 13), 2, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Measured in grid units, so the painter's scale enlarges the letters together with the box.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    // drawText takes its colour from the pen, not the brush.
    p.setPen(kInk);
    p.drawText(QRectF(2, 3, 17, 13), Qt::AlignCenter, text);
}

// Outlines eight teeth, 45 degrees apart, and joins them to a disc with a hole in it. The hole is
// cut out, not painted, so whatever was drawn before shows through.
void gear(QPainter& p, QPointF centre, qreal outer, qreal inner)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * 3.14159265358979 / 4;
        const QPointF d(std::cos(a), std::sin(a));
        // d points outward along the tooth and n across it. With centre (16.5, 16.5), outer 6.5
        // and inner 4.3, the first tooth runs from x = 20.8 to 23 and narrows from 2.8 to 2.2
        // wide.
        const QPointF n(-d.y(), d.x());
        QPolygonF tooth;
        tooth << centre + d * inner + n * 1.4 << centre + d * outer + n * 1.1 << centre + d * outer - n * 1.1
              << centre + d * inner - n * 1.4;
        teeth.addPolygon(tooth);
        teeth.closeSubpath();
    }
    QPainterPath body;
    // The extra 0.3 makes the disc cover the feet of the teeth: for inner 4.3 their corners lie
    // about 4.52 from the centre, within the radius of 4.6, so no gaps remain after uniting.
    body.addEllipse(centre, inner + 0.3, inner + 0.3);
    QPainterPath hole;
    hole.addEllipse(centre, inner * 0.4, inner * 0.4);
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kBlue);
    p.drawPath(teeth.united(body).subtracted(hole));
}

// Draws picture in a 24 by 24 grid.
void draw(QPainter& p, Picture picture)
{
    // Later shapes cover earlier ones, so each case paints from back to front. Pen and brush carry
    // over from one shape to the next, so a case must set both before its first filled shape.
    switch (picture) {
    case Picture::UpdateNode: {
        p.setPen(ink(1.4));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        // Pencil from the upper right down to the line.
        QPolygonF body;
        body << QPointF(16, 3) << QPointF(20, 7) << QPointF(9, 18) << QPointF(5, 14);
        p.setPen(ink(1.2));
        p.setBrush(kFolder);
        p.drawPolygon(body);
        QPolygonF tip;
        tip << QPointF(5, 14) << QPointF(9, 18) << QPointF(4, 19);
        p.setBrush(kPaper);
        p.drawPolygon(tip);
        p.setBrush(kRemove);
        // The eraser: it shares the pencil's upper edge, and its other two corners lie on the long
        // sides of the body.
        p.drawPolygon(QPolygonF() << QPointF(16, 3) << QPointF(20, 7) << QPointF(18.5, 8.5) << QPointF(14.5, 4.5));
        break;
    }
    case Picture::AddDialog:
        bubble(p, kPaper);
        p.setPen(ink(1.2));
        p.drawLine(QPointF(6, 7.5), QPointF(15, 7.5));
        p.drawLine(QPointF(6, 10.5), QPointF(12, 10.5));
        badge(p, Badge::Plus);
        break;
    case Picture::AddChoice:
        list(p);
        badge(p, Badge::Plus);
        break;
    case Picture::RemoveChoice:
        list(p);
        badge(p, Badge::Minus);
        break;
    case Picture::ClearChoices:
        list(p);
        badge(p, Badge::Cross);
        break;
    case Picture::AddDecision: {
        p.setPen(ink(1.8, kBlue));
        // A filled path is closed implicitly, so a leftover brush would fill the curves; the jump
        // in AddGoto needs the same.
        p.setBrush(Qt::NoBrush);
        QPainterPath fork;
        fork.moveTo(3, 12);
        fork.lineTo(8, 12);
        fork.cubicTo(11, 12, 11, 5, 15, 5);
        // Goes back to the branching point and starts a second subpath there, so no line joins the
        // two arms.
        fork.moveTo(8, 12);
        fork.cubicTo(10, 12, 9, 14, 11, 15);
        p.drawPath(fork);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF() << QPointF(14, 2) << QPointF(19, 5) << QPointF(14, 8));
        p.drawEllipse(QPointF(3.5, 12), 2, 2);
        badge(p, Badge::Plus);
        break;
    }
    case Picture::AddVariable:
        glyphs(p, QStringLiteral("x="));
        badge(p, Badge::Plus);
        break;
    case Picture::AddCall:
        glyphs(p, QStringLiteral("f()"));
        badge(p, Badge::Plus);
        break;
    case Picture::AddGoto: {
        p.setPen(ink(1.8, kBlue));
        p.setBrush(Qt::NoBrush);
        QPainterPath jump;
        jump.moveTo(3, 15);
        jump.cubicTo(3, 4, 14, 3, 15, 10);
        p.drawPath(jump);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The arrow head is painted after the curve and covers its end at (15, 10).
        p.drawPolygon(QPolygonF() << QPointF(11.5, 9) << QPointF(18.5, 8.5) << QPointF(15, 14.5));
        p.setPen(ink(1.4));
        p.drawLine(QPointF(2, 20), QPointF(9, 20));
        badge(p, Badge::Plus);
        break;
    }
    case Picture::AddDeleteAction:
        bubble(p, kPaper);
        p.setPen(ink(1.8, kRemove));
        p.drawLine(QPointF(6, 5.5), QPointF(15, 12.5));
        p.drawLine(QPointF(15, 5.5), QPointF(6, 12.5));
        badge(p, Badge::Plus);
        break;
    case Picture::Search:
        p.setPen(ink(2.0, kBlue));
        p.setBrush(QColor(215, 232, 252));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(ink(3.2));
        // The lens rim crosses the diagonal at about 10 + 6 * 0.707 = 14.2, so the handle starts
        // right at its edge.
        p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
        break;
    case Picture::DeleteNode: {
        p.setPen(ink(1.4, QColor(140, 30, 25)));
        p.setBrush(kRemove);
        QPolygonF bin;
        bin << QPointF(6, 7) << QPointF(18, 7) << QPointF(16.5, 21) << QPointF(7.5, 21);
        p.drawPolygon(bin);
        p.drawRoundedRect(QRectF(4, 4, 16, 3), 1, 1);
        p.drawRect(QRectF(10, 2, 4, 2));
        p.setPen(ink(1.3, kPaper));
        for (qreal x : {9.5, 12.0, 14.5})
            p.drawLine(QPointF(x, 10), QPointF(x, 18));
        break;
    }
    case Picture::GenerateProject: {
        QPainterPath folder;
        folder.moveTo(2, 6);
        folder.lineTo(8, 6);
        folder.lineTo(10, 8);
        folder.lineTo(20, 8);
        folder.lineTo(20, 19);
        folder.lineTo(2, 19);
        folder.closeSubpath();
        p.setPen(ink(1.2));
        p.setBrush(kFolder);
        p.drawPath(folder);
        // Over the folder's lower right corner, where other pictures have their badge; 16.5 + 6.5
        // = 23 keeps the teeth inside the grid.
        gear(p, QPointF(16.5, 16.5), 6.5, 4.3);
        break;
    }
    case Picture::Exit: {
        // Door frame, the open door, and an arrow leading out to the right.
        p.setPen(ink(1.4));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(3, 3, 10, 18));
        QPolygonF door;
        // The free edge of the door runs from 5 down to 22, below the frame's 21, which makes it
        // look swung open towards the viewer.
        door << QPointF(3, 3) << QPointF(9, 5) << QPointF(9, 22) << QPointF(3, 21);
        p.setBrush(kDoor);
        p.drawPolygon(door);
        p.setPen(Qt::NoPen);
        p.setBrush(kFolder);
        p.drawEllipse(QPointF(7.5, 13), 0.9, 0.9);
        p.setPen(ink(2.2, kAdd));
        p.drawLine(QPointF(12, 12), QPointF(20, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kAdd);
        p.drawPolygon(QPolygonF() << QPointF(18, 8) << QPointF(23, 12) << QPointF(18, 16));
        break;
    }
    }
}

// Draws the picture anew at whatever size is asked for, so it stays sharp at each scale and no
// image files are needed. pixmap goes through paint, so both give the same shapes.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(Picture picture) : picture_(picture) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The painter belongs to the caller, so opacity, transform and hints are put back at the
        // end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        painter->translate(rect.topLeft());
        // Maps the 24 grid onto rect, after the move to its corner. At 22 by 22 the factor is
        // about 0.917, and the badge centre at 18 lands on 16.5. Width and height scale
        // separately, so a rect that is not square stretches the picture.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        draw(*painter, picture_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before drawing.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read and changed below.
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        if (mode == QIcon::Disabled) {
            // Grey as well as faint: a disabled button does not look like a live one.
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int g = qGray(line[x]);
                    // The colours are premultiplied, so none exceeds its alpha. The grey is a
                    // weighted mean of the three and cannot exceed it either, so the pixel stays
                    // valid; opaque white at 0.35 opacity stays about 89 in all four channels.
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
        }
        return QPixmap::fromImage(image);
    }

    // QIcon asks for a copy when it detaches and owns the result; the picture's kind is all there
    // is to copy.
    QIconEngine* clone() const override { return new PictureEngine(picture_); }
    QString key() const override { return QStringLiteral("convoria-picture"); }

private:
    Picture picture_;
};

} // namespace

// The QIcon takes ownership of the engine and deletes it.
QIcon pictureIcon(Picture picture) { return QIcon(new PictureEngine(picture)); }

PictureButton::PictureButton(Picture picture, QWidget* parent) : QToolButton(parent), picture_(picture)
{
    setIcon(pictureIcon(picture));
    setIconSize(QSize(22, 22));
    // The button's frame then appears only under the mouse or while pressed.
    setAutoRaise(true);
    // Reached with Tab (and pressed with Space); a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(30, 30);
}

void PictureButton::paintEvent(QPaintEvent* event)
{
    // The normal button comes first, so the focus frame lies on top of it.
    QToolButton::paintEvent(event);
    if (!hasFocus())
        return;
    // A frame in the highlight colour round the whole button while it has the keyboard focus.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide spreads 1 to each side of its path, so moving the path in by 1 keeps the whole
    // stroke inside the widget: on a 30 by 30 button the path runs from 1 to 29 and the stroke
    // from 0 to 30.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

} // namespace convoria
