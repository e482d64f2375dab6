// SPDX-License-Identifier: GPL-3.0-or-later
// lint --spelling and stats.
#include "RunCli.h"

#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/SafeFile.h"
#include "spelling/SpellChecker.h"
#include "../core/ScratchFolder.h"
#include "../core/TreeFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using clitest::runCli;

// KIT_TEST_DATA_DIR must expand to a string literal, because the compiler joins it to the path
// that follows.
const std::string kDictionaries = KIT_TEST_DATA_DIR "/spelling";

// Saves story.dlg in the caller's folder with four words that the test dictionary lacks: "Teh",
// "teh", "gaet" and "Zorblax". The tests below rely on these texts and on the order in which they
// are added, since lint names the node and the dialog of each finding.
std::string misspeltConversation(const scratch::ScratchFolder& folder)
{
    core::DialogTree t;
    fixtures::addRoot(t);
    fixtures::addSpoken(t, "Teh cat sat on teh mat.");
    fixtures::addDecision(t, {"Open the gaet", "Hello Zorblax"});
    const std::string path = folder.file("story.dlg");
    core::save(t, path);
    return path;
}

TEST(LintSpelling, ListsMisspeltWordsWithSuggestions)
{
    // Without Hunspell the lint run below could only fail, so the test is skipped before it makes
    // any files.
    if (!spelling::available())
        GTEST_SKIP() << "built without Hunspell";
    scratch::ScratchFolder folder;
    const std::string file = misspeltConversation(folder);
    const auto plain = runCli({"lint", file, "--program-folder", folder.path().string(), "--spelling", "xx_TEST",
                               "--dictionaries", kDictionaries});
    // Exit code 3 means that lint ran and found problems; 1 and 2 stand for input and usage
    // errors.
    EXPECT_EQ(plain.code, 3) << plain.err;
    // The number after the file name is a node index and not a text line: 4 is the spoken text, 7
    // and 9 are the two choice texts. The match stops after the first suggestion, so the
    // dictionary may offer more. "Teh" and "teh" are separate findings, and each suggestion keeps
    // the case of its word.
    EXPECT_NE(plain.out.find(file + ":4: Spelling: 'Teh' in Dialog1 (suggestions: The"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(file + ":4: Spelling: 'teh' in Dialog1 (suggestions: the"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find(file + ":7: Spelling: 'gaet' in Dialog2 (suggestions: gate"), std::string::npos);
    EXPECT_NE(plain.out.find(":9: Spelling: 'Zorblax' in Dialog2"), std::string::npos);

    // The word list beside the conversation holds "Zorblax".
    ASSERT_TRUE(core::writeFileSafely(folder.file("story.words"), "Zorblax\n"));
    // The list is found by its name, story.words next to story.dlg; no option points to it.
    const auto json = runCli({"lint", file, "--program-folder", folder.path().string(), "--json", "--spelling",
                              "xx_TEST", "--dictionaries", kDictionaries});
    EXPECT_EQ(json.code, 3);
    const nlohmann::json problems = nlohmann::json::parse(json.out);
    std::vector<std::string> spelt;
    for (const auto& p : problems) {
        // Lint may report other kinds of problem for this small conversation, and they must not
        // upset the comparison below.
        if (p["kind"] != "spelling")
            continue;
        spelt.push_back(p["message"].get<std::string>());
        // Has to stop the test here: reading a missing key of a const json object with [] is
        // undefined behaviour.
        ASSERT_TRUE(p.contains("suggestions"));
        EXPECT_FALSE(p["suggestions"].empty());
    }
    // Comparing whole vectors also checks the order and that "Zorblax" is gone. In JSON the
    // suggestions have their own field, so the message ends after the dialog's name.
    EXPECT_EQ(spelt, (std::vector<std::string>{"Spelling: 'Teh' in Dialog1", "Spelling: 'teh' in Dialog1",
                                               "Spelling: 'gaet' in Dialog2"}));
}

TEST(LintSpelling, WithoutTheOptionOrWithoutADictionary)
{
    scratch::ScratchFolder folder;
    const std::string file = misspeltConversation(folder);
    const auto without = runCli({"lint", file, "--program-folder", folder.path().string(), "--json"});
    EXPECT_EQ(without.out.find("spelling"), std::string::npos);
    const auto missing = runCli({"lint", file, "--spelling", "yy_NONE", "--dictionaries", kDictionaries});
    EXPECT_EQ(missing.code, 1);
    // This test runs in both kinds of build, so the expected message depends on whether spelling
    // is available.
    EXPECT_EQ(missing.err, spelling::available()
                               ? "convoria-cli lint: there is no dictionary for yy_NONE\n"
                               : "convoria-cli lint: spelling is not available in this build of convoria-cli (built "
                                 "without Hunspell)\n");
}

TEST(Stats, RowsForEachFileAndATotal)
{
    scratch::ScratchFolder folder;
    core::DialogTree a;
    fixtures::addRoot(a);
    fixtures::addSpoken(a, "Hello there, friend.");
    fixtures::addDecision(a, {"Yes", "No way"});
    core::save(a, folder.file("a.dlg"));
    core::DialogTree b;
    fixtures::addRoot(b);
    core::DialogNode* d1 = fixtures::addSpoken(b, "Don't go!", nullptr, false);
    // Dialog1 leads back to itself, so nothing leads on to Dialog2 and it counts as unreachable.
    b.addChild(d1, core::grammar::gotoText(1));
    fixtures::addSpoken(b, "Never reached");
    core::save(b, folder.file("b.dlg"));

    const auto json = runCli({"stats", folder.file("a.dlg"), folder.file("b.dlg"), "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json out = nlohmann::json::parse(json.out);
    ASSERT_EQ(out["files"].size(), 2u);
    const nlohmann::json& fa = out["files"][0];
    EXPECT_EQ(fa["dialogs"], 2);
    EXPECT_EQ(fa["decisions"], 1);
    EXPECT_EQ(fa["choices"], 2);
    // "Hello there, friend." has 20 characters with its spaces and punctuation; the choices give 3
    // + 6 = 9.
    EXPECT_EQ(fa["spoken"]["characters"], 20);
    EXPECT_EQ(fa["choiceTexts"]["characters"], 9);
    EXPECT_EQ(fa["unreachable"], nlohmann::json::array());
    const nlohmann::json& fb = out["files"][1];
    // Lists dialog numbers, not node indexes, while the total further down holds only how many
    // there are.
    EXPECT_EQ(fb["unreachable"], nlohmann::json::array({2}));
    EXPECT_EQ(fb["speakers"][0]["speaker"], "Entity");
    EXPECT_EQ(out["total"]["dialogs"], 4);
    EXPECT_EQ(out["total"]["unreachable"], 1);
    EXPECT_EQ(out["total"]["longestLine"]["text"], "Hello there, friend.");
    if (json.err.empty()) {  // the word count's plugin is there
        EXPECT_EQ(fa["spoken"]["words"], 3);
        EXPECT_EQ(fa["choiceTexts"]["words"], 3);
        EXPECT_EQ(fb["total"]["words"], 4);  // "Don't" is one word
        // 3 spoken and 3 choice words in a.dlg plus 4 in b.dlg make 10.
        EXPECT_EQ(out["total"]["total"]["words"], 10);
    } else {
        EXPECT_NE(json.err.find("word counts are not available"), std::string::npos);
    }

    const auto plain = runCli({"stats", folder.file("a.dlg")});
    ASSERT_EQ(plain.code, 0);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with "File".
    EXPECT_EQ(plain.out.rfind("File", 0), 0u);
    EXPECT_NE(plain.out.find("Unreachable dialogs: none"), std::string::npos);
    EXPECT_EQ(plain.out.find("\nTotal "), std::string::npos);  // no total row for one file

    EXPECT_EQ(runCli({"stats"}).code, 2);
    EXPECT_EQ(runCli({"stats", folder.file("none.dlg")}).code, 1);
}

} // namespace
