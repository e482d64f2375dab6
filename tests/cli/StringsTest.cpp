// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli strings: the texts out for translators, the conversation built in their
// language and code page, the check of a translation, and the text form of conversations
// that version control shows.
#include "FitTestPanel.h"
#include "RunCli.h"
#include "ShellCommand.h"

#include "core/CodePages.h"
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/Translation.h"
#include "core/TranslationFiles.h"
#include "../core/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using scratch::ScratchFolder;

// Gives each test a folder of its own, a small conversation with known node indexes and CSV
// translations for it. A typical test calls conversation(), then translation(), and passes both
// paths to runCli; the expected messages depend on the indexes 5, 8 and 10.
class Strings : public ::testing::Test {
protected:
    // Root with the configuration node (when ini is given); Dialog1 the entity says first;
    // Dialog2 a decision of two choices. Node 5 is Dialog1's text, 8 and 10 the choices'.
    std::string conversation(const std::string& ini, const std::string& first = "Good evening.")
    {
        using namespace core::grammar;
        core::DialogTree tree;
        core::DialogNode* root = tree.addTopLevel(rootText());
        // The node is added with or without an ini, so the indexes of the later nodes stay the
        // same. Without one it names none.ini in the scratch folder, which nothing here creates.
        tree.addChild(root, configText(ini.empty() ? tmp.file("none.ini") : ini));
        core::DialogNode* d = tree.addTopLevel("Dialog1");
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(false));
        tree.addChild(d, spokenText(first));
        core::DialogNode* decision = tree.addTopLevel("Dialog2");
        // The inner addChild returns the new choice node, which becomes the parent of its text.
        tree.addChild(tree.addChild(decision, choiceText("1")), choiceTextNode("Yes."));
        tree.addChild(tree.addChild(decision, choiceText("2")), choiceTextNode("No."));
        // The dialog names are written by hand above, so the counter is set to match the highest
        // number used.
        tree.setDialogCounter(2);
        // The name is fixed: a second call in the same test replaces the first conversation. The
        // update test uses this to change a line in place.
        const std::string path = tmp.file("talk.dlg");
        core::save(tree, path);
        return path;
    }

    // A CSV with these translations of the three texts, each in quotes.
    std::string translation(const std::string& name, const std::string& first, const std::string& yes,
                            const std::string& no)
    {
        // The quotes let a translation hold commas, as the Polish and German ones do. A double
        // quote inside a translation would end the field early, so callers must not pass one. An
        // empty string leaves the text untranslated.
        return tmp.put(name, "source,translation\r\nGood evening.,\"" + first + "\"\r\nYes.,\"" + yes + "\"\r\nNo.,\""
                                 + no + "\"\r\n");
    }

    ScratchFolder tmp;
};

// The Russian texts are UTF-8 spelt out as bytes, so they do not depend on the encoding the
// compiler assumes for this source.
const char* const kRussianEvening = "\xD0\x94\xD0\xBE\xD0\xB1\xD1\x80\xD1\x8B\xD0\xB9 \xD0\xB2\xD0\xB5\xD1\x87\xD0\xB5\xD1\x80.";
const char* const kRussianYes = "\xD0\x94\xD0\xB0.";
const char* const kRussianNo = "\xD0\x9D\xD0\xB5\xD1\x82.";

TEST_F(Strings, ExportWritesATemplateAPoFileAndACsv)
{
    const std::string file = conversation("");
    // The same command writes three formats, and only the output name differs between the runs.
    for (const char* name : {"talk.pot", "talk.ru.po", "talk.csv"}) {
        SCOPED_TRACE(name);
        const clitest::Result r = clitest::runCli({"strings", "export", file, "-o", tmp.file(name), "--language", "ru"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const core::TranslationCatalog back = core::readTranslationFile(tmp.file(name));
        // Must hold before entries[1] is read. The entries follow the tree: the spoken line, then
        // the choices "Yes." and "No.".
        ASSERT_EQ(back.entries.size(), 3u);
        EXPECT_EQ(back.entries[1].source, "Yes.");
        // All three runs are given --language ru, but only the PO file gives it back; the template
        // and the CSV come back without a language.
        EXPECT_EQ(back.language, std::string(name) == "talk.ru.po" ? "ru" : "");
    }
    // A choice carries the line spoken before it as context for the translator, and a reference
    // that names its dialog.
    EXPECT_NE(scratch::readBytes(tmp.file("talk.ru.po")).find("#. A choice\n#. Previous line: Good evening.\n#: talk.dlg:Dialog2\n"),
              std::string::npos);
}

TEST_F(Strings, ApplyWritesTheLanguagesCodePageAndListsWhatStaysUntranslated)
{
    const std::string file = conversation("");
    const std::string ru = translation("talk.ru.csv", kRussianEvening, kRussianYes, "");
    const std::string out = tmp.file("talk-ru.dlg");
    // No --code-page is given and the CSV has no field for a language; only its name, talk.ru.csv,
    // says "ru". The run still has to settle on Windows-1251.
    const clitest::Result r = clitest::runCli({"strings", "apply", file, ru, "-o", out});
    EXPECT_EQ(r.code, 0) << r.err;
    // A text without a translation is listed and kept as it was, but does not make the command
    // fail.
    EXPECT_EQ(r.err, "convoria-cli strings apply: untranslated: node 10 in Dialog2: \"No.\"\n"
                     "convoria-cli strings apply: 2 texts translated, 1 kept in the source language; written in "
                     "Windows-1251 (Cyrillic)\n");
    const std::string bytes = scratch::readBytes(out);
    EXPECT_NE(bytes.find("Text = " + core::utf8ToCodePage(kRussianEvening, 1251)), std::string::npos);
    // The first check converts its expected text with utf8ToCodePage; these bytes are written out
    // by hand, so a mistake in that function could not hide itself here.
    EXPECT_NE(bytes.find("Text = \xC4\xE0."), std::string::npos);  // Да. in 1251
    EXPECT_NE(bytes.find("Text = No."), std::string::npos);

    // Without a translated text, the build is today's save byte for byte.
    const std::string none = translation("none.csv", "", "", "");
    const clitest::Result same = clitest::runCli({"strings", "apply", file, none, "-o", tmp.file("same.dlg")});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(scratch::readBytes(tmp.file("same.dlg")), scratch::readBytes(file));
}

TEST_F(Strings, CharactersTheCodePageCannotHoldAreRefusedUnlessAllowed)
{
    const std::string file = conversation("");
    const std::string pl = translation("talk.csv", "Dobry wiecz\xC3\xB3r, \xC5\xBC\xC3\xB3\xC5\x82w.", "Tak.", "Nie.");
    const std::string out = tmp.file("talk-pl.dlg");
    // The option forces a Cyrillic code page on a Polish translation. Only the first text has
    // letters that 1251 lacks, hence "1 text" in the summary.
    const clitest::Result refused = clitest::runCli({"strings", "apply", file, pl, "-o", out, "--code-page", "1251"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "convoria-cli strings apply: node 5 in Dialog1: \"Text = Dobry wiecz\xC3\xB3r, "
                           "\xC5\xBC\xC3\xB3\xC5\x82w.\": characters that Windows-1251 (Cyrillic) cannot hold "
                           "(\xC3\xB3 \xC5\xBC \xC5\x82) written as \"?\"\n"
                           "convoria-cli strings apply: nothing written: 1 text would be shortened or changed in "
                           "Windows-1251 (Cyrillic) (give --allow-changes to write them so)\n");
    // A refusal must not leave a partly built conversation behind.
    EXPECT_FALSE(std::filesystem::exists(out));

    const clitest::Result allowed =
        clitest::runCli({"strings", "apply", file, pl, "-o", out, "--code-page", "1251", "--allow-changes"});
    EXPECT_EQ(allowed.code, 0) << allowed.err;
    EXPECT_NE(allowed.err.find("convoria-cli strings apply: changed: node 5 in Dialog1:"), std::string::npos);
    // Each character that cannot be stored becomes one question mark: one in the first word, and
    // three in a row before the final "w".
    EXPECT_NE(scratch::readBytes(out).find("Text = Dobry wiecz?r, ???w."), std::string::npos);

    // In its own code page (1250) the same translation builds without a word about changes.
    const clitest::Result own = clitest::runCli({"strings", "apply", file, pl, "-o", out, "--code-page", "1250"});
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(own.err.find("changed"), std::string::npos) << own.err;

    // A text over the length limit is refused as well.
    const std::string longer = translation("long.csv", std::string(300, 'x'), "", "");
    // The limit applies to the whole node text: the prefix "Text = " has 7 characters, so 300
    // letters make 307, which is over 255.
    const clitest::Result tooLong = clitest::runCli({"strings", "apply", file, longer, "-o", tmp.file("long.dlg")});
    EXPECT_EQ(tooLong.code, 1);
    EXPECT_NE(tooLong.err.find(": 307 characters cut to 255\n"), std::string::npos) << tooLong.err;
}

TEST_F(Strings, StatusCountsAndExitsAsLintDoes)
{
    const std::string file = conversation("");
    const std::string complete = translation("talk.ru.csv", kRussianEvening, kRussianYes, kRussianNo);
    const clitest::Result clean = clitest::runCli({"strings", "status", file, complete});
    EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
    // The report goes to standard output and starts with the path of the translation as it was
    // given.
    EXPECT_EQ(clean.out, complete + ": 3 translated, 0 untranslated, 0 fuzzy, 0 obsolete; written in Windows-1251 (Cyrillic)\n");

    const std::string partial = translation("part.ru.csv", kRussianEvening, "", "\xC5\x82");  // ł: not in 1251
    // Two different findings give code 3: node 8 has no translation, while node 10 has one that
    // the code page cannot hold. Node 10 still counts as translated, which makes 2 translated and
    // 1 untranslated.
    const clitest::Result r = clitest::runCli({"strings", "status", file, partial});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, partial + ": 2 translated, 1 untranslated, 0 fuzzy, 0 obsolete; written in Windows-1251 (Cyrillic)\n"
                     + file + ":8: Dialog2 untranslated: \"Yes.\"\n"
                     + file + ":10: \"Text = \xC5\x82\": characters that Windows-1251 (Cyrillic) cannot hold: \xC5\x82\n");
    const nlohmann::json j = nlohmann::json::parse(clitest::runCli({"strings", "status", file, partial, "--json"}).out);
    EXPECT_EQ(j["codePage"], 1251);
    EXPECT_EQ(j["translated"], 2);
    EXPECT_EQ(j["untranslated"], 1);
    // In JSON the untranslated texts stand under "kept", apart from "problems", so each list here
    // starts with its own finding.
    EXPECT_EQ(j["kept"][0]["index"], 8);
    EXPECT_EQ(j["problems"][0]["kind"], "unstorable-characters");

    // A translation file that cannot be read gives 1. The calls after it give 2, because the
    // command line itself is wrong: no translation named, an unknown code page, an unknown
    // subcommand, and an export without -o.
    EXPECT_EQ(clitest::runCli({"strings", "status", file, tmp.file("missing.po")}).code, 1);
    EXPECT_EQ(clitest::runCli({"strings", "status", file}).code, 2);
    EXPECT_EQ(clitest::runCli({"strings", "apply", file, complete, "-o", tmp.file("x.dlg"), "--code-page", "9999"}).code, 2);
    EXPECT_EQ(clitest::runCli({"strings", "translate", file}).code, 2);
    EXPECT_EQ(clitest::runCli({"strings", "export", file}).code, 2);
}

TEST_F(Strings, UpdateKeepsTranslationsAndMakesOldTextsObsolete)
{
    const std::string po = tmp.file("talk.ru.po");
    const std::string before = conversation("", "Good evening, traveller.");
    ASSERT_EQ(clitest::runCli({"strings", "export", before, "-o", po, "--language", "ru"}).code, 0);
    core::TranslationCatalog catalog = core::readTranslationFile(po);
    // Each translation repeats its source after "ru ", so the checks below can tell which old text
    // a translation came from.
    for (core::TranslationEntry& e : catalog.entries)
        e.translation = catalog.keep("ru " + std::string(e.source));
    // Copies the entry for "No." and gives it a source that the conversation does not contain; the
    // update has to turn it into the one obsolete entry.
    catalog.entries.push_back(catalog.entries[2]);
    catalog.entries.back().source = "Something said once.";
    core::writeTranslationFile(catalog, po, "talk.dlg");

    // Writes talk.dlg again with only the end of the first line changed, near enough to the old
    // text to be matched with it.
    const std::string after = conversation("", "Good evening, travellers!");
    // Input and output are the same file, so the old catalog has to be read in full before it is
    // replaced.
    const clitest::Result r = clitest::runCli({"strings", "export", after, "-o", po, "--update", po});
    EXPECT_EQ(r.code, 0) << r.err;
    // "Yes." and "No." are unchanged and stay translated, the edited line is fuzzy and the added
    // entry is obsolete.
    EXPECT_EQ(r.err, "convoria-cli strings export: 2 translated, 1 fuzzy, 0 untranslated, 1 obsolete\n");
    const std::string text = scratch::readBytes(po);
    // The fuzzy entry keeps the old translation and records the old source on the "#|" line, so a
    // translator can see what changed.
    EXPECT_NE(text.find("#, fuzzy, max-length:255\n#| msgid \"Good evening, traveller.\"\nmsgid \"Good evening, "
                        "travellers!\"\nmsgstr \"ru Good evening, traveller.\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n#~ msgid \"Something said once.\"\n"), std::string::npos) << text;
    // The second export was given no --language, so this value comes from the file being updated.
    EXPECT_NE(text.find("\"Language: ru\\n\""), std::string::npos);
}

#if KIT_CLI_FIT_CHECK
// Needs a real panel file, because the width of a line can only be judged against the panel's
// fonts and size.
TEST_F(Strings, StatusNamesTheTranslatedLinesThatDoNotFitThePanel)
{
    const std::string ini = fittest::writePanel(tmp, "DejaVu Sans#12", "DejaVu Sans#12");
    const std::string file = conversation(ini);
    // The starting point: the source text of node 5 fits, so a finding for it later comes from the
    // translation.
    ASSERT_EQ(clitest::runCli({"lint", file, "--program-folder", tmp.file("kit")}).out.find(":5:"), std::string::npos);
    const std::string de = translation("talk.de.csv", "Guten Abend, Reisender, das Hafentor schlie\xC3\x9Ft um Mitternacht.",
                                       "Ja.", "Nein, auf gar keinen Fall, niemals und nirgends.");
    const clitest::Result r = clitest::runCli({"strings", "status", file, de, "--json"});
    EXPECT_EQ(r.code, 3) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    std::vector<std::string> found;
    // Joins index and kind into one string such as "5 line-too-wide", so that has() can check both
    // at once and ignore other findings.
    for (const auto& p : j["problems"])
        found.push_back(std::to_string(p["index"].get<int>()) + " " + p["kind"].get<std::string>());
    const auto has = [&found](const char* problem) {
        return std::find(found.begin(), found.end(), problem) != found.end();
    };
    EXPECT_TRUE(has("5 line-too-wide")) << r.out;
    EXPECT_TRUE(has("10 choice-too-wide")) << r.out;
    const std::string text = clitest::runCli({"strings", "status", file, de}).out;
    // The message quotes only the start of a long text and ends it with an ellipsis, given here as
    // its three UTF-8 bytes.
    EXPECT_NE(text.find(file + ":5: \"Guten Abend, Reisender, das Hafentor\xE2\x80\xA6\": line 1 runs "), std::string::npos)
        << text;

    // The short translation fits where the long one does not.
    const std::string fr = translation("talk.fr.csv", "Bonsoir.", "Oui.", "Non.");
    const std::string fits = clitest::runCli({"strings", "status", file, fr}).out;
    EXPECT_EQ(fits.find(":5:"), std::string::npos) << fits;
    EXPECT_EQ(fits.find(":10:"), std::string::npos) << fits;
}
#endif

#ifndef _WIN32
// git shows a conversation as text through dump: one changed text is a one-line change.
TEST(GitTextconv, OneEditGivesAOneLineDiff)
{
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed";
    ScratchFolder repo;
    using namespace core::grammar;
    core::DialogTree tree;
    tree.addChild(tree.addTopLevel(rootText()), configText("/tmp/panel.ini"));
    // Twenty similar dialogs leave plenty of lines that must not show up in the diff when a single
    // one is edited.
    for (int i = 1; i <= 20; ++i) {
        core::DialogNode* d = tree.addTopLevel("Dialog" + std::to_string(i));
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(i % 2 == 0));
        tree.addChild(d, spokenText("Line number " + std::to_string(i) + "."));
    }
    const std::string file = repo.file("talk.dlg");
    core::save(tree, file);
    const std::string cd = "cd " + clitest::quoted(repo.path().string()) + " && ";
    // A commit needs a name and an e-mail address, so they are given on each call and the test
    // does not depend on the user's git settings.
    const std::string git = "git -c user.name=t -c user.email=t@example.org -c init.defaultBranch=main ";
    repo.put(".gitattributes", "*.dlg diff=dlg\n");
    // The setting is stored in the repository, where the later diff finds it; .gitattributes ties
    // *.dlg files to it. git runs the command with the name of a file added at the end, which
    // gives "dump FILE".
    const std::string setUp = cd + git + "init -q && " + git + "config diff.dlg.textconv " +
                              clitest::quoted(clitest::installedProgram() + " dump") + " && " + git + "add -A && " + git +
                              "commit -qm first";
    ASSERT_EQ(clitest::exitCode(std::system(setUp.c_str())), 0);
    // Root is top-level node 0, so 11 is Dialog11. Its children follow it directly in tree order:
    // type at +1, speaker at +2 and text at +3.
    tree.setText(tree.nodeAt(tree.treeIndexOf(tree.topLevelAt(11)) + 3), "Text = Line eleven, changed.");
    core::save(tree, file);
    const std::string diffFile = repo.file("diff.txt");
    // -U0 leaves out the unchanged lines around an edit. The output goes to a file because
    // std::system returns only a status.
    const std::string diff = cd + git + "diff --no-color -U0 -- talk.dlg > " + clitest::quoted(diffFile);
    // git diff returns 0 even when there are differences, unless it is asked for an exit code, so
    // 0 here means that it ran.
    ASSERT_EQ(clitest::exitCode(std::system(diff.c_str())), 0);
    const std::string text = scratch::readBytes(diffFile);
    std::vector<std::string> changed;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Keeps removed and added lines but not the "---" and "+++" file headers. For an empty
        // line, line[0] is the terminating null character, which matches neither sign.
        if ((line[0] == '-' || line[0] == '+') && line.rfind("---", 0) != 0 && line.rfind("+++", 0) != 0)
            changed.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    // The two spaces after the sign are dump's indentation for a child of a dialog.
    EXPECT_EQ(changed, (std::vector<std::string>{"-  Text = Line number 11.", "+  Text = Line eleven, changed."})) << text;
}
#endif

} // namespace
