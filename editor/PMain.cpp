#include "editor/PMain.h"

namespace convoria {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Convoria"));
}

} // namespace convoria
