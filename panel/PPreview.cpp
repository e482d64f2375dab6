// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PPreview.h"

#include "ui/Widgets.h"

#include "panel/PMain.h"
#include "render/BuiltInScene.h"
#include "render/PanelLook.h"
#include "render/PanelRender.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace vistrel {

namespace {

// The widest the note over the scene gets.
constexpr int kNoteWidth = 520;

} // namespace

// ---------------------------------------------------------------- PictureBox

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    resize(0, 0);
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    resize(picture_.size());
    rebuild();
}

void PictureBox::pictureChanged() { rebuild(); }

void PictureBox::setTransparent(bool on)
{
    transparent_ = on;
    rebuild();
}

void PictureBox::setTransparentColour(TransparentColour mode, QRgb fixed)
{
    mode_ = mode;
    fixed_ = fixed;
    rebuild();
}

void PictureBox::rebuild()
{
    if (transparent_ && !picture_.isNull()) {
        const QRgb key = mode_ == TransparentColour::BottomLeftPixel ? picture_.pixel(0, picture_.height() - 1)
                                                                      : fixed_;
        shown_ = render::withoutColour(picture_, key);
    } else {
        shown_ = picture_;
    }
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (shown_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    if (onMouseMove)
        onMouseMove(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown)
        onMouseDown(event);
}

// ---------------------------------------------------------------- TForm2

QImage TForm2::builtInScene() { return render::builtInScene(); }

TForm2::TForm2(TForm1* designer, QWidget* parent) : QWidget(parent), designer_(designer)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing only hides the preview; the designer's window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    FormCreate();

    Image1 = new PictureBox(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Scene"));
    Image1->move(0, 0);
    Image1->setPicture(builtInScene());
    Image1->onMouseMove = [this](QMouseEvent* event) { Image1MouseMove(event); };

    // Said when a panel or button lies beyond what the window can draw.
    PanelNote = new QLabel(this);
    PanelNote->setObjectName(QStringLiteral("PanelNote"));
    PanelNote->setAccessibleName(QStringLiteral("About the panel"));
    PanelNote->setWordWrap(true);
    PanelNote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    PanelNote->setMargin(6);
    PanelNote->setAutoFillBackground(true);
    PanelNote->setStyleSheet(QStringLiteral("color: #b00000; background: #fff4e0"));
    PanelNote->hide();

    resize(808, 634);
    move(ui::keptOnScreen(QRect(QPoint(592, 356), QSize(808, 634)), screen()).topLeft());
    fitToContent();
}

void TForm2::FormCreate()
{
    // Swapping a button picture must not flicker: paint through the window's back buffer,
    // never straight onto the screen.
    setAttribute(Qt::WA_PaintOnScreen, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(true);
}

void TForm2::fitToContent()
{
    // The window holds the scene and every image shown on it, as far as a composed picture
    // may reach; a panel or button placed further is left out, and the note says so.
    render::ComposedExtent extent(Image1->isHidden() ? QSize() : Image1->size());
    for (QObject* child : children()) {
        auto* box = qobject_cast<PictureBox*>(child);
        if (!box || box == Image1 || box->isHidden())
            continue;
        extent.reach(box->pos(), box->size());
    }
    const QString cutOff = extent.cutOff();
    if (PanelNote->text() != cutOff)
        PanelNote->setText(cutOff);
    PanelNote->setVisible(!cutOff.isEmpty());
    const QSize size = extent.size();
    if (!cutOff.isEmpty()) {
        // Over the top of the scene, where the window begins on the screen.
        PanelNote->setGeometry(0, 0, std::min(size.width(), kNoteWidth),
                               PanelNote->heightForWidth(std::min(size.width(), kNoteWidth)));
        PanelNote->raise();
    }
    if (this->size() != size)
        setFixedSize(size);
}

void TForm2::setScene(const QImage& scene)
{
    Image1->setPicture(scene);
    fitToContent();
    if (isVisible())
        centreOnDesktop();
    else
        centreWhenShown_ = true;
}

void TForm2::showPreview()
{
    show();
    raise();
    activateWindow();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (centreWhenShown_) {
        centreWhenShown_ = false;
        centreOnDesktop();
    }
}

void TForm2::centreOnDesktop()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void TForm2::Image1MouseMove(QMouseEvent* event)
{
    if (designer_)
        designer_->resetButtons();
    Q_UNUSED(event);
}

} // namespace vistrel
