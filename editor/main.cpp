#include "editor/PMain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Convoria"));
    convoria::TForm1 window;
    window.show();
    return QApplication::exec();
}
