// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PAbout.h"
#include "editor/PFont.h"
#include "editor/PMain.h"
#include "editor/POptions.h"
#include "editor/PPlace.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application title (error boxes take it as caption). No display name is set: the
    // desktop would add it to every caption ("Convoria [file] - Convoria").
    QApplication::setApplicationName(QStringLiteral("Convoria"));
    // Installed, the desktop matches the windows to the program's desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KIT_DESKTOP_ID)));

    // The first argument is a conversation to open; the document keeps its full path.
    const QStringList args = QApplication::arguments();
    QString file;
    if (args.size() > 1 && !args.at(1).isEmpty())
        file = QDir::toNativeSeparators(QFileInfo(args.at(1)).absoluteFilePath());

    // The windows are created hidden, the main window first; closing it ends the program.
    convoria::TForm1 form1(nullptr, file);
    convoria::TForm2 form2(form1.document(), &form1);
    form1.setPlacementDialog(&form2);
    convoria::TForm5 form5(&form1);
    form1.fontWindow = &form5;
    convoria::TAboutBox aboutBox(&form1);
    form1.aboutWindow = &aboutBox;
    convoria::TForm8 form8(&form1);
    form1.optionsWindow = &form8;

    form1.show();
    ui::tellOfCutOffSaves(&form1);
    return QApplication::exec();
}
