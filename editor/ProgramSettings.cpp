#include "editor/ProgramSettings.h"

#include <QSettings>

namespace convoria::settings {

namespace {

const char* const kKeepReferences = "Editing/KeepReferencesOnDialogs";

QSettings store() { return QSettings(QSettings::UserScope, QStringLiteral("Convoria"), QStringLiteral("Convoria")); }

} // namespace

bool keepReferences() { return store().value(QLatin1String(kKeepReferences), false).toBool(); }

void setKeepReferences(bool on) { store().setValue(QLatin1String(kKeepReferences), on); }

} // namespace convoria::settings
