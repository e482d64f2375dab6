#include "editor/PMain.h"
#include "editor/PPlace.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Convoria"));
    QApplication::setApplicationDisplayName(QStringLiteral("Convoria"));
    const QStringList args = QApplication::arguments();
    // The windows are created hidden, the main window first.
    convoria::TForm1 form1(nullptr, args.size() > 1 ? args.at(1) : QString());
    convoria::TForm2 form2(&form1);
    form1.setPlacementDialog(&form2);
    form1.show();
    return QApplication::exec();
}
