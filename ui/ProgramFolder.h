// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace ui {

// The folder where the program keeps and finds its files, with a trailing separator: the
// folder of the running program file, or, for an installed kit or one whose folder cannot be
// written, the user's data folder, completed from the read-only data at the first call (see
// core/KitFolder.h). Tests may point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty restores the real one

// A path inside the program folder, e.g. programPath("Fonts/dummy_font.txt").
QString programPath(const QString& relative);

// The file name of the other program: "Vistrel" / "Convoria" (with ".exe" on Windows).
QString executableName(const QString& baseName);

// The full path of the other program, which lies beside the running one (in the folder set by
// setProgramFolder while a test has set one).
QString siblingProgramPath(const QString& baseName);

// A file of the kit's documentation ("README.md"): beside the program when it is there (a kit
// run from its own folder), else in the installed documentation folder.
QString documentationPath(const QString& fileName);

} // namespace ui
