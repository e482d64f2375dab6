// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling in the tree and the problems panel, find and replace, and the statistics window.
#include "EditorFixture.h"

#include "../core/TreeFixtures.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/SafeFile.h"
#include "editor/DocumentSpelling.h"
#include "editor/FindReplaceDock.h"
#include "editor/POptions.h"
#include "editor/ProblemsDock.h"
#include "editor/ProgramSettings.h"
#include "editor/Proofing.h"
#include "editor/SpellingProblems.h"
#include "editor/StatisticsWindow.h"
#include "text/WordCount.h"

#include <QSignalSpy>

using namespace convoria;
using editortest::Windows;

namespace {

// Folder of the small test dictionary for xx_TEST. KIT_TEST_DATA_DIR is a string literal set by
// the build, so the literals join at compile time. The spelling tests hand this folder to
// setDictionaryFolders() before they choose a language.
const QString kDictionaries = QStringLiteral(KIT_TEST_DATA_DIR "/spelling");

// Dialog1 (Player): "The cat sat. THE END"; Dialog2: choices "Cat food", "Concatenate";
// Dialog3 (Entity): "Teh cats and dogs", with "Call = FeedCat, 1".
QString writeConversation(const QTemporaryDir& dir)
{
    // The conversation goes through a real file, not straight into the window's tree, because the
    // word list is found from the file's path. The caller's folder has to outlive the window, so
    // the tests declare the QTemporaryDir first. The hits, word counts and node numbers expected
    // further down all depend on these exact texts and their order.
    core::DialogTree t;
    fixtures::addRoot(t);
    fixtures::addSpoken(t, "The cat sat. THE END");
    fixtures::addDecision(t, {"Cat food", "Concatenate"});
    core::DialogNode* d3 = fixtures::addSpoken(t, "Teh cats and dogs", nullptr, false);
    t.addChild(d3, "Call = FeedCat, 1");
    const QString path = dir.filePath(QStringLiteral("story.dlg"));
    core::save(t, path.toStdString());
    return path;
}

// Writes each hit as its dialog and the found letters, so that a failed comparison can be read.
// The node text is turned from UTF-8 into a QString before it is cut, so start and length count
// QString units from the beginning of the whole node, prefix included. In "Text = Teh cats and
// dogs" the hit for "cat" starts at 7 + 4 = 11 and gives "Dialog3:cat". The node pointers must
// still be in the tree, so call it on a fresh hit list.
QStringList hitTexts(const std::vector<FindHit>& hits)
{
    QStringList out;
    for (const FindHit& h : hits) {
        const std::string_view t = h.node->text();
        out << QStringLiteral("Dialog%1:%2").arg(h.dialog).arg(QString::fromUtf8(t.data(), t.size()).mid(h.start, h.length));
    }
    return out;
}

} // namespace

// Drives search, spelling and statistics through the real main window, using its actions, docks
// and button handlers, then checks the tree, the undo history and the recorded prompts. The class
// has no members: a test that needs a conversation writes its own file into a temporary folder and
// opens it in its own Windows. Qt Test pairs a slot with its _data slot by name and runs it once
// for each row. Where a test checks that a list follows the document by itself, it lets pending
// events run instead of calling refresh().
class ProofingTest : public QObject {
    Q_OBJECT
private slots:
    void findTable_data();
    void findTable();
    void replaceAllIsOneUndoStep();
    void replaceSelectedHit();
    void replacementTheFileCannotKeepIsNamedFirst();
    void hitListFollowsCommands();
    void misspeltWordsAreListedAndFixed();
    void wordListAndIgnoring();
    void optionsChooseTheLanguage();
    void wordCount_data();
    void wordCount();
    void statisticsWindowShowsTheCounts();
};

void ProofingTest::findTable_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    // The scope travels as an int because findTable() uses it directly as the index of ScopeBox.
    // The entries of the box therefore have to stay in the order of FindOptions::Scope.
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("hits");
    using S = FindOptions::Scope;
    // "cats" in Dialog3 counts because whole words are off. "Cat food" has the letters too, but it
    // is a choice text and so out of scope.
    QTest::newRow("plain, spoken") << "cat" << false << false << false << int(S::SpokenTexts)
                                   << QStringList{"Dialog1:cat", "Dialog3:cat"};
    QTest::newRow("plain, choices") << "cat" << false << false << false << int(S::ChoiceTexts)
                                    << QStringList{"Dialog2:Cat", "Dialog2:cat"};
    // The "cat" inside "Concatenate" drops out, since letters stand on both sides of it.
    QTest::newRow("whole words") << "cat" << false << false << true << int(S::ChoiceTexts) << QStringList{"Dialog2:Cat"};
    QTest::newRow("match case") << "cat" << false << true << false << int(S::ChoiceTexts) << QStringList{"Dialog2:cat"};
    // "Teh" is no hit: folding case does not make up for swapped letters.
    QTest::newRow("case folded") << "the" << false << false << false << int(S::SpokenTexts)
                                 << QStringList{"Dialog1:The", "Dialog1:THE"};
    QTest::newRow("case kept") << "the" << false << true << false << int(S::SpokenTexts) << QStringList{};
    // The hits come in tree order, and within Dialog3 the spoken text comes before its Call.
    // replaceSelectedHit() relies on this order too, as it picks a hit by its row.
    QTest::newRow("regex, all nodes") << "c.t" << true << false << false << int(S::AllNodes)
                                      << QStringList{"Dialog1:cat", "Dialog2:Cat", "Dialog2:cat", "Dialog3:cat",
                                                     "Dialog3:Cat"};
    // The same pattern as the row before, but taken literally: no node holds a "c", a dot and a
    // "t" in a row.
    QTest::newRow("regex is no plain text") << "c.t" << false << false << false << int(S::AllNodes) << QStringList{};
    QTest::newRow("plain dot is a dot") << "sat." << false << false << false << int(S::SpokenTexts)
                                        << QStringList{"Dialog1:sat."};
    QTest::newRow("actions") << "Cat" << false << true << false << int(S::Actions) << QStringList{"Dialog3:Cat"};
    // Even the widest scope leaves out the "Dialog1" to "Dialog3" nodes, whose text would
    // otherwise match.
    QTest::newRow("dialog names are not searched") << "Dialog" << false << false << false << int(S::AllNodes)
                                                   << QStringList{};
    // "Type = Text" is searched whole, a text node after its "Text = ".
    QTest::newRow("the prefix is not searched") << "Text" << false << false << false << int(S::AllNodes)
                                                << QStringList{"Dialog1:Text", "Dialog3:Text"};
    // An unfinished group gives an empty list just like a search without hits; findTable() tells
    // the two apart by the summary text.
    QTest::newRow("bad regex") << "(" << true << false << false << int(S::AllNodes) << QStringList{};
}

void ProofingTest::findTable()
{
    QFETCH(QString, pattern);
    QFETCH(bool, regex);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(int, scope);
    QFETCH(QStringList, hits);
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->FindReplace1->trigger();
    FindReplaceDock* dock = w.form->proofing()->findReplaceDock();
    QVERIFY(dock && dock->isVisible());
    dock->FindEdit->setText(pattern);
    dock->RegexBox->setChecked(regex);
    dock->CaseBox->setChecked(matchCase);
    dock->WholeWordsBox->setChecked(wholeWords);
    dock->ScopeBox->setCurrentIndex(scope);
    // Brings the hits up to date with the fields at once, so the checks below need not wait for
    // the event loop.
    dock->refresh();
    QCOMPARE(hitTexts(dock->hits()), hits);
    QCOMPARE(dock->HitList->model()->rowCount(), hits.size());
    // The summary has a wording of its own for none, one and several hits, so the expected text
    // follows from the number of hits. A bad expression must show its error and not "No hits.".
    if (QTest::currentDataTag() == QByteArray("bad regex"))
        QVERIFY(dock->HitSummary->text().startsWith(QStringLiteral("The regular expression is not valid")));
    else
        QCOMPARE(dock->HitSummary->text(), hits.isEmpty() ? QStringLiteral("No hits.")
                                           : hits.size() == 1 ? QStringLiteral("1 hit:")
                                                              : QStringLiteral("%1 hits:").arg(hits.size()));
}

void ProofingTest::replaceAllIsOneUndoStep()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->FindReplace1->trigger();
    FindReplaceDock* dock = w.form->proofing()->findReplaceDock();
    // The groups make the result depend on what was found: \2o\1 turns "cat" into "toc" and "Cat"
    // into "toC". None of the results matches the pattern again, so the list must be empty
    // afterwards.
    dock->FindEdit->setText(QStringLiteral("(c)a(t)"));
    dock->RegexBox->setChecked(true);
    dock->ScopeBox->setCurrentIndex(int(FindOptions::Scope::AllNodes));
    dock->ReplaceEdit->setText(QStringLiteral("\\2o\\1"));
    dock->refresh();
    QCOMPARE(dock->hits().size(), std::size_t(5));
    core::DialogTree& t = w.tree();
    // The serialized tree is compared after the undo, which shows that the whole conversation is
    // back and not just the texts looked at here.
    const std::string before = core::serializeDialog(t);
    const std::size_t steps = w.form->document().history().position();
    QTest::mouseClick(dock->ReplaceAllButton, Qt::LeftButton);
    // Five hits in five nodes, but the history moves on by one, so a single Undo takes them all
    // back.
    QCOMPARE(w.form->document().history().position(), steps + 1);
    QVERIFY(fixtures::find(t, "Text = The toc sat. THE END"));
    QVERIFY(fixtures::find(t, "Text = toC food"));  // case folded: the groups as they were found
    QVERIFY(fixtures::find(t, "Call = FeedtoC, 1"));
    QVERIFY(fixtures::find(t, "Text = Contocenate"));
    QVERIFY(fixtures::find(t, "Text = Teh tocs and dogs"));
    QVERIFY(w.form->document().changed());
    // The list follows: nothing left to find.
    QCoreApplication::processEvents();
    // The dock is not refreshed by hand here: it follows the command once pending events have run.
    QCOMPARE(dock->hits().size(), std::size_t(0));
    QVERIFY(w.form->Undo1->text().startsWith(QStringLiteral("&Undo Replace all")));
    w.form->Undo1->trigger();
    QCOMPARE(core::serializeDialog(t), before);
    QCoreApplication::processEvents();
    QCOMPARE(dock->hits().size(), std::size_t(5));
}

void ProofingTest::replaceSelectedHit()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->FindReplace1->trigger();
    FindReplaceDock* dock = w.form->proofing()->findReplaceDock();
    dock->FindEdit->setText(QStringLiteral("cat"));
    dock->ReplaceEdit->setText(QStringLiteral("dog"));
    dock->refresh();
    // Without a selected hit, the author is told.
    QVERIFY(!dock->replaceSelected());
    QCOMPARE(w.prompts.records.back().text, QStringLiteral("Select the hit you want to replace!"));
    // Row 1 is the "cat" in Dialog3, because the dock starts with a scope that leaves out choice
    // texts. With those included, row 1 would be "Cat food" and the checks below would fail.
    dock->HitList->setCurrentIndex(dock->HitList->model()->index(1, 0));
    QVERIFY(dock->replaceSelected());
    QVERIFY(fixtures::find(w.tree(), "Text = The cat sat. THE END"));
    QVERIFY(fixtures::find(w.tree(), "Text = Teh dogs and dogs"));
    // Activating a hit selects its node.
    QSignalSpy activated(dock, &FindReplaceDock::hitActivated);
    const QModelIndex first = dock->HitList->model()->index(0, 2);
    emit dock->HitList->activated(first);
    QCOMPARE(activated.count(), 1);
    // The tree view shows one row per node in a flat list, so the row of the current item can be
    // compared with the node index kept in the hit.
    QCOMPARE(w.form->TreeView1->currentIndex().row(), dock->hits().front().index);
}

void ProofingTest::replacementTheFileCannotKeepIsNamedFirst()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->FindReplace1->trigger();
    FindReplaceDock* dock = w.form->proofing()->findReplaceDock();
    dock->FindEdit->setText(QStringLiteral("dogs"));
    // "Teh cats and " has 13 characters, so with 260 more the spoken text reaches 273 and cannot
    // be kept within 255.
    dock->ReplaceEdit->setText(QString(260, QLatin1Char('x')));
    dock->refresh();
    const std::string before = core::serializeDialog(w.tree());
    // The author declines. replaceAll() must ask before it touches the tree, return false and
    // leave every node as it was.
    w.prompts.confirmAnswers = {false};
    QVERIFY(!dock->replaceAll());
    QCOMPARE(core::serializeDialog(w.tree()), before);
    const ui::PromptRecord& asked = w.prompts.records.back();
    QCOMPARE(asked.kind, ui::PromptRecord::Confirm);
    QVERIFY(asked.text.startsWith(QStringLiteral("1 text will be shortened or changed when saved:\n- node 13 in Dialog3:")));
    QVERIFY(asked.text.contains(QStringLiteral("(cut to 255 characters)")));
    QVERIFY(asked.text.endsWith(QStringLiteral("Replace anyway?")));
    // The default answer is No, so a hasty Enter does not cost the author any text.
    QCOMPARE(asked.defaultAnswer, ui::Answer::No);

    // This time the length is fine but the last character cannot be written to the file. Once
    // confirmed, the tree keeps the character as its three UTF-8 bytes; the "?" appears only in
    // what is saved.
    dock->ReplaceEdit->setText(QStringLiteral("cats \u4e00"));
    w.prompts.confirmAnswers = {true};
    QVERIFY(dock->replaceAll());
    QVERIFY(w.prompts.records.back().text.contains(QStringLiteral("characters written as \"?\"")));
    QVERIFY(fixtures::find(w.tree(), "Text = Teh cats and cats \xE4\xB8\x80"));
    // A text that is too long already, and stays so, is no news.
    w.prompts.clear();
    // Only Dialog1 holds "sat", and its new text can be saved as it is. The character left in
    // Dialog3 is not part of this replacement, so no question comes up.
    dock->FindEdit->setText(QStringLiteral("sat"));
    dock->ReplaceEdit->setText(QStringLiteral("sits"));
    dock->refresh();
    QVERIFY(dock->replaceAll());
    QVERIFY(w.prompts.records.empty());
}

void ProofingTest::hitListFollowsCommands()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->FindReplace1->trigger();
    FindReplaceDock* dock = w.form->proofing()->findReplaceDock();
    dock->FindEdit->setText(QStringLiteral("walrus"));
    dock->refresh();
    QCOMPARE(dock->hits().size(), std::size_t(0));
    w.form->Memo1->setPlainText(QStringLiteral("A walrus"));
    // Adds the memo's text as a new dialog through the editor's own button. The hit must then
    // appear, and vanish again after Undo, without another refresh().
    w.form->SpeedButton7Click();
    QCoreApplication::processEvents();
    QCOMPARE(dock->hits().size(), std::size_t(1));
    w.form->Undo1->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(dock->hits().size(), std::size_t(0));
}

void ProofingTest::misspeltWordsAreListedAndFixed()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    DocumentSpelling& spelling = w.form->proofing()->spelling();
    spelling.setDictionaryFolders({kDictionaries});
    // setLanguage() returns false when the dictionary cannot be used, and the remaining checks
    // would mean nothing then, so the test is skipped and does not fail.
    if (!spelling.setLanguage(QStringLiteral("xx_TEST")))
        QSKIP("built without Hunspell");
    // The tree marks the word of its row.
    core::DialogNode* teh = fixtures::find(w.tree(), "Text = Teh cats and dogs");
    const std::vector<spelling::WordSpan> marks = spelling.misspelt(teh);
    QCOMPARE(marks.size(), std::size_t(3));  // "Teh", "cats" and "dogs" are not in the small dictionary
    // Offsets are bytes into the whole node text, unlike those of a FindHit, which count QString
    // units. "Text = " takes 7, so "Teh" has offset 7 and length 3.
    QCOMPARE(teh->text().substr(marks[0].offset, marks[0].length), std::string_view("Teh"));
    // "FeedCat" is not in the dictionary either, but an action is not prose and is not checked.
    QVERIFY(spelling.misspelt(fixtures::find(w.tree(), "Call = FeedCat, 1")).empty());

    w.form->CheckConversation1->trigger();
    ProblemsDock* problems = w.form->problemsDock();
    problems->refresh();
    QStringList rows;
    for (int r = 0; r < problems->ProblemList->model()->rowCount(); ++r)
        rows << problems->ProblemList->model()->index(r, 2).data().toString();
    QVERIFY2(rows.contains(QStringLiteral("Spelling: 'Teh' in Dialog3 (suggestions: The)")), qPrintable(rows.join('|')));
    QVERIFY(!rows.filter(QRegularExpression(QStringLiteral("^Spelling: 'Concatenate' in Dialog2"))).isEmpty());
    // addCommands() takes a row of the list as it stands now, so the row is looked up after the
    // refresh and used before the tree changes.
    const int row = static_cast<int>(rows.indexOf(QStringLiteral("Spelling: 'Teh' in Dialog3 (suggestions: The)")));

    // The row's first command is the first suggestion: it replaces the word as one step.
    QMenu menu;
    w.form->proofing()->spellingProblems().addCommands(menu, row);
    QCOMPARE(menu.actions().front()->text(), QStringLiteral("The"));
    const std::size_t steps = w.form->document().history().position();
    // Triggering the action runs the replacement directly; the menu never has to be shown.
    menu.actions().front()->trigger();
    QVERIFY(fixtures::find(w.tree(), "Text = The cats and dogs"));
    QCOMPARE(w.form->document().history().position(), steps + 1);
    problems->refresh();
    for (int r = 0; r < problems->ProblemList->model()->rowCount(); ++r)
        QVERIFY(!problems->ProblemList->model()->index(r, 2).data().toString().contains(QStringLiteral("'Teh'")));
    // Undo brings the misspelling back, so a correction from the problems list is an ordinary step
    // of the document's history.
    w.form->Undo1->trigger();
    QVERIFY(fixtures::find(w.tree(), "Text = Teh cats and dogs"));
}

void ProofingTest::wordListAndIgnoring()
{
    QTemporaryDir dir;
    const QString file = writeConversation(dir);
    Windows w(file);
    w.form->show();
    DocumentSpelling& spelling = w.form->proofing()->spelling();
    spelling.setDictionaryFolders({kDictionaries});
    if (!spelling.setLanguage(QStringLiteral("xx_TEST")))
        QSKIP("built without Hunspell");
    core::DialogNode* node = fixtures::find(w.tree(), "Text = Teh cats and dogs");
    // The word list lies beside the conversation and shares its base name: story.dlg gives
    // story.words.
    QCOMPARE(spelling.wordListPath(), dir.filePath(QStringLiteral("story.words")));
    QSignalSpy changed(&spelling, &DocumentSpelling::changed);
    spelling.addToWordList(QStringLiteral("cats"));
    QCOMPARE(changed.count(), 1);
    std::string bytes;
    QVERIFY(core::readWholeFile(dir.filePath(QStringLiteral("story.words")).toStdString(), bytes));
    // The word is on disk as soon as it is added, one per line, without the conversation being
    // saved.
    QCOMPARE(bytes, std::string("cats\n"));
    QCOMPARE(spelling.misspelt(node).size(), std::size_t(2));
    // The three marks shrink one by one: "cats" goes with the word list, "dogs" by being ignored,
    // and "Teh" is left.
    spelling.ignore(QStringLiteral("dogs"));
    QCOMPARE(spelling.misspelt(node).size(), std::size_t(1));

    // The word list goes with the conversation: another window on the same file reads it.
    Windows other(file);
    DocumentSpelling& again = other.form->proofing()->spelling();
    again.setDictionaryFolders({kDictionaries});
    again.setLanguage(QStringLiteral("xx_TEST"));
    // Two and not one: "cats" is known from story.words, while "dogs" was ignored in the first
    // window only and is marked here again.
    QCOMPARE(again.misspelt(fixtures::find(other.tree(), "Text = Teh cats and dogs")).size(), std::size_t(2));

    // A conversation without a file has no word list yet.
    other.form->document().newDocument();
    // Without a path there is nowhere to write the word, so the call throws instead of losing it
    // silently.
    QVERIFY_THROWS_EXCEPTION(core::Failure, again.addToWordList(QStringLiteral("x")));
}

void ProofingTest::optionsChooseTheLanguage()
{
    Windows w;
    w.form->show();
    DocumentSpelling& spelling = w.form->proofing()->spelling();
    spelling.setDictionaryFolders({kDictionaries});
    auto* options = new TForm8(w.form.get());
    options->setSpelling(&spelling);
    options->show();
    QCOMPARE(options->ComboBox1->itemText(0), QStringLiteral("None"));
    const int at = options->ComboBox1->findText(QStringLiteral("xx_TEST"));
    // Index 0 is "None" and findText() returns -1 for a missing entry, so a position above 0 means
    // the dictionary in the folder was really found.
    QVERIFY(at > 0);
    options->ComboBox1->setCurrentIndex(at);
    // The handler is called by hand after the index is set, and does both jobs: it stores the
    // setting and switches the spelling of the open window.
    options->ComboBox1Change();
    QCOMPARE(settings::spellingLanguage(), QStringLiteral("xx_TEST"));
    // The choice is stored even in a build without a spelling engine; only then may spelling stay
    // inactive.
    if (spelling::available())
        QVERIFY(spelling.active());
    options->ComboBox1->setCurrentIndex(0);
    options->ComboBox1Change();
    QVERIFY(!spelling.active());
    // Starts as false, so the true checked below must come from the call. That is how a deliberate
    // "None" is told from a language never chosen.
    bool chosen = false;
    QCOMPARE(settings::spellingLanguage(&chosen), QString());
    QVERIFY(chosen);
    options->close();
}

void ProofingTest::wordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("punctuation") << "Hello, world!" << 2;
    QTest::newRow("apostrophe") << "Don't go" << 2;
    // A dash and an ellipsis stand between spaces like words, but contain no letter or digit and
    // count as none.
    QTest::newRow("dash alone") << "\u2014 \u2026" << 0;
    // The dot inside a number does not split it: "3.14" is one word and "apples" the second.
    QTest::newRow("number") << "3.14 apples" << 2;
    QTest::newRow("accents") << "Caf\u00e9 cr\u00e8me" << 2;
    QTest::newRow("cyrillic") << "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440" << 2;
}

void ProofingTest::wordCount()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    // The QString and the UTF-8 counter must agree on every row; the accented and Cyrillic rows
    // would expose one that took bytes for letters.
    QCOMPARE(text::countWords(text), std::size_t(words));
    QCOMPARE(text::countWordsUtf8(text.toStdString()), std::size_t(words));
}

void ProofingTest::statisticsWindowShowsTheCounts()
{
    QTemporaryDir dir;
    Windows w(writeConversation(dir));
    w.form->show();
    w.form->Statistics1->trigger();
    StatisticsWindow* stats = w.form->proofing()->statisticsWindow();
    QVERIFY(stats && stats->isVisible());
    QCOMPARE(stats->Counts->text(), QStringLiteral("Dialogs: 3    Decisions: 1    Choices: 2    Spoken lines: 2"));
    QStringList rows;
    for (int r = 0; r < stats->TextTable->rowCount(); ++r) {
        QStringList cells;
        // The four columns are the label, the number of texts, the words and the characters. The
        // sums follow: 5 + 4 = 9 spoken words and 2 + 1 = 3 in choices make 12 in total.
        for (int c = 0; c < 4; ++c)
            cells << stats->TextTable->item(r, c)->text();
        rows << cells.join(QLatin1Char(' '));
    }
    // Counted by hand: "The cat sat. THE END" 5 words, 20 characters; "Teh cats and dogs" 4, 17;
    // "Cat food" 2, 8; "Concatenate" 1, 11.
    QCOMPARE(rows, (QStringList{"Spoken by Player 1 5 20", "Spoken by Entity 1 4 17", "Spoken texts 2 9 37",
                                "Choice texts 2 3 19", "Total 4 12 56"}));
    QCOMPARE(stats->LongestLine->text(), QStringLiteral("Longest line: 20 characters, Dialog1 (node 4): \"The cat sat. THE END\""));
    QCOMPARE(stats->Unreachable->text(), QStringLiteral("Unreachable dialogs: none"));
    // A new dialog counts at once the next time the window is asked.
    w.form->Memo1->setPlainText(QStringLiteral("Extra words here"));
    w.form->SpeedButton7Click();
    w.form->Statistics1->trigger();
    // The last row is the total and column 2 its words: the 12 from before plus the three of
    // "Extra words here". The earlier pointer is read again, so the second trigger has to update
    // the same window and not open another.
    QCOMPARE(stats->TextTable->item(stats->TextTable->rowCount() - 1, 2)->text(), QStringLiteral("15"));
}

QTEST_MAIN(ProofingTest)
#include "ProofingTest.moc"
