#pragma once
#include <QMainWindow>

namespace convoria {

// The main window of Convoria.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

} // namespace convoria
