// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PMain.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    // Installed, the desktop matches the windows to the program's desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KIT_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KIT_DESKTOP_ID)));
    // The designer first; it creates the preview window, hidden.
    vistrel::TForm1 window;
    window.show();
    ui::tellOfCutOffSaves(&window);
    window.startUp(QApplication::arguments().mid(1));
    return QApplication::exec();
}
