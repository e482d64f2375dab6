#include "panel/PMain.h"

namespace vistrel {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vistrel"));
}

} // namespace vistrel
