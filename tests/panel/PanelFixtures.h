// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the panel designer tests: a designer on a temporary program folder
// and pictures written as BMP files.
#include "panel/PMain.h"
#include "panel/PPreview.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"
#include "tests/render/Pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace fixtures {

using testpictures::framed;
using testpictures::solid;
using testpictures::writeBmp;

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
    // With the system's separators, as the designer's file dialogs give paths.
    QString path(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    QString recent() const { return QString::fromUtf8(readFile(dir.filePath(QStringLiteral("recent.dat")))); }
};

} // namespace fixtures

namespace fixtures {

const QRgb kPanel = qRgb(200, 200, 200);
const QRgb kNextUp = qRgb(250, 0, 0), kNextOver = qRgb(0, 250, 0), kNextDown = qRgb(0, 0, 250);
const QRgb kChoiceUp = qRgb(250, 250, 0), kChoiceOver = qRgb(0, 250, 250), kChoiceDown = qRgb(250, 0, 250);

// A designer whose every check passes: an 800 by 200 grey panel, 20 by 10 next pictures and
// 32 by 32 choice pictures (each with a black border), a TrueType player font.
struct ReadyDesigner : Designer {
    ReadyDesigner()
    {
        vistrel::TForm1& f = *form;
        f.Edit5->setText(writeBmp(path(QStringLiteral("panel.bmp")), solid(800, 200, kPanel)));
        f.Edit6->setText(writeBmp(path(QStringLiteral("nextup.bmp")), framed(20, 10, kNextUp)));
        f.Edit7->setText(writeBmp(path(QStringLiteral("nextover.bmp")), framed(20, 10, kNextOver)));
        f.Edit8->setText(writeBmp(path(QStringLiteral("nextdown.bmp")), framed(20, 10, kNextDown)));
        f.Edit9->setText(writeBmp(path(QStringLiteral("choiceup.bmp")), framed(32, 32, kChoiceUp)));
        f.Edit10->setText(writeBmp(path(QStringLiteral("choiceover.bmp")), framed(32, 32, kChoiceOver)));
        f.Edit11->setText(writeBmp(path(QStringLiteral("choicedown.bmp")), framed(32, 32, kChoiceDown)));
        f.Edit12->setText(QStringLiteral("DejaVu Sans#12"));
        f.Edit14->setText(QStringLiteral("DejaVu Sans#10"));
        // Keep the samples away from the places the tests look at.
        f.SpinEdit13->setValue(400);
        f.SpinEdit14->setValue(120);
    }
    QImage shown() const { return form->Form2->grab().toImage(); }
};

} // namespace fixtures
