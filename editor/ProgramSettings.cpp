// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ProgramSettings.h"

#include <QSettings>

namespace convoria::settings {

namespace {

// Reads and writes the per-user settings, each under a fixed key of the form group/name. Every
// call opens the store anew through store(), so no value is cached here and a read gives the
// default until something has been written. A renamed key no longer finds the value stored under
// the former name.
const char* const kKeepReferences = "Editing/KeepReferencesOnDialogs";
const char* const kMainWindowPanels = "Window/MainWindowPanels";
const char* const kMapShown = "Window/MapShown";
const char* const kSpellingLanguage = "Spelling/Language";

// The system's own place (the registry on Windows) unless a test has chosen files.
QSettings store()
{
    // Asking for the default format, not a fixed one, lets QSettings::setDefaultFormat and setPath
    // redirect the store.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Convoria"),
                     QStringLiteral("Convoria"));
}

} // namespace

bool keepReferences() { return store().value(QLatin1String(kKeepReferences), false).toBool(); }

void setKeepReferences(bool on) { store().setValue(QLatin1String(kKeepReferences), on); }

QByteArray mainWindowPanels() { return store().value(QLatin1String(kMainWindowPanels)).toByteArray(); }

void setMainWindowPanels(const QByteArray& state) { store().setValue(QLatin1String(kMainWindowPanels), state); }

bool mapShown() { return store().value(QLatin1String(kMapShown), false).toBool(); }

void setMapShown(bool shown) { store().setValue(QLatin1String(kMapShown), shown); }
QString spellingLanguage(bool* chosen)
{
    const QSettings settings = store();
    // Choosing no language stores an empty text, which reads the same as a missing key; only
    // contains() tells the two apart.
    if (chosen)
        *chosen = settings.contains(QLatin1String(kSpellingLanguage));
    return settings.value(QLatin1String(kSpellingLanguage)).toString();
}

void setSpellingLanguage(const QString& language) { store().setValue(QLatin1String(kSpellingLanguage), language); }

} // namespace convoria::settings
