// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the example conversation, its PanelConfig and the panel's pictures into a folder.
// The PanelConfig and the conversation's configuration node hold absolute paths, so the
// example is made where it is used.
#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

using namespace core;
using namespace core::grammar;

namespace {

// Draws the pictures of a small dialogue panel, describes the panel in a PanelConfig and builds a
// short conversation that uses it. main runs these steps in order and stops with exit code 1 at
// the first stage that fails; a wrong number of arguments gives 2. The pictures come first because
// the configuration holds their paths, and the conversation in turn holds the path of the
// configuration. Builder numbers the dialogs as they are made, so the order of its calls is part
// of the content.
QImage panelBackground()
{
    QImage img(640, 150, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 150);
    g.setColorAt(0, QColor(240, 230, 204));
    g.setColorAt(1, QColor(214, 198, 160));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(120, 84, 40), 3));
    p.drawRoundedRect(QRectF(4, 4, 632, 142), 10, 10);
    // The avatar is placed at 14 and is 96 wide, so it ends at 110, left of this line at 120; the
    // name and texts start at 136, right of it.
    p.setPen(QPen(QColor(120, 84, 40, 120), 1));
    p.drawLine(120, 16, 120, 134);
    return img;
}

// A round button on black (black is the transparent colour of buttons).
QImage roundButton(int size, const QColor& face, bool arrow)
{
    QImage img(size, size, QImage::Format_RGB888);
    img.fill(Qt::black);
    QPainter p(&img);
    // Smoothed edges would mix the button's colour with the black around it, and those dark mixed
    // pixels would not count as transparent.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(face);
    p.setPen(QPen(face.lighter(150), 2));
    // The inset of 2 leaves room for the pen, which reaches 1 pixel beyond the ellipse: at size 40
    // the circle spans 2 to 38 and its outline 1 to 39.
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    if (arrow) {
        QPainterPath path;
        // The corners are fractions of the size, so the arrow scales with the button: at 40 they
        // are (15.2, 11.2), (28.8, 20) and (15.2, 28.8), pointing right.
        path.moveTo(size * 0.38, size * 0.28);
        path.lineTo(size * 0.72, size * 0.5);
        path.lineTo(size * 0.38, size * 0.72);
        path.closeSubpath();
        p.fillPath(path, QColor(250, 244, 230));
    }
    return img;
}

QImage avatar()
{
    QImage img(96, 96, QImage::Format_RGB888);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setBrush(QColor(210, 170, 130));
    p.setPen(Qt::NoPen);
    // The head is centred at x = 48, the middle of the picture, and ends at y = 60, where the
    // shoulders begin.
    p.drawEllipse(QRectF(28, 14, 40, 46));
    p.setBrush(QColor(70, 90, 140));
    p.drawRoundedRect(QRectF(16, 60, 64, 36), 14, 14);
    return img;
}

bool savePicture(const QImage& img, const QString& path)
{
    if (img.save(path, "BMP"))
        return true;
    std::fprintf(stderr, "make_example: cannot write %s\n", qPrintable(path));
    return false;
}

// Adds dialogs to the tree it owns. The returned nodes belong to that tree and serve as anchors
// for later calls.
struct Builder {
    DialogTree tree;

    // With a sibling the dialog is placed beside that node, which is how an answer ends up inside
    // a choice; with null it becomes a new top-level dialog.
    DialogNode* spoken(DialogNode* sibling, bool player, const std::string& text)
    {
        // The counter is raised before it is read, so the new dialog carries the raised number and
        // no two dialogs made here share one.
        tree.setDialogCounter(tree.dialogCounter() + 1);
        DialogNode* d = sibling ? tree.addSibling(sibling, dialogText(tree.dialogCounter()))
                                : tree.addTopLevel(dialogText(tree.dialogCounter()));
        tree.setImageIndex(d, kSpokenImage);
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(player));
        tree.addChild(d, spokenText(joinLines(text)));
        return d;
    }
    DialogNode* decision(const std::vector<std::string>& choices)
    {
        tree.setDialogCounter(tree.dialogCounter() + 1);
        DialogNode* d = tree.addTopLevel(dialogText(tree.dialogCounter()));
        tree.setImageIndex(d, kDecisionImage);
        int k = 0;
        for (const std::string& c : choices) {
            // Choices count from 1. The text node added next is the choice's first child, and main
            // uses it as the sibling for the answer to that choice.
            DialogNode* choice = tree.addChild(d, choiceText(std::to_string(++k)));
            tree.addChild(choice, choiceTextNode(c));
        }
        return d;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Must be set before the application object is made, because Qt picks its platform plugin
    // there. With it the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The arguments as Qt reads them: the wide command line on Windows, so that a folder of any
    // name arrives whole.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_example FOLDER\n");
        return 2;
    }
    QDir dir(arguments.at(1));
    // Creates the target folder as well if it is missing, and succeeds when the folders already
    // exist.
    if (!dir.mkpath(QStringLiteral("Images"))) {
        std::fprintf(stderr, "make_example: cannot create %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    auto path = [&](const QString& name) { return QDir::toNativeSeparators(dir.absoluteFilePath(name)); };
    const QImage panel = panelBackground();
    bool ok = savePicture(panel, path("Images/panel.bmp"));
    // The call stands left of "&& ok" so that it runs even after an earlier failure; every picture
    // that cannot be written is then reported in one run.
    ok = savePicture(roundButton(40, QColor(150, 110, 50), true), path("Images/next_up.bmp")) && ok;
    ok = savePicture(roundButton(40, QColor(200, 150, 70), true), path("Images/next_over.bmp")) && ok;
    ok = savePicture(roundButton(40, QColor(110, 70, 30), true), path("Images/next_down.bmp")) && ok;
    ok = savePicture(roundButton(26, QColor(60, 100, 150), false), path("Images/choice_up.bmp")) && ok;
    ok = savePicture(roundButton(26, QColor(90, 140, 200), false), path("Images/choice_over.bmp")) && ok;
    ok = savePicture(roundButton(26, QColor(40, 70, 110), false), path("Images/choice_down.bmp")) && ok;
    ok = savePicture(avatar(), path("Images/player.bmp")) && ok;
    ok = savePicture(avatar(), path("Images/entity.bmp")) && ok;
    if (!ok)
        return 1;

    PanelConfig cfg;
    cfg.playerImage = path("Images/player.bmp").toStdString();
    cfg.entityImage = path("Images/entity.bmp").toStdString();
    cfg.avatarEnabled = true;
    cfg.avatarOverlay = true;
    cfg.avatarLeft = 14;
    cfg.avatarTop = 28;
    cfg.characterNameEnabled = true;
    cfg.nameLeft = 136;
    cfg.nameTop = 14;
    cfg.startOn = "Click";
    cfg.bgImage = path("Images/panel.bmp").toStdString();
    cfg.panelOverlay = false;
    cfg.placeOnBottom = true;
    cfg.nextUp = path("Images/next_up.bmp").toStdString();
    cfg.nextOver = path("Images/next_over.bmp").toStdString();
    cfg.nextDown = path("Images/next_down.bmp").toStdString();
    // The 40 pixel button ends at 626 across and 136 down, inside the 640 by 150 panel.
    cfg.nextLeft = 586;
    cfg.nextTop = 96;
    cfg.choiceUp = path("Images/choice_up.bmp").toStdString();
    cfg.choiceOver = path("Images/choice_over.bmp").toStdString();
    cfg.choiceDown = path("Images/choice_down.bmp").toStdString();
    cfg.decisionLeft = 136;
    cfg.decisionTop = 22;
    cfg.decisionDistanceX = 0;
    cfg.decisionDistanceY = 38;
    cfg.textLeft = 136;
    cfg.textTop = 40;
    cfg.playerFont = makeFontDescriptor("DejaVu Sans", 12, false, false);
    cfg.entityFont = makeFontDescriptor("DejaVu Sans", 12, false, true);
    cfg.characterTextBoxFont = makeFontDescriptor("DejaVu Sans", 11, true, false);
    // Used twice, in the configuration node and as the target of save_config, so the conversation
    // points at the file really written.
    const std::string configPath = path("panel.ini").toStdString();

    Builder b;
    DialogNode* root = b.tree.addTopLevel(rootText());
    b.tree.setImageIndex(root, kRootImage);
    b.tree.SetNodeBoldState(root, true);
    b.tree.addChild(root, configText(configPath));
    // The two numbers used further down depend on this order. Counted from 1, the greeting is
    // dialog 1 and the decision dialog 3; a dialog inserted before them would shift both.
    DialogNode* greeting = b.spoken(nullptr, false, "Good evening, traveller.\r\nThe harbour gate closes at midnight.");
    b.spoken(nullptr, true, "I need passage to the islands.");
    DialogNode* ask = b.decision({"Can you take me across?", "What happened to the lighthouse?", "Never mind."});
    // The answer's sibling is the text node inside the first choice, so it is nested there and not
    // at the top level.
    DialogNode* fare = b.spoken(ask->childAt(0)->firstChild(), false, "Forty coins, paid up front.");
    b.tree.addChild(fare, variableText("Short", "fare", "40"));
    DialogNode* light = b.spoken(ask->childAt(1)->firstChild(), false, "Nobody has lit it since the storm.");
    b.tree.addChild(light, callText("LightBeacon, 1"));
    DialogNode* bye = b.spoken(ask->childAt(2)->firstChild(), false, "Suit yourself.");
    b.tree.addChild(bye, gotoText(1));
    DialogNode* pay = b.spoken(nullptr, true, "Here are your coins.");
    b.tree.addChild(pay, deleteChoiceText(1, 3));
    (void)greeting;
    b.tree.refreshlist();

    // Either save may throw; the message goes to stderr and the exit code is 1. Files written
    // before that stay in the folder.
    try {
        save_config(cfg, configPath);
        save(b.tree, path("example.dlg").toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_example: %s\n", e.what());
        return 1;
    }
    return 0;
}
