// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MapDock.h"

#include "core/ConversationCheck.h"
#include "core/ConversationPlayer.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/PlayWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace convoria {

namespace {

// Shows a conversation as a scrollable, zoomable flowchart tied to the tree's selection and to a
// running play. A change in the tree only marks the layout stale and asks for a repaint; the next
// call of map() lays it out again. Clicks and arrow keys end in chooseBox, which changes just the
// shared selection model; its signals come back through selectionMoved, which scrolls and
// repaints. The scroll bars count zoomed pixels while boxes keep unzoomed map units, so
// conversions need both zoom_ and the scroll values, and the scroll ranges must be renewed
// whenever layout, zoom or viewport size changes.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 4.0;

} // namespace

MapView::MapView(ConversationDocument& document, QItemSelectionModel* selection, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), selection_(selection)
{
    setObjectName(QStringLiteral("MapView"));
    setAccessibleName(QStringLiteral("Conversation map"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);

    // Every kind of model change ends in the same cheap slot, so a burst of signals costs one
    // layout, at the next call of map().
    const DialogTreeModel* model = document_.model();
    const auto changed = [this] { treeChanged(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    // route_ holds plain pointers to dialogs of the conversation that was replaced, so it is
    // emptied before marks() looks them up in the new map.
    connect(&document_, &ConversationDocument::replaced, this, [this] {
        route_.clear();
        treeChanged();
    });
    // Both signals are needed: selectedBox depends on the current index and on whether that index
    // is selected, and either can change without the other.
    if (selection_) {
        connect(selection_, &QItemSelectionModel::currentChanged, this, &MapView::selectionMoved);
        connect(selection_, &QItemSelectionModel::selectionChanged, this, &MapView::selectionMoved);
    }

}

// The reference stays the same object, but a later layout refills it, so box numbers must not be
// kept across a change of the tree.
const core::ConversationMap& MapView::map() const
{
    if (dirty_)
        rebuild();
    return map_;
}

void buildMap(core::ConversationMap& map, const ConversationDocument& document)
{
    core::CheckOptions options;
    options.checkFiles = false;
    options.deletedTargets = &document.model()->deletedTargets();
    const std::vector<core::Problem> problems = core::checkConversation(document.tree(), options);
    map.build(document.tree(), &problems);
}

void MapView::rebuild() const
{
    buildMap(map_, document_);
    // Cleared before the scroll bars change: a bar that appears or vanishes can resize the
    // viewport, and resizeEvent calls map(), which would otherwise start another layout.
    dirty_ = false;
    const_cast<MapView*>(this)->updateScrollBars();
}

void MapView::treeChanged()
{
    dirty_ = true;
    viewport()->update();
}

// A current index that is not selected, as after a deselecting click, counts as no selection and
// gives -1.
int MapView::selectedBox() const
{
    if (!selection_)
        return -1;
    const QModelIndex current = selection_->currentIndex();
    if (!current.isValid() || !selection_->isSelected(current))
        return -1;
    return map().boxOf(document_.model()->node(current));
}

QString MapView::selectedDescription() const
{
    const int box = selectedBox();
    return box < 0 ? QString() : render::describeMapBox(map().boxes()[static_cast<std::size_t>(box)], map().problemOf(box));
}

void MapView::announce()
{
    const QString said = selectedDescription();
    setAccessibleName(said.isEmpty() ? QStringLiteral("Conversation map") : said);
}

// One choice can run this twice, through both signals; the second run normally scrolls nothing,
// because showBox leaves a box alone that is already in view.
void MapView::selectionMoved()
{
    const int box = selectedBox();
    if (box >= 0)
        showBox(box);
    announce();
    viewport()->update();
}

void MapView::chooseBox(int box)
{
    const core::ConversationMap& m = map();
    if (!selection_ || box < 0 || static_cast<std::size_t>(box) >= m.boxes().size())
        return;
    // A box can stand for no dialog; there is then nothing to choose in the tree and the selection
    // stays as it was.
    const core::DialogNode* dialog = m.boxes()[static_cast<std::size_t>(box)].dialog;
    if (!dialog)
        return;
    // The index is made current and selected in one call, since selectedBox requires both.
    selection_->setCurrentIndex(document_.model()->indexOf(dialog),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The box number is not checked here, so the caller must pass a valid one. A box at x 100, with
// zoom 0.5 and the bar at 20, lands at 100 * 0.5 - 20 = 30.
QRect MapView::boxOnScreen(int box) const
{
    const core::MapRect& r = map().boxes()[static_cast<std::size_t>(box)].rect;
    return QRectF(r.x * zoom_ - horizontalScrollBar()->value(), r.y * zoom_ - verticalScrollBar()->value(),
                  r.w * zoom_, r.h * zoom_)
        .toAlignedRect();
}

void MapView::showBox(int box)
{
    if (box < 0 || static_cast<std::size_t>(box) >= map().boxes().size())
        return;
    const QRect r = boxOnScreen(box);
    // A box closer than 20 pixels to an edge counts as out of sight. Each axis is handled alone
    // and centred only when needed: in a viewport 400 wide the centre is 199, so a box spanning
    // 500 to 599, centre 549, moves the bar by 350.
    const QRect view = viewport()->rect().adjusted(20, 20, -20, -20);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (r.left() < view.left() || r.right() > view.right())
        h->setValue(h->value() + r.center().x() - view.center().x());
    if (r.top() < view.top() || r.bottom() > view.bottom())
        v->setValue(v->value() + r.center().y() - view.center().y());
}

// Reads map_ directly because rebuild calls this; other callers run map() first so the size is
// current. A map 1000 wide at zoom 0.5 in a viewport 300 wide gives a range of 0 to 200.
void MapView::updateScrollBars()
{
    const QSize area = viewport()->size();
    const int w = static_cast<int>(std::ceil(map_.width() * zoom_));
    const int h = static_cast<int>(std::ceil(map_.height() * zoom_));
    horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

// The inverse of the conversion in boxOnScreen: adds the scroll offset first, then divides by the
// zoom.
QPointF MapView::toMap(QPointF p) const
{
    return QPointF((p.x() + horizontalScrollBar()->value()) / zoom_, (p.y() + verticalScrollBar()->value()) / zoom_);
}

void MapView::setZoom(double zoom, QPointF anchor)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // A negative x, as in the default argument, stands for the middle of the viewport.
    if (anchor.x() < 0)
        anchor = QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0);
    // The map point under the anchor is taken with the old zoom and scroll values, so this must
    // come before zoom_ changes. With anchor 100, bar 50 and zoom 1 the point is 150; at zoom 2
    // the bar goes to 150 * 2 - 100 = 200 and the point stays put.
    const QPointF fixed = toMap(anchor);
    zoom_ = zoom;
    map();
    // The ranges must grow before the values are set, or the bars would cut the new values off at
    // their old maximum.
    updateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(fixed.x() * zoom_ - anchor.x()));
    verticalScrollBar()->setValue(static_cast<int>(fixed.y() * zoom_ - anchor.y()));
    viewport()->update();
}

void MapView::fitToWindow()
{
    const core::ConversationMap& m = map();
    const QSize area = viewport()->size();
    // The smaller ratio wins so that both sides fit: 400 x 300 for a map of 1000 x 500 gives 0.4,
    // not 0.6. The lower bound of 1 avoids dividing by zero for an empty map, and the clamp can
    // leave a huge map larger than the window.
    const double fit = std::min(area.width() / double(std::max(1, m.width())), area.height() / double(std::max(1, m.height())));
    zoom_ = std::clamp(fit, kMinZoom, kMaxZoom);
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Worked out afresh on each call, because the route is kept as dialogs and their box numbers
// change with every layout. A null entry in route_ means the end of the conversation. The returned
// object is overwritten by the next call.
const render::MapMarks& MapView::marks() const
{
    const core::ConversationMap& m = map();
    marks_.selected = selectedBox();
    marks_.route.clear();
    marks_.playing = -1;
    for (const core::DialogNode* d : route_)
        marks_.route.push_back(d ? m.boxOfDialog(d) : m.endBox());
    // Dialogs without a box in the present layout are dropped from the route.
    marks_.route.erase(std::remove(marks_.route.begin(), marks_.route.end(), -1), marks_.route.end());
    if (player_ && !route_.empty())
        marks_.playing = route_.back() ? m.boxOfDialog(route_.back()) : m.endBox();
    return marks_;
}

void MapView::followPlay(const core::ConversationPlayer* player)
{
    player_ = player;
    if (!player) {
        route_.clear();
        viewport()->update();
        return;
    }
    const core::PlayScreen& s = player->screen();
    const std::size_t steps = player->moves().size();
    // Keeps at most one earlier screen per move made, then the present one is appended. After 3
    // moves the route has 4 entries; showing the same screen again cuts it to 3 and appends 1, so
    // nothing doubles, and falling back to 1 move leaves 2 entries.
    route_.resize(std::min(route_.size(), steps));
    if (s.kind == core::PlayScreen::Kind::End)
        route_.push_back(nullptr);
    else if (s.dialog)
        route_.push_back(s.dialog);
    const render::MapMarks& m = marks();
    if (m.playing >= 0)
        showBox(m.playing);
    viewport()->update();
}

void MapView::paintEvent(QPaintEvent*)
{
    // Fetched before any scroll value is read, since a pending layout can change the ranges and
    // with them the values.
    const core::ConversationMap& m = map();
    QPainter p(viewport());
    if (!m.unavailable().empty()) {
        p.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromStdString(m.unavailable()));
        return;
    }
    // Shift first, then scale: map points are scaled and afterwards moved by the scroll values,
    // which are in zoomed pixels. The visible area handed to the renderer is in map units instead.
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    p.scale(zoom_, zoom_);
    const QRectF visible(horizontalScrollBar()->value() / zoom_, verticalScrollBar()->value() / zoom_,
                         viewport()->width() / zoom_, viewport()->height() / zoom_);
    render::paintMap(p, m, visible, zoom_, marks());
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Brings a stale layout up to date; when it is current, map() leaves the bars alone, so they
    // are renewed explicitly for the new viewport size.
    map();
    updateScrollBars();
}

void MapView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (shownOnce_)
        return;
    // At first the whole map where texts stay legible, else as much of its width as fits.
    shownOnce_ = true;
    // Only the first showing picks a zoom; later ones keep what was set. A map of 200 x 100 in a
    // viewport of 400 x 400 would fit at 2.0, which is over 1.0, so the width rule applies and its
    // clamp gives 1.0. The anchor at (0, 0) keeps the top left corner in place.
    fitToWindow();
    if (zoom_ < render::kMapNumbersOnly || zoom_ > 1.0)
        setZoom(std::clamp(viewport()->width() / double(std::max(1, map().width())), render::kMapNumbersOnly, 1.0),
                QPointF(0, 0));
}

void MapView::scrollContentsBy(int, int) { viewport()->update(); }

void MapView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // An ordinary wheel notch is 120 units, so two notches zoom by 1.2 * 1.2 = 1.44, and finer
        // devices give fractions of a step.
        const double steps = event->angleDelta().y() / 120.0;
        setZoom(zoom_ * std::pow(1.2, steps), event->position());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = toMap(event->position());
    const int box = event->button() == Qt::LeftButton ? map().boxAt(static_cast<int>(at.x()), static_cast<int>(at.y())) : -1;
    if (box >= 0) {
        // A click breaks the trail of the arrow keys, so moving sideways falls back to the first
        // arrow into the box.
        cameFrom_ = -1;
        chooseBox(box);
    } else {
        dragging_ = true;
        dragFrom_ = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const QPoint now = event->position().toPoint();
    const QPoint d = now - dragFrom_;
    // Each move is measured from the previous one, and subtracting it makes the map follow the
    // pointer.
    dragFrom_ = now;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
}

void MapView::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
    viewport()->unsetCursor();
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF at = toMap(event->position());
    const int box = map().boxAt(static_cast<int>(at.x()), static_cast<int>(at.y()));
    if (box >= 0 && map().boxes()[static_cast<std::size_t>(box)].dialog)
        emit dialogActivated(map().boxes()[static_cast<std::size_t>(box)].dialog);
}

int MapView::neighbour(int key) const
{
    const core::ConversationMap& m = map();
    const int from = selectedBox();
    // Without a selection any arrow key starts at box 0, provided the map has more than one box.
    if (from < 0)
        return m.boxes().size() > 1 ? 0 : -1;
    const auto targets = [&](int box) {
        std::vector<int> out;
        for (int a : m.arrowsFrom(box))
            if (m.arrows()[static_cast<std::size_t>(a)].to >= 0)
                out.push_back(m.arrows()[static_cast<std::size_t>(a)].to);
        return out;
    };
    switch (key) {
    case Qt::Key_Down: {
        const std::vector<int> t = targets(from);
        return t.empty() ? -1 : t.front();
    }
    case Qt::Key_Up: {
        // Next and Choice arrows are preferred on the way up; other kinds count only when neither
        // leads here.
        for (int a : m.arrowsTo(from)) {
            const core::MapArrow& arrow = m.arrows()[static_cast<std::size_t>(a)];
            if (arrow.kind == core::MapArrow::Kind::Next || arrow.kind == core::MapArrow::Kind::Choice)
                return arrow.from;
        }
        const std::vector<int> in = m.arrowsTo(from);
        return in.empty() ? -1 : m.arrows()[static_cast<std::size_t>(in.front())].from;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Sideways: the other targets of the box the selection came from.
        int parent = cameFrom_;
        if (parent < 0) {
            const std::vector<int> in = m.arrowsTo(from);
            if (in.empty())
                return -1;
            parent = m.arrows()[static_cast<std::size_t>(in.front())].from;
        }
        const std::vector<int> t = targets(parent);
        const auto at = std::find(t.begin(), t.end(), from);
        if (at == t.end())
            return -1;
        // No wrapping round: with targets 4, 7, 9 and box 7 selected, Right gives 9 and Left gives
        // 4, while Right from 9 gives -1.
        const std::ptrdiff_t i = at - t.begin() + (key == Qt::Key_Right ? 1 : -1);
        return i < 0 || i >= static_cast<std::ptrdiff_t>(t.size()) ? -1 : t[static_cast<std::size_t>(i)];
    }
    default:
        return -1;
    }
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier) {
        // Equal is accepted too, because many keyboards have plus on the shifted equals key.
        if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
            zoomIn();
            return;
        }
        if (key == Qt::Key_Minus) {
            zoomOut();
            return;
        }
        if (key == Qt::Key_0) {
            fitToWindow();
            return;
        }
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_Right) {
        // Read before chooseBox moves the selection. Down remembers this box as the parent, Up
        // forgets it, and Left and Right leave it alone so that repeated presses stay among the
        // same targets.
        const int from = selectedBox();
        const int to = neighbour(key);
        if (to >= 0) {
            if (key == Qt::Key_Down)
                cameFrom_ = from;
            else if (key == Qt::Key_Up)
                cameFrom_ = -1;
            chooseBox(to);
        }
        // Accepted even when there is nowhere to go, so the base class does not scroll the map
        // instead.
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selectedBox() >= 0) {
        if (const core::DialogNode* d = map().boxes()[static_cast<std::size_t>(selectedBox())].dialog)
            emit dialogActivated(d);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool MapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The text is set before the event is passed on, so the tip matches the box under the
        // pointer; empty text off the boxes keeps an earlier box's tip from showing.
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = toMap(help->pos());
        const int box = map().boxAt(static_cast<int>(at.x()), static_cast<int>(at.y()));
        if (box >= 0)
            setToolTip(render::describeMapBox(map().boxes()[static_cast<std::size_t>(box)], map().problemOf(box)));
        else
            setToolTip(QString());
    }
    return QAbstractScrollArea::viewportEvent(event);
}

MapDock::MapDock(ConversationDocument& document, QItemSelectionModel* selection, QWidget* parent)
    : QDockWidget(QStringLiteral("Conversation map"), parent), view_(new MapView(document, selection, this))
{
    setObjectName(QStringLiteral("MapDock"));
    setWidget(view_);
}

// Only a close event emits the signal; a plain hide() does not.
void MapDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    emit closedByAuthor();
}

QSize MapDock::sizeHint() const { return QSize(320, 400); }

void MapDock::followPlay(PlayWindow* play)
{
    if (!play)
        return;
    // Bound to view_, so the connection ends with the view or the play window. A window that is
    // not visible counts as no play and clears the route.
    connect(play, &PlayWindow::screenShown, view_, [this, play] {
        view_->followPlay(play->isVisible() ? play->player() : nullptr);
    });
    // Takes over the screen already showing, without waiting for the next signal.
    view_->followPlay(play->isVisible() ? play->player() : nullptr);
}

} // namespace convoria
