#include "panel/PMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    vistrel::TForm1 window;
    window.show();
    return QApplication::exec();
}
