// SPDX-License-Identifier: GPL-3.0-or-later
// The play window: F5 and Shift+F5, the keys, clicks and buttons that walk a conversation in
// its designed panel, variables and events as they happen, Back and Restart, Show in editor,
// the plain band when there is no panel, lines that will not fit, and a tree that playing
// never changes but whose changes the play follows.
#include "EditorFixture.h"

#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"
#include "editor/PlayWindow.h"
#include "tests/render/Pictures.h"

using editortest::Windows;
using convoria::PlayWindow;

namespace {

const QRgb kPanel = qRgb(230, 220, 200);
const QRgb kNext = qRgb(200, 40, 40);
const QRgb kChoice = qRgb(40, 40, 200);
const QRgb kChoiceOver = qRgb(40, 200, 40);

using testpictures::solid;

struct Panel {
    QTemporaryDir dir;
    QString ini;
    // A 400 x 100 panel at the bottom of the scene: next button 20 x 12 at 370, 80; choice
    // buttons 16 x 16 from 10, 10, 20 pixels apart; DejaVu Sans 10 from 40, 10.
    explicit Panel(int width = 400)
    {
        const auto picture = [this](const QString& name, const QImage& image) {
            return testpictures::writeBmp(dir.filePath(name), image).toStdString();
        };
        core::PanelConfig c;
        c.bgImage = picture(QStringLiteral("panel.bmp"), solid(width, 100, kPanel));
        c.nextUp = picture(QStringLiteral("next.bmp"), solid(20, 12, kNext));
        c.choiceUp = picture(QStringLiteral("choice.bmp"), solid(16, 16, kChoice));
        c.choiceOver = picture(QStringLiteral("over.bmp"), solid(16, 16, kChoiceOver));
        c.nextLeft = 370;
        c.nextTop = 80;
        c.decisionLeft = 10;
        c.decisionTop = 10;
        c.decisionDistanceY = 20;
        c.textLeft = 40;
        c.textTop = 10;
        c.playerFont = "DejaVu Sans#10";
        c.entityFont = "DejaVu Sans#10";
        ini = dir.filePath(QStringLiteral("panel.ini"));
        core::save_config(c, ini.toStdString());
    }
};

// Root with the configuration node (when ini is given), then:
//   Dialog1 (entity) "Good evening." with Set Short fare = 40
//   Dialog2 decision: 1 "Across?" holding Dialog3 (entity) "Forty coins."; 2 "Lighthouse?"
//     holding Dialog4 (entity) "Nobody lit it." with Call = LightBeacon, 1
//   Dialog5 (player) "Here." with Delete = 1 from 2
void buildConversation(Windows& w, const QString& ini)
{
    using namespace core::grammar;
    core::DialogTree& t = w.tree();
    if (!ini.isEmpty())
        t.addChild(t.firstTopLevel(), configText(ini.toStdString()));
    const auto spoken = [&t](core::DialogNode* parent, bool player, const std::string& text) {
        core::DialogNode* d = parent ? t.addChild(parent, "Dialog") : t.addTopLevel("Dialog");
        t.addChild(d, typeText());
        t.addChild(d, speakerText(player));
        t.addChild(d, spokenText(text));
        return d;
    };
    t.addChild(spoken(nullptr, false, "Good evening."), variableText("Short", "fare", "40"));
    core::DialogNode* decision = t.addTopLevel("Dialog");
    core::DialogNode* across = t.addChild(decision, choiceText("1"));
    t.addChild(across, choiceTextNode("Across?"));
    spoken(across, false, "Forty coins.");
    core::DialogNode* light = t.addChild(decision, choiceText("2"));
    t.addChild(light, choiceTextNode("Lighthouse?"));
    t.addChild(spoken(light, false, "Nobody lit it."), callText("LightBeacon, 1"));
    t.addChild(spoken(nullptr, true, "Here."), deleteChoiceText(1, 2));
    t.refreshlist();
    w.form->document().setChanged(false);
}

// The conversation above (with the panel, or without a configuration node), played from Dialog1.
struct Played {
    Panel panel;
    Windows w;
    PlayWindow* play = nullptr;
    explicit Played(bool withPanel = true, int panelWidth = 400) : panel(panelWidth)
    {
        buildConversation(w, withPanel ? panel.ini : QString());
        w.form->PlayConversation1Click();
        play = w.form->playWindow();
    }
};

QString status(PlayWindow* p) { return p->PlayStatus->text(); }

QStringList events(PlayWindow* p)
{
    QStringList out;
    for (int i = 0; i < p->Events->count(); ++i)
        out << p->Events->item(i)->text();
    return out;
}

QStringList variables(PlayWindow* p)
{
    QStringList out;
    for (int i = 0; i < p->Variables->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = p->Variables->topLevelItem(i);
        out << QStringLiteral("%1 %2 = %3 (%4)").arg(item->text(1), item->text(0), item->text(2), item->text(3));
    }
    return out;
}

// Where the panel lies on the picture: at the bottom of the 800 x 600 scene.
const QPoint kPanelAt(0, 500);

} // namespace

class PlayWindowTest : public QObject {
    Q_OBJECT
private slots:
    void f5PlaysFromDialog1AndShiftF5FromTheSelectedDialog()
    {
        Windows w;
        w.spoken(3);
        w.showActive();
        w.select("Text = t2");
        QTest::keyClick(w.form->treeView(), Qt::Key_F5);
        PlayWindow* play = w.form->playWindow();
        QVERIFY(play && play->isVisible());
        QCOMPARE(status(play), QStringLiteral("Dialog 1 \u00b7 Player"));
        QTest::keyClick(w.form->treeView(), Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(w.form->playWindow(), play);  // one window, played anew
        QCOMPARE(status(play), QStringLiteral("Dialog 2 \u00b7 Player"));
        QCOMPARE(w.form->PlayConversation1->text(), QStringLiteral("&Play conversation"));
    }

    void bothBranchesOfTheDecisionInTheDesignedPanel()
    {
        Played p;
        PlayWindow* play = p.play;
        QVERIFY(play->look().usable());
        QCOMPARE(play->PanelNote->text(), QString());
        QCOMPARE(status(play), QStringLiteral("Dialog 1 \u00b7 Entity"));
        QCOMPARE(variables(play), QStringList{QStringLiteral("Short fare = 40 (Dialog1)")});
        // The designed panel over the scene, its next button at 370, 80.
        const QImage shown = play->Panel->picture();
        QCOMPARE(shown.size(), QSize(800, 600));
        QCOMPARE(shown.pixel(kPanelAt + QPoint(5, 5)), kPanel);
        QCOMPARE(shown.pixel(kPanelAt + QPoint(380, 85)), kNext);
        QVERIFY(play->Panel->accessibleDescription().contains(QStringLiteral("EntityName: Good evening.")));

        QTest::keyClick(play->Panel, Qt::Key_Space);
        QCOMPARE(status(play), QStringLiteral("Dialog 2 \u00b7 Decision"));
        QVERIFY(!play->NextButton->isEnabled());
        QCOMPARE(play->Panel->picture().pixel(kPanelAt + QPoint(18, 38)), kChoice);  // choice 2's button
        QTest::keyClick(play->Panel, Qt::Key_1);
        QCOMPARE(status(play), QStringLiteral("Dialog 3 \u00b7 Entity"));
        QTest::keyClick(play->Panel, Qt::Key_Return);
        QCOMPARE(status(play), QStringLiteral("Dialog 5 \u00b7 Player"));
        QCOMPARE(events(play), QStringList{QStringLiteral("Dialog5: choice 1 of Dialog2 removed")});
        QTest::mouseClick(play->Panel, Qt::LeftButton, {}, QPoint(200, 300));  // a click goes on
        QCOMPARE(status(play), QStringLiteral("End of the conversation"));

        // Restart: the removed choice is back; the second branch by a click on its button.
        play->RestartButton->click();
        QCOMPARE(status(play), QStringLiteral("Dialog 1 \u00b7 Entity"));
        QVERIFY(events(play).isEmpty());
        play->NextButton->click();
        QVERIFY(QTest::qWaitForWindowExposed(play));
        QTest::mouseMove(play->Panel, kPanelAt + QPoint(18, 38));
        QCOMPARE(play->Panel->picture().pixel(kPanelAt + QPoint(18, 38)), kChoiceOver);
        QCOMPARE(play->Panel->picture().pixel(kPanelAt + QPoint(18, 18)), kChoice);
        QTest::mouseClick(play->Panel, Qt::LeftButton, {}, kPanelAt + QPoint(18, 38));
        QCOMPARE(status(play), QStringLiteral("Dialog 4 \u00b7 Entity"));
        QCOMPARE(events(play), QStringList{QStringLiteral("Dialog4: Call = LightBeacon, 1")});

        // Back undoes the step with its call.
        QTest::keyClick(play->Panel, Qt::Key_Backspace);
        QCOMPARE(status(play), QStringLiteral("Dialog 2 \u00b7 Decision"));
        QVERIFY(events(play).isEmpty());
        // Clicking beside a choice's button, on its text, picks it too.
        QTest::mouseClick(play->Panel, Qt::LeftButton, {}, kPanelAt + QPoint(200, 18));
        QCOMPARE(status(play), QStringLiteral("Dialog 3 \u00b7 Entity"));
    }

    void theNamesAreFieldsOfTheWindow()
    {
        Played p;
        PlayWindow* play = p.play;
        QCOMPARE(play->PlayerName->text(), QStringLiteral("PlayerName"));
        QCOMPARE(play->EntityName->text(), QStringLiteral("EntityName"));
        play->EntityName->setText(QStringLiteral("Harbour master"));
        QVERIFY(play->Panel->accessibleDescription().startsWith(QStringLiteral("Harbour master: ")));
        QCOMPARE(qobject_cast<QLabel*>(play->PlayerName->parentWidget()->findChildren<QLabel*>().first())->buddy(),
                 play->PlayerName);
    }

    void showInEditorSelectsTheDialogAsTheAuthorWould()
    {
        Played p(false);
        Windows& w = p.w;
        PlayWindow* play = p.play;
        play->next();
        play->choose(1);
        QVERIFY(!w.form->document().changed());
        play->ShowInEditorButton->click();
        QCOMPARE(w.form->selectedNode(), w.find("Dialog4"));
        QVERIFY(w.form->document().changed());  // a node the author selects counts as a change
    }

    void playingNeverChangesTheTree()
    {
        Panel panel;
        Windows w;
        buildConversation(w, panel.ini);
        const std::string before = editortest::dump(w.tree());
        const auto edits = w.tree().unrecordedEdits();
        w.form->PlayConversation1Click();
        PlayWindow* play = w.form->playWindow();
        for (const int key : {Qt::Key_Space, Qt::Key_2, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Space, Qt::Key_Space,
                              Qt::Key_Home, Qt::Key_Space, Qt::Key_1})
            QTest::keyClick(play->Panel, Qt::Key(key));
        QCOMPARE(editortest::dump(w.tree()), before);
        QCOMPARE(w.tree().unrecordedEdits(), edits);
        QVERIFY(!w.form->document().history().canUndo());
        QVERIFY(!w.form->document().changed());
    }

    void withoutAConfigurationNodeThePlainBandAndANote()
    {
        Played p(false);
        PlayWindow* play = p.play;
        QVERIFY(play->PanelNote->text().startsWith(QStringLiteral("No configuration node: ")));
        QVERIFY(play->PanelNote->isVisibleTo(play));
        QCOMPARE(play->Panel->picture().size(), QSize(800, 600));
        QVERIFY(play->marks().empty());
        QTest::keyClick(play->Panel, Qt::Key_Space);
        QTest::keyClick(play->Panel, Qt::Key_2);  // the plain band's choices take the keys as well
        QCOMPARE(status(play), QStringLiteral("Dialog 4 \u00b7 Entity"));
    }

    void aPanelConfigThatCannotBeUsedSaysWhy()
    {
        Panel panel;
        QFile::remove(panel.dir.filePath(QStringLiteral("next.bmp")));
        Windows w;
        buildConversation(w, panel.ini);
        w.form->PlayConversation1Click();
        PlayWindow* play = w.form->playWindow();
        QCOMPARE(play->PanelNote->text(),
                 QStringLiteral("The PanelConfig %1 cannot be used: Next image file does not exist! The conversation is "
                                "shown plainly over the scene.")
                     .arg(panel.ini));
        QCOMPARE(status(play), QStringLiteral("Dialog 1 \u00b7 Entity"));
    }

    void aGotoToNoDialogStopsThePlayAndShowsItsNode()
    {
        Windows w;
        w.spoken(2);
        w.tree().addChild(w.find("Dialog1"), core::grammar::gotoText(9));
        w.form->PlayConversation1Click();
        PlayWindow* play = w.form->playWindow();
        play->next();
        QCOMPARE(status(play), QStringLiteral("Stopped: Goto = 9 in Dialog1 names no dialog: there is no Dialog9. The play stops."));
        QVERIFY(play->Panel->accessibleDescription().contains(QStringLiteral("there is no Dialog9")));
        play->showInEditor();
        QCOMPARE(w.form->selectedNode(), w.find("Goto = 9"));
    }

    void linesThatWillNotFitAreFramedAndListed()
    {
        Panel panel(160);  // room for 120 pixels from the text box
        Windows w;
        buildConversation(w, panel.ini);
        w.tree().setText(w.find("Text = Good evening."), "Text = Good evening.\\nThe harbour gate closes at midnight.");
        w.form->PlayConversation1Click();
        PlayWindow* play = w.form->playWindow();
        QCOMPARE(play->marks().size(), std::size_t(1));
        QVERIFY2(play->FitProblems->text().startsWith(QStringLiteral("Line 2 runs ")), qPrintable(play->FitProblems->text()));
        QVERIFY(play->FitProblems->isVisibleTo(play));
        // The frame: red where the second line starts, beside the panel's edge.
        const QRect area = play->marks()[0].area.translated(kPanelAt);
        const QRgb frame = play->Panel->picture().pixel(area.left() - 1, area.center().y());
        QVERIFY2(qRed(frame) > 180 && qGreen(frame) < 80, qPrintable(QString::number(frame, 16)));
        // The next screen has none.
        play->next();
        QVERIFY(play->marks().empty());
        QVERIFY(!play->FitProblems->isVisibleTo(play));
    }

    void anEditTakesThePlayUpAgainWhereItWas()
    {
        Played p(true, 160);
        Windows& w = p.w;
        PlayWindow* play = p.play;
        play->next();
        play->choose(1);
        QCOMPARE(status(play), QStringLiteral("Dialog 4 \u00b7 Entity"));
        QVERIFY(play->marks().empty());
        // Correct the text through the editor: the play shows it at once, with its problem.
        w.select("Text = Nobody lit it.");
        w.form->Edit1->setText(QStringLiteral("Text = Nobody has lit it since the storm."));
        w.form->SpeedButton13Click();
        QTRY_COMPARE(status(play), QStringLiteral("Dialog 4 \u00b7 Entity"));
        QTRY_COMPARE(play->marks().size(), std::size_t(1));
        QCOMPARE(events(play), QStringList{QStringLiteral("Dialog4: Call = LightBeacon, 1")});
        // Undo: back to the text that fits, still at Dialog4.
        w.form->Undo1Click();
        QTRY_VERIFY(play->marks().empty());
        QCOMPARE(status(play), QStringLiteral("Dialog 4 \u00b7 Entity"));
    }

    void deletingTheStartDialogStartsAtDialog1()
    {
        Windows w;
        w.spoken(3);
        w.select("Dialog3");
        w.form->PlayFromSelected1Click();
        PlayWindow* play = w.form->playWindow();
        QCOMPARE(status(play), QStringLiteral("Dialog 3 \u00b7 Player"));
        w.prompts.confirmAnswers.push_back(true);
        w.form->SpeedButton14Click();  // delete the selected dialog
        QCOMPARE(w.tree().dialogCounter(), 2);
        QTRY_COMPARE(status(play), QStringLiteral("Dialog 1 \u00b7 Player"));
        // A new document as well.
        w.form->document().setChanged(false);
        w.form->New1Click();
        QTRY_VERIFY(status(play).startsWith(QStringLiteral("Stopped: There is no Dialog1")));
    }

    void thePlayKeysWorkAfterAButtonWasClicked()
    {
        // The keys go to the panel whatever button the mouse clicked last; none of them
        // presses a button, and Show in editor stays untouched.
        const struct {
            const char* name;
            std::vector<const char*> clicked;
            Qt::Key key;
            const char* status;
        } rows[] = {
            {"Next, then 1", {"NextButton"}, Qt::Key_1, "Dialog 3 \u00b7 Entity"},
            {"Next, then Backspace", {"NextButton"}, Qt::Key_Backspace, "Dialog 1 \u00b7 Entity"},
            {"Next and Back, then Space", {"NextButton", "BackButton"}, Qt::Key_Space, "Dialog 2 \u00b7 Decision"},
            {"Restart, then Enter", {"RestartButton"}, Qt::Key_Return, "Dialog 2 \u00b7 Decision"},
            {"Next, then Home", {"NextButton"}, Qt::Key_Home, "Dialog 1 \u00b7 Entity"},
        };
        for (const auto& row : rows) {
            Played p;
            PlayWindow* play = p.play;
            play->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(play));
            for (const char* name : row.clicked)
                QTest::mouseClick(play->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus, row.name);
            QTest::keyClick(focus, row.key);
            QVERIFY2(status(play) == QString::fromUtf8(row.status), qPrintable(QString::fromUtf8(row.name) + ": " + status(play)));
            QVERIFY2(!p.w.form->document().changed(), row.name);
            QVERIFY2(!p.w.form->selectedNode(), row.name);
        }
    }

    void theWindowStatesTheReadingRules()
    {
        const QString rules = PlayWindow::readingRules();
        for (const char* part : {"starts at Dialog1", "Shift+F5", "\\n", "Set updates Variables", "Call is written to Events",
                                 "Delete = k from n", "Space or Enter", "number key", "on after the decision",
                                 "Removed dialogs are passed over", "loop of gotos that shows nothing", "Back"})
            QVERIFY2(rules.contains(QLatin1String(part)), part);
        Windows w;
        w.spoken(1);
        w.form->PlayConversation1Click();
        QCOMPARE(w.form->playWindow()->ReadingRules->text(), rules);
    }
};

QTEST_MAIN(PlayWindowTest)
#include "PlayWindowTest.moc"
