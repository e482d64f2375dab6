#pragma once
// Small helpers shared by the panel designer tests: a designer on a temporary program folder
// and pictures written as BMP files.
#include "panel/PMain.h"
#include "panel/PPreview.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace fixtures {

inline QString writeBmp(const QString& path, const QImage& image)
{
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A solid picture with a one-pixel black border.
inline QImage framed(int w, int h, QRgb colour)
{
    QImage image = solid(w, h, qRgb(0, 0, 0));
    QPainter(&image).fillRect(1, 1, w - 2, h - 2, QColor(colour));
    return image;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A fresh designer whose program folder is a temporary folder.
struct Designer {
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<vistrel::TForm1> form;

    Designer()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Images"));
        ui::setProgramFolder(dir.path());
        form = std::make_unique<vistrel::TForm1>();
    }
    ~Designer()
    {
        form.reset();
        ui::setProgramFolder(QString());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString recent() const { return QString::fromUtf8(readFile(dir.filePath(QStringLiteral("recent.dat")))); }
};

} // namespace fixtures
