#pragma once
#include <QString>

namespace ui {

// The folder of the running program file, with a trailing separator. Tests may point it
// at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty restores the real one

// A path inside the program folder, e.g. programPath("Fonts/dummy_font.txt").
QString programPath(const QString& relative);

// The file name of the other program: "Vistrel" / "Convoria" (with ".exe" on Windows).
QString executableName(const QString& baseName);

} // namespace ui
