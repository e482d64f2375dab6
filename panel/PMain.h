#pragma once
#include <QMainWindow>

namespace vistrel {

// The panel designer window of Vistrel.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

} // namespace vistrel
