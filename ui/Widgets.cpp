// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Widgets.h"

#include <QDockWidget>
#include <QEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace ui {

QLabel* buddyLabel(const QString& text, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

int widthForText(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text().isEmpty() ? 0 : label->minimumSizeHint().width();
    // Must come before the QAbstractButton test, which a push button would also pass, giving its
    // sizeHint() with the style's minimum width.
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty())
            return 0;
        // The caption is drawn inside the button's frame; two pixels keep it off the frame.
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // TextShowMnemonic keeps the "&" of an access key out of the measurement. A caption 40
        // wide in a frame of 2 needs 40 + 4 + 2 = 46.
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 2 * frame + 2;
    }
    if (const auto* box = qobject_cast<const QAbstractButton*>(control))
        return box->text().isEmpty() ? 0 : box->sizeHint().width();
    return 0;
}

// Right and bottom are corrected before left and top, so a frame too large for the area ends up
// with its top left corner visible. With an area from 0 to 999, a frame 1200 wide at 500 first
// moves to -200, then to 0.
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

namespace {

void moveFrameOnScreen(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect kept = keptOnScreen(frame, window->screen());
    if (kept != frame)
        window->move(kept.topLeft());  // move() places the frame
}

class OnScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because keepOnScreenWhenShown() installs this filter on a QWidget only.
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            moveFrameOnScreen(window);
            // The window system may report the frame only after the window is mapped.
            QPointer<QWidget> guard(window);
            // A zero timer fires once control returns to the event loop. By then the window may
            // have been hidden or destroyed, hence the guard and the visibility test.
            QTimer::singleShot(0, window, [guard] {
                if (guard && guard->isVisible())
                    moveFrameOnScreen(guard);
            });
        }
        // The event is only observed; returning true would keep it from the window.
        return false;
    }
};

} // namespace

void keepOnScreenWhenShown(QWidget* window)
{
    // The window owns the filter as its child, so both go together. Each call adds another filter,
    // so one call per window is enough.
    window->installEventFilter(new OnScreenKeeper(window));
}

void widenOnScreen(QWidget* window, int wanted)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    // Measured on the frame (title bar and borders included), so that the whole window stays
    // on the screen.
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    // The frame's thickness on each side: an outer left of 100 and an inner left of 108 give 8.
    const QMargins borders(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    QRect frame = outer;
    const QScreen* screen = window->screen();
    const int widest = screen ? screen->availableGeometry().width() : frame.width() + wanted;
    // The inner qMax keeps a window already wider than its screen from shrinking. With 300 wanted
    // on a screen of 1000, a frame of 800 becomes 1000 and one of 1200 stays 1200.
    frame.setWidth(qMin(frame.width() + wanted, qMax(widest, frame.width())));
    // setGeometry() takes the area without the frame, so the borders come off after the frame has
    // been placed.
    window->setGeometry(keptOnScreen(frame, screen).marginsRemoved(borders));
}

void makeRoomForDock(QMainWindow* window, QDockWidget* dock)
{
    const int wanted = dock->sizeHint().width();
    // Comes before the central widget is measured, so that spare counts the width gained here.
    widenOnScreen(window, wanted);
    const QWidget* central = window->centralWidget();
    const int spare = central ? central->width() - central->minimumSizeHint().width() : wanted;
    // The dock's minimum wins over what the central widget can spare. With 250 wanted and a
    // minimum of 120, a spare of 180 gives 180, while 60 gives 120.
    const int room = qMax(dock->minimumSizeHint().width(), qMin(wanted, spare));
    window->resizeDocks({dock}, {room}, Qt::Horizontal);
}

} // namespace ui
