// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/MapPicture.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace render {

namespace {

using core::MapArrow;
using core::MapBox;
using core::MapRect;

// Where a choice's arrow runs down into its branch, from the branch's left edge (the layout's
// choiceInset).
constexpr double kChoiceInset = core::MapMetrics{}.choiceInset;

// Paints a laid-out conversation map and turns the same painting into image files. paintMap works
// from back to front: the play's route, the arrows, the lanes of long jumps, then the boxes, so
// boxes cover the line ends beneath them. readingRoute and sideCurve turn an arrow into a path.
// sideCurve also hands back a lane stretch, which paintMap collects, merges and strokes after the
// arrows. writeMapPng calls mapPictureScale, then mapImage, which runs paintMap over the whole
// map. Arrow ends index map.boxes() without a check, so an arrow with a negative target must be of
// the Broken kind.
QRectF rectOf(const MapRect& r) { return QRectF(r.x, r.y, r.w, r.h); }

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Stored texts break lines with backslash-n: the map shows them as blanks.
QString shownText(const std::string& s) { return qt(s).replace(QStringLiteral("\\n"), QStringLiteral(" ")); }

// from gives the direction alone, not the length. The head is 7 long and 7 wide: with tip (100,
// 50) and from (90, 50) the corners behind the tip are (93, 53.5) and (93, 46.5).
void arrowHead(QPainter& p, QPointF tip, QPointF from, const QColor& colour)
{
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // Two points this close give no usable direction, and dividing by their distance could divide
    // by zero.
    if (len < 0.01)
        return;
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    const double size = 7;
    QPolygonF head;
    head << tip << tip - u * size + n * size * 0.5 << tip - u * size - n * size * 0.5;
    // The head needs a brush and no pen. Saving the state keeps the caller's own pen and brush for
    // what it draws next.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

QPainterPath hexagon(const QRectF& r)
{
    // The slant takes at most half the height, so low boxes keep a regular point: a height of 30
    // cuts 15, a height of 60 cuts 18.
    const double cut = std::min(r.height() / 2, 18.0);
    QPainterPath path;
    path.moveTo(r.left() + cut, r.top());
    path.lineTo(r.right() - cut, r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.right() - cut, r.bottom());
    path.lineTo(r.left() + cut, r.bottom());
    path.lineTo(r.left(), r.center().y());
    path.closeSubpath();
    return path;
}

// The path of a reading arrow: down, across, down, into the top of the target.
QPolygonF readingRoute(const core::ConversationMap& map, const MapArrow& a)
{
    const MapRect& s = map.boxes()[static_cast<std::size_t>(a.from)].rect;
    const MapRect& t = map.boxes()[static_cast<std::size_t>(a.to)].rect;
    QPolygonF pts;
    QPointF p(s.centerX(), s.bottom());
    pts << p;
    // A choice's arrow passes through its label row: it crosses over halfway between the box and
    // the label, then runs down the column at the label's left, which paintMap leaves free of
    // text.
    if (a.kind == MapArrow::Kind::Choice) {
        const double column = a.labelRect.x + kChoiceInset;
        const double mid = (s.bottom() + a.labelRect.y) / 2.0;
        pts << QPointF(p.x(), mid) << QPointF(column, mid);
        p = QPointF(column, mid);
        // The target sits directly under the label with the same left edge, so the column runs
        // straight into its top and needs no further bend.
        if (t.y == a.labelRect.bottom() && t.x == a.labelRect.x) {  // the first dialog of the choice
            pts << QPointF(column, t.y);
            return pts;
        }
        p = QPointF(column, a.labelRect.bottom());
        pts << p;
    }
    // The last bend lies 12 above the target's top. With a target at y 200 the line crosses at 188
    // and then drops to 200.
    const double mid = t.y - 12.0;
    if (p.y() > mid) {  // a target above: round the right side
        // The detour passes 16 beyond the wider of the two boxes. Leaving y 300 for a target at
        // 100, it dips to 310, climbs at the right to 90, crosses to the target's middle and drops
        // to 100.
        pts << QPointF(p.x(), p.y() + 10) << QPointF(std::max(s.right(), t.right()) + 16.0, p.y() + 10)
            << QPointF(std::max(s.right(), t.right()) + 16.0, t.y - 10.0) << QPointF(t.centerX(), t.y - 10.0);
    } else {
        pts << QPointF(p.x(), mid) << QPointF(t.centerX(), mid);
    }
    // The point before this one has the same x, so the closing piece is vertical and the arrow
    // head drawn from these two points looks down.
    pts << QPointF(t.centerX(), t.y);
    return pts;
}

// Height difference, in map coordinates, above which sideCurve replaces the curve with a lane.
constexpr double kLongJump = 2000;

// A vertical stretch of a lane beside the boxes that long jumps run along.
struct LaneRun {
    double x, top, bottom;
    // True for a goto, false for a delete. It selects the pen and keeps the two kinds from being
    // merged into one line.
    bool jump;
};

// A goto (right) or delete (left) from the side of s to the side of t. A jump across much of
// the map runs straight out to a lane beside the boxes, along it and back: the path then holds
// only the two ends near the visible rectangle, and the stretch along the lane goes to lane, to
// be drawn once for all the jumps that share it (thousands of long jumps would otherwise each
// stroke the same line).
QPainterPath sideCurve(const MapRect& s, const MapRect& t, bool right, const QRectF& visible, LaneRun& lane)
{
    const QPointF a(right ? s.right() : s.x, s.centerY());
    const QPointF b(right ? t.right() : t.x, t.centerY());
    // A cubic curve reaches three quarters of its bulge: it stays inside the room the layout
    // leaves beside the boxes.
    const double most = core::MapMetrics{}.sideRoom / 0.75 - 8.0;
    // The bulge grows with the distance: ends 400 apart ask for 30 + 50 = 80, unless the cap is
    // lower. The sign turns it outward, to the right for gotos and to the left for deletes.
    const double bulge = std::min(most, 30.0 + std::abs(b.y() - a.y()) / 8.0) * (right ? 1 : -1);
    if (std::abs(b.y() - a.y()) > kLongJump) {
        // The lane lies where a curve from the outermost end would peak, at three quarters of the
        // bulge, so it keeps within the same side room.
        const double x = (right ? std::max(a.x(), b.x()) : std::min(a.x(), b.x())) + bulge * 0.75;
        const double top = visible.top() - 20, bottom = visible.bottom() + 20;
        const auto near = [&](double y) { return y >= top && y <= bottom; };
        // Both ends are held within the view plus its margin. With a view from 0 to 600, a jump
        // from 100 to 5000 leaves the stretch 100 to 620. A jump wholly above or below the view
        // shrinks to no length, and paintMap drops it.
        lane = LaneRun{x, std::clamp(std::min(a.y(), b.y()), top, bottom), std::clamp(std::max(a.y(), b.y()), top, bottom), right};
        QPainterPath path;
        if (near(a.y())) {
            path.moveTo(a);
            path.lineTo(x, a.y());
        }
        if (near(b.y())) {
            // This piece is added last and ends at the target, so the path's current position
            // tells paintMap whether the target's end was drawn.
            path.moveTo(x, b.y());
            path.lineTo(b);
        }
        return path;
    }
    // A lane without length tells the caller that the curve is complete by itself.
    lane = LaneRun{0, 0, 0, right};
    QPainterPath path(a);
    path.cubicTo(a + QPointF(bulge, 0), b + QPointF(bulge, 0), b);
    return path;
}

// A generous rectangle for skipping arrows out of view, not an exact outline. The 280 at the sides
// takes in the curves and lanes beside the boxes, the 20 above and below the bends of a route that
// turns back upward.
QRectF routeBounds(const core::ConversationMap& map, const MapArrow& a)
{
    const MapRect& s = map.boxes()[static_cast<std::size_t>(a.from)].rect;
    // Without a target there is no second box to look up, so this test must come before the index
    // is used.
    if (a.to < 0)
        return rectOf(s).adjusted(0, 0, 200, 0);
    const MapRect& t = map.boxes()[static_cast<std::size_t>(a.to)].rect;
    QRectF r = rectOf(s).united(rectOf(t));
    if (a.kind == MapArrow::Kind::Choice)
        r = r.united(rectOf(a.labelRect));
    return r.adjusted(-280, -20, 280, 20);
}

} // namespace

QString describeMapBox(const MapBox& box, const std::string& problem)
{
    // End and decision boxes return from the switch. The notes on reachability and problems
    // further down are therefore added to spoken boxes alone.
    switch (box.kind) {
    case MapBox::Kind::End:
        return QStringLiteral("End of the conversation");
    case MapBox::Kind::Decision:
        return QStringLiteral("Dialog%1, decision").arg(box.number);
    case MapBox::Kind::Spoken:
        break;
    }
    const QString who = !box.hasSpeaker ? QStringLiteral("no speaker")
                        : box.player    ? QStringLiteral("Player")
                                        : QStringLiteral("Entity");
    // The speaker and the text go in through one arg call, so a text that itself contains
    // something like %1 is not filled in a second time.
    QString out = QStringLiteral("Dialog%1, %2: %3").arg(box.number).arg(who, shownText(std::string(box.text())));
    if (!box.reachable)
        out += QStringLiteral(" (no route reaches it)");
    if (box.problems && !problem.empty())
        out += QStringLiteral(" (%1)").arg(qt(problem));
    return out;
}

void paintMap(QPainter& p, const core::ConversationMap& map, const QRectF& visible, double zoom, const MapMarks& marks)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, zoom > kMapShapesOnly);
    // Three levels of detail follow from the zoom: shapes below 0.22, numbers from 0.22, and full
    // texts from 0.5.
    const bool numbers = zoom >= kMapShapesOnly;
    const bool words = zoom >= kMapNumbersOnly;
    QFont font = p.font();
    font.setPointSizeF(8.5);
    QFont bold = font;
    bold.setBold(true);
    const std::vector<MapBox>& boxes = map.boxes();

    // The play's route under everything.
    if (marks.route.size() > 1) {
        QPen pen(MapColours::play(), 8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        QColor c = MapColours::play();
        // The translucent colour replaces the one the pen was made with, so the wide band does not
        // hide what lies under it.
        c.setAlpha(110);
        pen.setColor(c);
        p.setPen(pen);
        QPolygonF line;
        // Indexes outside the map are passed over and their neighbours joined: with three boxes, a
        // route of 0, 99, 2 draws a line from box 0 to box 2.
        for (int b : marks.route)
            if (b >= 0 && static_cast<std::size_t>(b) < boxes.size())
                line << rectOf(boxes[static_cast<std::size_t>(b)].rect).center();
        p.drawPolyline(line);
    }

    // Arrows.
    p.setFont(font);
    std::vector<LaneRun> lanes;
    for (const MapArrow& a : map.arrows()) {
        if (!routeBounds(map, a).intersects(visible))
            continue;
        const MapRect& s = boxes[static_cast<std::size_t>(a.from)].rect;
        switch (a.kind) {
        case MapArrow::Kind::Next:
        case MapArrow::Kind::Choice: {
            const QPolygonF route = readingRoute(map, a);
            p.setPen(QPen(MapColours::reading(), 1.3));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(route);
            // readingRoute returns at least four points, so the last but one exists.
            arrowHead(p, route.back(), route[route.size() - 2], MapColours::reading());
            if (a.kind == MapArrow::Kind::Choice && words) {
                // The text starts 6 to the right of the arrow's column, so the line running down
                // through the label row does not cross it.
                const QRectF label = rectOf(a.labelRect).adjusted(kChoiceInset + 6, 2, 0, -2);
                p.setPen(MapColours::reading());
                p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetricsF(font).elidedText(qt(a.text()), Qt::ElideRight, std::max(40.0, label.width())));
            }
            break;
        }
        case MapArrow::Kind::Goto:
        case MapArrow::Kind::Delete: {
            const bool jump = a.kind == MapArrow::Kind::Goto;
            const MapRect& t = boxes[static_cast<std::size_t>(a.to)].rect;
            LaneRun lane;
            const QPainterPath path = sideCurve(s, t, jump, visible, lane);
            // An empty stretch means either a complete curve or a lane out of view. Neither has
            // anything to add to the shared lanes.
            if (lane.bottom > lane.top)
                lanes.push_back(lane);
            QPen pen(jump ? MapColours::jump() : MapColours::removal(), jump ? 1.6 : 1.3);
            if (!jump)
                pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            // Both shapes arrive level with the target's side.
            const QPointF end = path.currentPosition();
            // When the target's end was cut away, the path is empty or stops at the lane, and a
            // head there would point at nothing. Otherwise the head's direction is taken from a
            // point 10 outside the target, so it points inward.
            if (!path.isEmpty() && end == QPointF(jump ? t.right() : t.x, t.centerY()))
                arrowHead(p, end, end + QPointF(jump ? 10 : -10, 0), pen.color());
            // The label sits at the middle of a whole curve. A path split by a lane has no such
            // middle, so its label is left out.
            if (!jump && words && !a.label.empty() && lane.bottom <= lane.top) {
                p.setPen(MapColours::removal());
                const QPointF mid = path.pointAtPercent(0.5);
                p.drawText(QRectF(mid.x() - 34, mid.y() - 18, 68, 14), Qt::AlignCenter, qt(a.label));
            }
            break;
        }
        case MapArrow::Kind::Broken: {
            // The stub starts 8 below the middle of the side, which keeps it apart from a goto
            // leaving the same box at the middle.
            const QPointF from(s.right(), s.centerY() + 8);
            const QPointF to(s.right() + 34, s.centerY() + 8);
            QPen pen(MapColours::warning(), 1.6);
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawLine(from, to);
            arrowHead(p, to, from, MapColours::warning());
            if (numbers) {
                p.setPen(MapColours::warning());
                p.drawText(QRectF(to.x() + 4, to.y() - 8, 170, 16), Qt::AlignLeft | Qt::AlignVCenter,
                           words ? qt(a.label) : QStringLiteral("?"));
            }
            break;
        }
        }
    }

    // The lanes of long jumps, each stretch drawn once.
    std::sort(lanes.begin(), lanes.end(), [](const LaneRun& l, const LaneRun& r) {
        // Grouping by kind and x, then ordering by top, puts stretches that can join next to one
        // another, so the single pass below finds them.
        return std::tie(l.jump, l.x, l.top) < std::tie(r.jump, r.x, r.top);
    });
    for (std::size_t i = 0; i < lanes.size();) {
        LaneRun run = lanes[i++];
        // Overlapping or touching stretches grow into one: 100 to 500 and 300 to 900 become 100 to
        // 900, while one starting at 950 begins a new line. Taking the larger bottom matters when
        // a stretch lies inside the one before it.
        while (i < lanes.size() && lanes[i].jump == run.jump && lanes[i].x == run.x && lanes[i].top <= run.bottom)
            run.bottom = std::max(run.bottom, lanes[i++].bottom);
        QPen pen(run.jump ? MapColours::jump() : MapColours::removal(), run.jump ? 1.6 : 1.3);
        if (!run.jump)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(run.x, run.top), QPointF(run.x, run.bottom));
    }

    // Boxes.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const MapBox& b = boxes[i];
        const QRectF r = rectOf(b.rect);
        if (!r.intersects(visible))
            continue;
        QColor fill, edge;
        switch (b.kind) {
        case MapBox::Kind::Spoken:
            fill = b.player ? MapColours::player() : MapColours::entity();
            edge = b.player ? MapColours::playerEdge() : MapColours::entityEdge();
            break;
        case MapBox::Kind::Decision:
            fill = MapColours::decision();
            edge = MapColours::decisionEdge();
            break;
        case MapBox::Kind::End:
            fill = QColor(0x44, 0x44, 0x44);
            edge = fill;
            break;
        }
        // Grey replaces the colours of speaker and decision, so this must follow the switch that
        // sets them.
        if (!b.reachable && b.kind != MapBox::Kind::End) {
            fill = MapColours::unreachable();
            edge = MapColours::unreachableText();
        }
        double width = 1.2;
        // Coming after the grey, this wins for the edge: an unreachable box with a problem keeps
        // its grey fill but gets the thick warning outline.
        if (b.problems) {
            edge = MapColours::warning();
            width = 2.4;
        }
        // The glow is painted before the box, which then covers all but a rim 6 wide.
        if (static_cast<int>(i) == marks.playing) {
            p.setPen(Qt::NoPen);
            QColor glow = MapColours::play();
            glow.setAlpha(150);
            p.setBrush(glow);
            p.drawRoundedRect(r.adjusted(-6, -6, 6, 6), 10, 10);
        }
        p.setPen(QPen(edge, width));
        p.setBrush(fill);
        if (b.kind == MapBox::Kind::Decision)
            p.drawPath(hexagon(r));
        else
            p.drawRoundedRect(r, b.kind == MapBox::Kind::End ? r.height() / 2 : 6, b.kind == MapBox::Kind::End ? r.height() / 2 : 6);
        if (static_cast<int>(i) == marks.selected) {
            p.setPen(QPen(MapColours::selection(), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(-4, -4, 4, 4), 8, 8);
        }
        // At the smallest zooms a box ends here without text or badge. A problem still shows
        // through its edge.
        if (!numbers)
            continue;
        const QColor ink = !b.reachable && b.kind != MapBox::Kind::End ? MapColours::unreachableText() : QColor(Qt::black);
        const QRectF inner = r.adjusted(8, 3, -8, -3);
        if (b.kind == MapBox::Kind::End) {
            p.setPen(Qt::white);
            p.setFont(bold);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("End"));
            continue;
        }
        p.setPen(ink);
        p.setFont(bold);
        const QString title = QStringLiteral("Dialog%1").arg(b.number);
        // At middle zooms the bare number fills the box, larger than the title would be. The
        // continue also skips the problem badge.
        if (!words) {
            QFont big = bold;
            big.setPointSizeF(16);
            p.setFont(big);
            p.drawText(r, Qt::AlignCenter, QString::number(b.number));
            continue;
        }
        if (b.kind == MapBox::Kind::Decision) {
            p.drawText(r, Qt::AlignCenter, title + QStringLiteral("  decision"));
        } else {
            const QString who = !b.hasSpeaker ? QStringLiteral("?") : b.player ? QStringLiteral("Player") : QStringLiteral("Entity");
            p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, title);
            p.setPen(b.reachable ? edge : ink);
            p.drawText(inner, Qt::AlignRight | Qt::AlignTop, who);
            p.setPen(ink);
            p.setFont(font);
            const QRectF textRect = inner.adjusted(0, 16, 0, 0);
            const QFontMetricsF fm(font);
            QString shown = shownText(b.words());
            // The text is cut to about two lines' length before it is wrapped: a width of 184
            // allows 358. The 10 held back leave some slack for the uneven break between words.
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       fm.elidedText(shown, Qt::ElideRight, textRect.width() * 2 - 10));
        }
        if (b.problems) {
            // The circle is 18 across and centred on the box's top right corner.
            const QRectF badge(r.right() - 9, r.top() - 9, 18, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(MapColours::warning());
            p.drawEllipse(badge);
            p.setPen(Qt::white);
            p.setFont(bold);
            p.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
        }
    }
    p.restore();
}

QImage mapImage(const core::ConversationMap& map, double scale)
{
    // Sizes are rounded up so that a partly filled last pixel is kept: 333 at scale 0.5 gives 167.
    // The minimum of 1 gives an empty map a valid image to paint on.
    QImage image(std::max(1, static_cast<int>(std::ceil(map.width() * scale))),
                 std::max(1, static_cast<int>(std::ceil(map.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    // The scale doubles as the zoom, so a strongly reduced picture loses its texts just as a view
    // zoomed out does.
    paintMap(p, map, QRectF(0, 0, map.width(), map.height()), scale);
    return image;
}

double mapPictureScale(const core::ConversationMap& map)
{
    constexpr double kLargest = 16384;
    // Small maps stay at 1 and are not enlarged. A side of 40000 gives 0.4096, which is below 0.5,
    // so such a picture shows numbers without words. The inner minimum of 1 prevents a division by
    // zero.
    return std::min(1.0, kLargest / std::max(1, std::max(map.width(), map.height())));
}

bool writeMapPng(const core::ConversationMap& map, const QString& path, QString* error)
{
    const QImage image = mapImage(map, mapPictureScale(map));
    QSaveFile file(path);
    // The order matters: the chain stops at the first failure, so commit runs after a complete
    // encoding. Without commit, QSaveFile leaves a file already at the path as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace render
