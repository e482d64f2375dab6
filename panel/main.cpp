#include "panel/PMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    // The designer first; it creates the preview window, hidden.
    vistrel::TForm1 window;
    window.show();
    window.startUp(QApplication::arguments().mid(1));
    return QApplication::exec();
}
