#include "ui/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ui {
namespace {
QString g_override;
}

QString programFolder()
{
    QString dir = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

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

} // namespace ui
