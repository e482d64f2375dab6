// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramFolder.h"

#include "core/KitFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ui {
namespace {
// Empty means no override. While it is set, it stands in for both the program folder and the
// executable folder, and documentationPath no longer looks at the installed documents.
QString g_override;

QString withSeparator(QString dir)
{
    // Converted first, so that the check below compares native separators: on Windows "C:/kit/"
    // becomes "C:\kit\" and gets no second one.
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

// The folder the kit uses, chosen (and completed) once per run.
const QString& chosenFolder()
{
    // Runs at the first call made without an override, so the application object must exist by
    // then; a folder set beforehand keeps prepareKitFolder from running at all.
    static const QString folder = QString::fromStdString(core::prepareKitFolder(
        QCoreApplication::applicationDirPath().toStdString(), core::userDataFolderFromEnvironment()));
    return folder;
}

QString executableFolder()
{
    return withSeparator(g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override);
}
} // namespace

QString programFolder() { return withSeparator(g_override.isEmpty() ? chosenFolder() : g_override); }

void setProgramFolder(const QString& folder) { g_override = folder; }

QString programPath(const QString& relative)
{
    return programFolder() + QDir::toNativeSeparators(relative);
}

QString executableName(const QString& baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QString siblingProgramPath(const QString& baseName) { return executableFolder() + executableName(baseName); }

QString documentationPath(const QString& fileName)
{
    const QString beside = executableFolder() + fileName;
    // With an override the path is returned whether or not the file exists.
    if (!g_override.isEmpty() || QFileInfo(beside).isFile())
        return beside;
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                              + QString::fromStdString(core::installedShareRelative())
                                              + QStringLiteral("/doc/convoria/") + fileName);
    // When neither place has the file, the path beside the program is returned, so callers may get
    // a name that does not exist.
    return QFileInfo(installed).isFile() ? QDir::toNativeSeparators(installed) : beside;
}

} // namespace ui
