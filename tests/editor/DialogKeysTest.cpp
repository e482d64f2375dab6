// SPDX-License-Identifier: GPL-3.0-or-later
// Esc, Enter and the Close buttons of Convoria's smaller windows: About, Program Options and
// the play window close as every dialog closes, and Enter never starts anything else.
#include "EditorFixture.h"

#include "editor/PAbout.h"
#include "editor/POptions.h"
#include "editor/PlayWindow.h"

using editortest::Windows;

namespace {

// One window under test: made, shown and active, with what a key or button does to it.
struct Subject {
    std::unique_ptr<Windows> editor;        // for the play window
    std::unique_ptr<QWidget> ownWindow;     // About or Options
    QWidget* window = nullptr;
    QPushButton* closeButton = nullptr;
};

Subject about()
{
    Subject s;
    auto* box = new convoria::TAboutBox;
    s.ownWindow.reset(box);
    s.window = box;
    s.closeButton = box->OKButton;
    return s;
}

Subject options()
{
    Subject s;
    auto* form = new convoria::TForm8;
    s.ownWindow.reset(form);
    s.window = form;
    s.closeButton = form->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    return s;
}

Subject play()
{
    Subject s;
    s.editor = std::make_unique<Windows>();
    s.editor->spoken(2);
    s.editor->showAndWait();
    s.editor->form->PlayConversation1Click();
    convoria::PlayWindow* window = s.editor->form->playWindow();
    s.window = window;
    s.closeButton = window->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    return s;
}

} // namespace

class DialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void keysAndCloseButtons_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");  // a key, or "button"
        QTest::newRow("About: Enter") << "about" << "enter";
        QTest::newRow("About: Esc") << "about" << "escape";
        QTest::newRow("About: Okay") << "about" << "button";
        QTest::newRow("Options: Enter") << "options" << "enter";
        QTest::newRow("Options: Esc") << "options" << "escape";
        QTest::newRow("Options: Close") << "options" << "button";
        QTest::newRow("Play: Esc") << "play" << "escape";
        QTest::newRow("Play: Close") << "play" << "button";
    }

    void keysAndCloseButtons()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        ui::ScriptedPrompts prompts;
        Subject s = window == QLatin1String("about") ? about() : window == QLatin1String("options") ? options() : play();
        QVERIFY(s.window);
        QVERIFY2(s.closeButton, "no Close button");
        s.window->show();
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window));
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == s.window);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == s.window,
                 qPrintable(focus ? focus->objectName() + QStringLiteral(" in ") + focus->window()->objectName() : QStringLiteral("none")));
        if (how == QLatin1String("enter"))
            QTest::keyClick(focus, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(focus, Qt::Key_Escape);
        else
            QTest::mouseClick(s.closeButton, Qt::LeftButton);
        QTRY_VERIFY(!s.window->isVisible());
        // Closing starts nothing: no document opened, no registration, no message.
        QVERIFY2(prompts.records.isEmpty(), qPrintable(prompts.records.isEmpty() ? QString() : prompts.records.first().text));
        if (auto* dialog = qobject_cast<QDialog*>(s.window); dialog && how != QLatin1String("escape"))
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(DialogKeysTest)
#include "DialogKeysTest.moc"
