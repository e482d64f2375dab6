// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the conversation map: opening it beside the tree and exporting it.
// The map itself is editor/MapDock.
#include "editor/PMain.h"

#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/MapDock.h"
#include "editor/PlayWindow.h"
#include "editor/ProgramSettings.h"
#include "render/MapPicture.h"
#include "render/MapSvg.h"
#include "ui/Prompts.h"
#include "ui/Widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>

namespace convoria {

namespace {

// The narrowest map worth docking; with less room beside the tree it opens as a window.
constexpr int kNarrowestDockedMap = 260;

} // namespace

void TForm1::ConversationMap1Click()
{
    if (!mapDock_) {
        mapDock_ = new MapDock(*document_, TreeView1->selectionModel(), this);
        connect(mapDock_->view(), &MapView::dialogActivated, this, [this](const core::DialogNode* dialog) {
            showProblemNode(document_->tree().treeIndexOf(dialog));
        });
        const auto remember = [this] { settings::setMainWindowPanels(saveState()); };
        connect(mapDock_, &QDockWidget::dockLocationChanged, this, remember);
        connect(mapDock_, &QDockWidget::topLevelChanged, this, remember);
        connect(mapDock_->toggleViewAction(), &QAction::toggled, this, [](bool on) { settings::setMapShown(on); });
        connect(mapDock_, &MapDock::closedByAuthor, this, [] { settings::setMapShown(false); });
        // Where the author put the map last holds; the first time it goes beside the tree,
        // taking room the window can grow by or the tree can spare, else a window of its own.
        const bool placed = panelsRestored_ && restoreDockWidget(mapDock_);
        if (!placed) {
            addDockWidget(Qt::LeftDockWidgetArea, mapDock_);
            const int wanted = mapDock_->sizeHint().width();
            if (isVisible())
                ui::widenOnScreen(this, wanted);
            const int spare = centralWidget()->width() - centralWidget()->minimumSizeHint().width();
            if (isVisible() && spare < kNarrowestDockedMap) {
                mapDock_->setFloating(true);
                const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
                const QSize size(qMin(480, room.width() / 2), qMin(room.height() - 80, 640));
                mapDock_->setGeometry(QRect(room.right() - size.width() - 8, room.top() + 40, size.width(), size.height()));
            } else {
                resizeDocks({mapDock_}, {qMax(kNarrowestDockedMap, qMin(wanted, spare))}, Qt::Horizontal);
            }
        }
        if (playWindow_)
            mapDock_->followPlay(playWindow_);
    }
    mapDock_->show();
    mapDock_->raise();
    settings::setMapShown(true);
    mapDock_->view()->setFocus();
}

void TForm1::ExportMap1Click()
{
    const bool svg = render::mapSvgAvailable();
    const QString filter = svg ? QStringLiteral("SVG picture (*.svg);;PNG picture (*.png)")
                               : QStringLiteral("PNG picture (*.png)");
    QString start = document_->saveDialogStart();
    if (!start.isEmpty() && QFileInfo(start).suffix().compare(QStringLiteral("dlg"), Qt::CaseInsensitive) == 0)
        start = QFileInfo(start).path() + QLatin1Char('/') + QFileInfo(start).completeBaseName() + (svg ? QStringLiteral(".svg") : QStringLiteral(".png"));
    QString path = ui::prompts().saveFileName(this, QStringLiteral("Export map"), start, filter);
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool png = suffix == QLatin1String("png") || !svg;
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
        path += png ? QStringLiteral(".png") : QStringLiteral(".svg");
    core::ConversationMap map;
    buildMap(map, *document_);
    if (!map.unavailable().empty()) {
        ui::prompts().error(this, QString::fromStdString(map.unavailable()));
        return;
    }
    QString error;
    const bool written = png ? render::writeMapPng(map, path, &error) : render::writeMapSvg(map, path, &error);
    if (!written)
        ui::prompts().error(this, QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), error));
}

} // namespace convoria
