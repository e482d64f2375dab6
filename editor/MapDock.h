// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation map ("Conversation map", F6): the conversation drawn as a flowchart beside
// the tree (core/ConversationMap.h lays it out, render/MapPicture.h draws it). It shares the
// tree's selection through the document's model and the tree's selection model: choosing a box
// chooses its dialog in the tree, and choosing any node in the tree selects its dialog's box.
// It follows every change of the tree at once, and marks what a play shows. It never changes
// the tree.
#include "core/ConversationMap.h"
#include "render/MapPicture.h"

#include <QAbstractScrollArea>
#include <QDockWidget>
#include <QPointer>

class QItemSelectionModel;

namespace core {
class ConversationPlayer;
}

namespace convoria {

class ConversationDocument;
class PlayWindow;

// Lays the document's conversation out, with the findings of the conversation check (those of
// its files left out) on their boxes.
void buildMap(core::ConversationMap& map, const ConversationDocument& document);

class MapView : public QAbstractScrollArea {
    Q_OBJECT
public:
    MapView(ConversationDocument& document, QItemSelectionModel* selection, QWidget* parent = nullptr);

    // The map as it stands now (laid out again first when the tree changed).
    const core::ConversationMap& map() const;
    // The selected box, or -1.
    int selectedBox() const;
    // What a screen reader says of the selected box (empty without one).
    QString selectedDescription() const;
    double zoom() const { return zoom_; }
    void setZoom(double zoom, QPointF anchor = QPointF(-1, -1));
    void zoomIn() { setZoom(zoom_ * 1.25); }
    void zoomOut() { setZoom(zoom_ / 1.25); }
    void fitToWindow();
    // Selects a box's dialog in the tree (as a click does).
    void chooseBox(int box);
    // Scrolls so that the box is in sight.
    void showBox(int box);
    // The box's place on the viewport.
    QRect boxOnScreen(int box) const;
    // Follows a play (null: no play marked).
    void followPlay(const core::ConversationPlayer* player);
    const render::MapMarks& marks() const;

signals:
    // A box was double-clicked: bring the tree to its dialog.
    void dialogActivated(const core::DialogNode* dialog);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void treeChanged();
    void selectionMoved();
    void rebuild() const;
    void updateScrollBars();
    QPointF toMap(QPointF onScreen) const;
    void announce();
    // The box reached from the selected one by an arrow key.
    int neighbour(int key) const;

    ConversationDocument& document_;
    QPointer<QItemSelectionModel> selection_;
    mutable core::ConversationMap map_;
    mutable bool dirty_ = true;
    mutable render::MapMarks marks_;
    const core::ConversationPlayer* player_ = nullptr;
    std::vector<const core::DialogNode*> route_;
    double zoom_ = 1.0;
    QPoint dragFrom_;
    bool dragging_ = false;
    int cameFrom_ = -1;  // the box the arrow keys came from, for moving sideways
    bool shownOnce_ = false;
};

class MapDock : public QDockWidget {
    Q_OBJECT
public:
    MapDock(ConversationDocument& document, QItemSelectionModel* selection, QWidget* parent = nullptr);
    MapView* view() const { return view_; }
    QSize sizeHint() const override;
    // Follows a play window's screens (the dialog shown and the route so far).
    void followPlay(PlayWindow* play);

signals:
    // The author closed the map.
    void closedByAuthor();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MapView* view_;
};

} // namespace convoria
