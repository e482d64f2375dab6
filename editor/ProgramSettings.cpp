#include "editor/ProgramSettings.h"

#include <QSettings>

namespace convoria::settings {

namespace {

const char* const kKeepReferences = "Editing/KeepReferencesOnDialogs";

// The system's own place (the registry on Windows) unless a test has chosen files.
QSettings store()
{
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Convoria"),
                     QStringLiteral("Convoria"));
}

} // namespace

bool keepReferences() { return store().value(QLatin1String(kKeepReferences), false).toBool(); }

void setKeepReferences(bool on) { store().setValue(QLatin1String(kKeepReferences), on); }

} // namespace convoria::settings
