// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convoria's own settings, kept per user (QSettings). Each is read where it is used, so a
// change in the Options window holds from the next command on.

#include <QByteArray>
#include <QString>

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
// The language whose dictionary checks the spelling ("en_US"); empty: none. chosen tells
// whether the author chose one (or none) at all.
QString spellingLanguage(bool* chosen = nullptr);
void setSpellingLanguage(const QString& language);

} // namespace convoria::settings
