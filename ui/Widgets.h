// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small window helpers both programs share.
#include <QRect>
#include <QString>

class QDockWidget;
class QLabel;
class QMainWindow;
class QScreen;
class QWidget;

namespace ui {

// A label that names field for screen readers and moves the focus to it by its access key.
QLabel* buddyLabel(const QString& text, QWidget* field, QWidget* parent);

// The width a label, button, check box or radio button needs to show its text whole at its
// own font (a push button: its caption inside its frame, without the style's minimum
// width); 0 for other widgets.
int widthForText(const QWidget* control);

// frame moved (not resized) so that it lies inside the screen's available area.
QRect keptOnScreen(QRect frame, const QScreen* screen);

// Makes a window (not maximised or full screen) wider by wanted where its screen allows, its
// frame (title bar and borders included) kept inside the screen's available area.
void widenOnScreen(QWidget* window, int wanted);

// Makes room for a dock just put beside window's central widget: the window grows by the dock's
// wanted width where the screen allows, so the central widget keeps its width; where it does
// not, the dock takes no more than the central widget can give (it keeps its minimum width).
void makeRoomForDock(QMainWindow* window, QDockWidget* dock);

// Whenever window is shown, moves it so that its frame (title bar and borders included, as
// soon as the window system reports them) lies inside its screen's available area.
void keepOnScreenWhenShown(QWidget* window);

} // namespace ui
