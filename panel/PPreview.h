// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview window of Vistrel: a game scene with the panel that the designer builds on it.
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

namespace vistrel {

class TForm1;

// A picture control that sizes itself to its picture. With transparency on, the pixels of the
// transparent colour (a fixed colour, or the picture's bottom-left pixel) are left out when
// it is painted.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum class TransparentColour { Fixed, BottomLeftPixel };

    explicit PictureBox(QWidget* parent = nullptr);

    // Replaces the picture and sizes the control to it.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // The picture to draw on (texts, names, avatars); call pictureChanged() afterwards.
    QImage& canvas() { return picture_; }
    void pictureChanged();

    void setTransparent(bool on);
    bool transparent() const { return transparent_; }
    void setTransparentColour(TransparentColour mode, QRgb fixed = qRgb(0, 0, 0));
    // What the control shows: the picture with the transparent colour left out.
    const QImage& shown() const { return shown_; }

    std::function<void(QMouseEvent*)> onMouseMove;
    std::function<void(QMouseEvent*)> onMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    QImage picture_;
    QImage shown_;
    bool transparent_ = false;
    TransparentColour mode_ = TransparentColour::Fixed;
    QRgb fixed_ = qRgb(0, 0, 0);
};

// The preview window.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1* designer, QWidget* parent = nullptr);

    PictureBox* Image1 = nullptr;  // the scene picture
    // Why part of the panel is not shown (it lies beyond what can be drawn); hidden otherwise.
    QLabel* PanelNote = nullptr;

    // The built-in scene: an outdoor landscape at dusk, 800 by 600.
    static QImage builtInScene();

    // Replaces the scene picture; the window takes its size. Centres the window on the
    // desktop now when shown, otherwise when it is next shown.
    void setScene(const QImage& scene);
    // Sizes the window to the scene and every image shown on it, up to the largest picture
    // that is composed (render::ComposedExtent); says so in PanelNote when that cuts off part.
    void fitToContent();
    // Shows the window and brings it to the front.
    void showPreview();

    void Image1MouseMove(QMouseEvent* event);

protected:
    void FormCreate();
    void showEvent(QShowEvent* event) override;

private:
    void centreOnDesktop();
    TForm1* designer_;
    bool centreWhenShown_ = false;
};

} // namespace vistrel
