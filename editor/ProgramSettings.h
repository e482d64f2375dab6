// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convoria's own settings, kept per user (QSettings). Each is read where it is used, so a
// change in the Options window holds from the next command on.

#include <QByteArray>

namespace convoria::settings {

// Whether goto and delete nodes keep naming their dialogs when dialogs are renumbered.
// Off unless the author switched it on.
bool keepReferences();
void setKeepReferences(bool on);

// Where the main window's panels were last (QMainWindow::saveState); empty at first.
QByteArray mainWindowPanels();
void setMainWindowPanels(const QByteArray& state);

// Whether the conversation map was open when the author last closed or opened it.
bool mapShown();
void setMapShown(bool shown);

} // namespace convoria::settings
