// SPDX-License-Identifier: GPL-3.0-or-later
// The translations in Convoria: File, Translations (export and update, build a language) and
// Tools, Check translation, answered through scripted prompts; and the play window's Language,
// which shows and measures a translation without writing a file.
#include "EditorFixture.h"

#include "core/CodePages.h"
#include "core/NodeGrammar.h"
#include "core/TranslationFiles.h"
#include "editor/PlayWindow.h"
#include "editor/TranslationActions.h"
#include "tests/cli/FitTestPanel.h"

using editortest::Windows;

namespace {

// Spelled as UTF-8 bytes so that the text does not depend on the encoding of this source file. The
// build test converts the same bytes with utf8ToCodePage to find them in the Windows-1251 output.
const char* const kRussianEvening = "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD1\x8B\xD0\xB9 \xD0\xB2\xD0\xB5\xD1\x87\xD0\xB5\xD1\x80.";

// Root (with the configuration node when ini is given); Dialog1 the entity says "Good
// evening."; Dialog2 a decision "Yes." / "No.".
void buildConversation(Windows& w, const std::string& ini)
{
    using namespace core::grammar;
    core::DialogTree& t = w.tree();
    if (!ini.empty())
        t.addChild(t.firstTopLevel(), configText(ini));
    core::DialogNode* d = t.addTopLevel("Dialog");
    t.addChild(d, typeText());
    t.addChild(d, speakerText(false));
    t.addChild(d, spokenText("Good evening."));
    core::DialogNode* decision = t.addTopLevel("Dialog");
    t.addChild(t.addChild(decision, choiceText("1")), choiceTextNode("Yes."));
    t.addChild(t.addChild(decision, choiceText("2")), choiceTextNode("No."));
    // The nodes are added as plain "Dialog"; the renumbering here turns them into Dialog1 and
    // Dialog2, the names the messages below are compared with.
    t.refreshlist();
    // Building the tree marks the document as changed. The flag is cleared so that a later
    // !changed() shows that building or playing a translation left the document alone.
    w.form->document().setChanged(false);
}

// Looks the action up by its object name. A missing one ends the run with that name instead of
// handing a null pointer to a caller that triggers it at once.
QAction* action(Windows& w, const char* name)
{
    QAction* a = w.form->findChild<QAction*>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

// Writes the three sources exactly as buildConversation spells them, since rows are matched by
// source text. Translations are quoted, so the commas of the German sentence stay inside their
// field; a double quote in an argument would end the field early. An empty argument leaves that
// text untranslated. No row holds a language, so it has to come from the file name, as in
// talk.ru.csv.
QString csv(const QString& path, const std::string& evening, const std::string& yes, const std::string& no)
{
    scratch::writeBytes(path.toStdString(), "source,translation\r\nGood evening.,\"" + evening + "\"\r\nYes.,\"" + yes
                                                + "\"\r\nNo.,\"" + no + "\"\r\n");
    return path;
}

} // namespace

// Every test opens its own Windows and queues the answers in w.prompts before it triggers an
// action; texts() then tells what was asked or said. Where a test runs a second command,
// prompts.clear() comes first, so that value(0) is the first prompt of that run and not of the one
// before.
class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void menuEntriesAreInFileTranslationsAndTools()
    {
        Windows w;
        QAction* exportTexts = action(w, "ExportTexts1");
        QCOMPARE(exportTexts->text(), QStringLiteral("&Export texts for translation..."));
        QCOMPARE(action(w, "BuildTranslated1")->text(), QStringLiteral("&Build translated conversation..."));
        QCOMPARE(action(w, "CheckTranslation1")->text(), QStringLiteral("Check &translation..."));
        auto* translations = w.form->findChild<QMenu*>(QStringLiteral("Translations1"));
        QVERIFY(translations);
        QCOMPARE(translations->title(), QStringLiteral("&Translations"));
        QVERIFY(translations->actions().contains(exportTexts));
        auto* file = w.form->findChild<QMenu*>(QStringLiteral("File1"));
        // A submenu is listed in its parent through its menuAction(), so that is what the File
        // menu is searched for.
        QVERIFY(file->actions().contains(translations->menuAction()));
        QVERIFY(w.form->findChild<QMenu*>(QStringLiteral("Tools1"))->actions().contains(action(w, "CheckTranslation1")));
    }

    void exportWritesTheFileAndUpdatesItWhenItExists()
    {
        QTemporaryDir dir;
        Windows w;
        buildConversation(w, {});
        const QString po = dir.filePath(QStringLiteral("talk.po"));
        w.prompts.fileAnswers = {po};
        // A new file needs a language, which the export asks for; the answer ends up in the
        // catalog's language field.
        w.prompts.inputAnswers = {QStringLiteral("ru")};
        action(w, "ExportTexts1")->trigger();
        QCOMPARE(w.prompts.texts(ui::PromptRecord::Message),
                 QStringList{QStringLiteral("3 texts written to %1.").arg(QDir::toNativeSeparators(po))});
        core::TranslationCatalog catalog = core::readTranslationFile(po.toStdString());
        QCOMPARE(catalog.language, std::string("ru"));
        QCOMPARE(catalog.entries.size(), std::size_t(3));
        // One of the three entries is translated by hand and the file written back, so that the
        // second export has something it must preserve.
        catalog.entries[0].translation = catalog.keep(kRussianEvening);
        core::writeTranslationFile(catalog, po.toStdString(), "talk.dlg");

        // The author changes a text and exports again to the same file: it is updated.
        w.tree().setText(w.find("Text = No."), "Text = Nope.");
        w.prompts.clear();
        // No input answer is queued this time: the existing file already names its language, and
        // the check below makes sure that nobody was asked.
        w.prompts.fileAnswers = {po};
        action(w, "ExportTexts1")->trigger();
        QVERIFY(w.prompts.texts(ui::PromptRecord::Input).isEmpty());
        const QString said = w.prompts.texts(ui::PromptRecord::Message).value(0);
        // "Good evening." keeps its translation, which is the 1 translated. "Yes." never had one
        // and "Nope." is new, which makes 2 untranslated. "No." had no translation to offer as a
        // suggestion, so there is nothing fuzzy and nothing obsolete.
        QVERIFY2(said.endsWith(QStringLiteral("\n1 translated, 0 fuzzy (changed texts with the old translation as a "
                                              "suggestion), 2 untranslated, 0 obsolete.")),
                 qPrintable(said));
        const core::TranslationCatalog updated = core::readTranslationFile(po.toStdString());
        QCOMPARE(updated.entries[0].translation, std::string(kRussianEvening));
        QCOMPARE(updated.entries[2].source, std::string("Nope."));
    }

    void buildWritesTheLanguageAndAsksBeforeChangingTexts()
    {
        QTemporaryDir dir;
        Windows w;
        buildConversation(w, {});
        const QString ru = csv(dir.filePath(QStringLiteral("talk.ru.csv")), kRussianEvening, "\xD0\x94\xD0\xB0.", "");
        const QString out = dir.filePath(QStringLiteral("talk.ru.dlg"));
        // File answers are used up in order: first the translation to open, then the conversation
        // to write.
        w.prompts.fileAnswers = {ru, out};
        action(w, "BuildTranslated1")->trigger();
        QCOMPARE(w.prompts.texts(ui::PromptRecord::SaveFile).size(), 1);
        const QString said = w.prompts.texts(ui::PromptRecord::Message).value(0);
        QVERIFY2(said.startsWith(QStringLiteral("2 texts translated, written in Windows-1251 (Cyrillic) to ")), qPrintable(said));
        QVERIFY2(said.endsWith(QStringLiteral("1 texts stay in the source language:\nuntranslated: Dialog2: \"No.\"")),
                 qPrintable(said));
        const std::string bytes = scratch::readBytes(out.toStdString());
        // The output holds one byte per Cyrillic letter, so the expected text is converted before
        // the search; the UTF-8 bytes would not be found.
        QVERIFY(bytes.find("Text = " + core::utf8ToCodePage(kRussianEvening, 1251)) != std::string::npos);
        QVERIFY(!w.form->document().changed());
        QVERIFY(w.find("Text = Good evening."));  // the document keeps its texts

        // Characters Windows-1251 cannot hold: the author is asked, and No writes nothing.
        const QString polish = csv(dir.filePath(QStringLiteral("pl-in.ru.csv")), "Dobry wiecz\xC3\xB3r.", "Tak.", "Nie.");
        const QString refused = dir.filePath(QStringLiteral("refused.dlg"));
        w.prompts.clear();
        w.prompts.fileAnswers = {polish, refused};
        w.prompts.confirmAnswers = {false};
        action(w, "BuildTranslated1")->trigger();
        const QString question = w.prompts.texts(ui::PromptRecord::Confirm).value(0);
        QVERIFY2(question.startsWith(QStringLiteral("1 texts cannot be written as they are in Windows-1251 (Cyrillic):\n"
                                                    "Dialog1: \"Text = Dobry wiecz\u00f3r.\": characters Windows-1251 "
                                                    "(Cyrillic) cannot hold")),
                 qPrintable(question));
        QVERIFY(!QFileInfo::exists(refused));
        w.prompts.clear();
        // The same two files are answered again, so the confirmation alone decides whether the
        // file appears. With Yes the letter that does not fit is written as a question mark.
        w.prompts.fileAnswers = {polish, refused};
        w.prompts.confirmAnswers = {true};
        action(w, "BuildTranslated1")->trigger();
        QVERIFY(scratch::readBytes(refused.toStdString()).find("Text = Dobry wiecz?r.") != std::string::npos);
    }

    void checkAndPlayShowTheLanguageInThePanel()
    {
        scratch::ScratchFolder tmp;
        const std::string ini = fittest::writePanel(tmp, "DejaVu Sans#12", "DejaVu Sans#12");
        Windows w;
        buildConversation(w, ini);
        // The first sentence is long enough to overrun a line of the panel, and the empty last
        // argument leaves "No." untranslated, so one file yields both kinds of report.
        const QString de = csv(QString::fromStdString(tmp.file("talk.de.csv")),
                               "Guten Abend, Reisender, das Hafentor schlie\xC3\x9Ft um Mitternacht.", "Ja.", "");
        w.prompts.fileAnswers = {de};
        action(w, "CheckTranslation1")->trigger();
        const QString said = w.prompts.texts(ui::PromptRecord::Message).value(0);
        // The comparison stops at "runs " because a measured width follows. The quoted sentence is
        // cut off with an ellipsis in the message.
        QVERIFY2(said.startsWith(QStringLiteral("talk.de.csv: 2 translated, 1 untranslated, 0 fuzzy, 0 obsolete; "
                                                "written in Windows-1252 (Western).\n\nNot translated yet:\n"
                                                "untranslated: Dialog2: \"No.\"\n\nProblems in this language:\n"
                                                "Dialog1 \"Guten Abend, Reisender, das Hafentor\u2026\": line 1 runs ")),
                 qPrintable(said));

        w.form->PlayConversation1Click();
        convoria::PlayWindow* play = w.form->playWindow();
        // The source texts fit the panel, so the single mark found after setLanguage comes from
        // the German sentence.
        QVERIFY(play->marks().empty());
        QCOMPARE(play->Language->currentText(), QStringLiteral("Source texts"));
        play->setLanguage(de);
        QCOMPARE(play->Language->currentText(), QStringLiteral("talk.de.csv"));
        QVERIFY2(play->Panel->accessibleDescription().contains(QStringLiteral("Hafentor")),
                 qPrintable(play->Panel->accessibleDescription()));
        QCOMPARE(play->marks().size(), std::size_t(1));
        QVERIFY(play->FitProblems->text().startsWith(QStringLiteral("Line 1 runs ")));
        // The decision has a translation for its first choice only; the second falls back to the
        // source text "No.".
        play->next();
        QVERIFY2(play->Panel->accessibleDescription().startsWith(QStringLiteral("1: Ja.\n2: No.")),
                 qPrintable(play->Panel->accessibleDescription()));
        // The language is the play's alone: the tree keeps its texts, nothing is written.
        QVERIFY(w.find("Text = Good evening."));
        QVERIFY(!w.form->document().changed());
        // An empty path goes back to the source texts while the play stays at the decision.
        play->setLanguage(QString());
        QVERIFY(play->Panel->accessibleDescription().startsWith(QStringLiteral("1: Yes.")));

        // "Open translation..." asks for the file; cancelling keeps the texts shown.
        w.prompts.fileAnswers = {QString()};
        const int open = play->Language->count() - 1;
        play->Language->setCurrentIndex(open);
        // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so
        // the test emits it by hand.
        emit play->Language->activated(open);
        QCOMPARE(play->Language->currentText(), QStringLiteral("Source texts"));
        w.prompts.fileAnswers = {de};
        play->Language->setCurrentIndex(open);
        emit play->Language->activated(open);
        QCOMPARE(play->Language->currentText(), QStringLiteral("talk.de.csv"));
        // Source texts, talk.de.csv and the entry that opens a file: choosing a translation that
        // was loaded before does not list it twice.
        QCOMPARE(play->Language->count(), 3);
        QVERIFY(play->Panel->accessibleDescription().startsWith(QStringLiteral("1: Ja.")));
    }
};

QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
