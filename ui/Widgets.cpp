#include "ui/Widgets.h"

#include <QLabel>
#include <QScreen>

namespace ui {

QLabel* buddyLabel(const QString& text, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

QRect keptOnScreen(QRect frame, const QScreen* screen)
{
    if (!screen)
        return frame;
    const QRect area = screen->availableGeometry();
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

} // namespace ui
