// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PAbout.h"

#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace convoria {
namespace {
// Shows a small dialog with a logo, a version, licence text and a label that works as a link. The
// constructor makes the widgets, lays them out and connects two signals: the button's click
// accepts the dialog, and the label's activated() leads to LinkLabelClick, which hands the
// documentation path to the system. The label folds mouse and key input into that one signal.
// Version text, path and logo come from static functions that work without a dialog; the constant
// below is the version used when the application has set none.
const char* const kitVersion = "1.0.0";
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // A plain QLabel takes no focus. StrongFocus lets Tab and a click give it, without which
    // keyPressEvent would not be called.
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setHighlighted(false);
}

void LinkLabel::setHighlighted(bool on)
{
    highlighted_ = on;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, on ? QColor(Qt::red) : QColor(Qt::blue));
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    setHighlighted(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    setHighlighted(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has since left
    // it. The rect() test lets the user call a click off by dragging away: on a label 120 wide, a
    // release at x = 150 emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        // Returning without the base call leaves the key event accepted, so Enter does not travel
        // on to the dialog and press its default button as well.
        return;
    }
    QLabel::keyPressEvent(event);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(logo(64));
    ProgramIcon->setAccessibleName(QStringLiteral("Convoria logo"));

    ProductName = new QLabel(QStringLiteral("Convoria"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    ProductName->setFont(big);

    Version = new QLabel(QStringLiteral("Version %1").arg(versionText()), this);
    Version->setObjectName(QStringLiteral("Version"));

    Comments = new QLabel(QStringLiteral("If you use Convoria for your game, please give it credit in your "
                                         "game's ReadMe."),
                          this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);

    Licence = new QLabel(QStringLiteral("Convoria is free software under the GNU General Public License, "
                                        "version 3 or later. What you make with it is yours."),
                         this);
    Licence->setObjectName(QStringLiteral("Licence"));
    Licence->setWordWrap(true);

    Link = new LinkLabel(QStringLiteral("Convoria documentation"), this);
    Link->setObjectName(QStringLiteral("LinkLabel"));
    Link->setToolTip(QDir::toNativeSeparators(documentationPath()));
    Link->setAccessibleName(QStringLiteral("Convoria documentation"));
    Link->setAccessibleDescription(QStringLiteral("Opens the documentation of the kit"));

    OKButton = new QPushButton(QStringLiteral("Okay"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addSpacing(8);
    texts->addWidget(Comments);
    texts->addWidget(Licence);
    texts->addWidget(Link);
    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addSpacing(8);
    window->addLayout(buttons);
    Comments->setMinimumWidth(260);
    Licence->setMinimumWidth(260);
    // Holds the dialog to its size hint, so the user cannot resize it; the minimum widths above
    // keep the two wrapped texts from being laid out narrower than 260 pixels.
    window->setSizeConstraint(QLayout::SetFixedSize);

    // Link was created before OKButton and would come first in the Tab order; this puts it after
    // the button.
    setTabOrder(OKButton, Link);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(Link, &LinkLabel::activated, this, [this] { LinkLabelClick(); });
}

QString TAboutBox::versionText()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QString::fromLatin1(kitVersion) : v;
}

QString TAboutBox::documentationPath()
{
    return ui::documentationPath(QStringLiteral("README.md"));
}

QPixmap TAboutBox::logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 64 x 64 grid whatever the size: at size 128 the factor is 2 and x =
    // 22 lands on pixel 44. Dividing by 64.0 keeps the fraction, so size 32 gives 0.5, not 0.
    p.scale(size / 64.0, size / 64.0);
    // Two speech bubbles joined by a branching line: a conversation that forks.
    QPainterPath back;
    back.addRoundedRect(QRectF(22, 6, 38, 26), 8, 8);
    back.moveTo(46, 31);
    back.lineTo(52, 40);
    back.lineTo(38, 31);
    // The tail starts at y = 31, inside the bubble that ends at 32. Under the path's odd-even
    // filling that shared strip would be left as a hole, so simplified() first merges both into
    // one outline.
    p.fillPath(back.simplified(), QColor(0x2e, 0x86, 0xc1));
    QPainterPath front;
    front.addRoundedRect(QRectF(4, 26, 40, 26), 8, 8);
    front.moveTo(14, 51);
    front.lineTo(10, 60);
    front.lineTo(24, 51);
    p.fillPath(front.simplified(), QColor(0xe6, 0x7e, 0x22));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 39), QPointF(22, 39));
    p.drawLine(QPointF(22, 39), QPointF(34, 33));
    p.drawLine(QPointF(22, 39), QPointF(34, 45));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        p.drawPoint(QPointF(32 + i * 9, 19));
    return pm;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // The window opens with Okay focused, each time: Enter closes it, as in every dialog;
    // the link is one Tab away.
    OKButton->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void TAboutBox::OKButtonClick()
{
    accept();
}

void TAboutBox::LinkLabelClick()
{
    // The dialog stays open whether or not the system takes the path; a refusal adds an error box.
    const QString path = documentationPath();
    if (!ui::prompts().openWithSystem(path))
        ui::prompts().error(this, QStringLiteral("Cannot open \"%1\"").arg(QDir::toNativeSeparators(path)));
}

} // namespace convoria
