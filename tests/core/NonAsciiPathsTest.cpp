// SPDX-License-Identifier: GPL-3.0-or-later
// Conversations, PanelConfigs, projects and the recent-file list in folders whose names lie
// outside ASCII and outside Windows-1252 ("Мои документы"). The paths stay UTF-8 inside the
// kit; the texts inside the formats stay Windows-1252.
#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"
#include "core/PlatformFiles.h"
#include "core/ProjectGenerator.h"
#include "core/RecentFiles.h"

#include "PlatformText.h"
#include "ScratchFolder.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using core::nativePath;
using platform::kSeparator;

namespace {

// The names are written as UTF-8 bytes, so they do not depend on the character set in which the
// compiler reads the source.
const std::string kJoerg = "J\xC3\xB6rg";                                     // Jörg
const std::string kMyDocuments = "\xD0\x9C\xD0\xBE\xD0\xB8 \xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5"
                                 "\xD0\xBD\xD1\x82\xD1\x8B";                   // Мои документы
const std::string kConversation = "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB3\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x80.dlg";  // Разговор.dlg
const std::string kPanel = "\xD0\x9F\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBB\xD1\x8C.ini";                      // Панель.ini
// The literal is split because a hex escape takes in every hex digit that follows: without the gap
// the e would become part of \x9F.
const std::string kGreeting = "Gr\xC3\xBC\xC3\x9F" "e";                                                 // Grüße
const std::string kProject = "\xD0\x9C\xD0\xBE\xD0\xB9 \xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82";  // Мой проект

// <temp>\Users\Jörg\Мои документы\ as the folder of the files; its own trailing separator.
class NonAsciiPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders end with a separator, so the tests can append a file name directly. The
        // names added in home fit Windows-1252, those in documents do not; tests choose between
        // the two by whether a path has to be stored in that code page.
        home = (tmp.path() / "Users" / fs::u8path(kJoerg)).u8string() + kSeparator;
        documents = home + kMyDocuments + kSeparator;
        fs::create_directories(nativePath(documents));
    }
    // Lists one level only, with subfolders included, and returns UTF-8 names. As a set it does
    // not depend on the order in which the system lists them.
    static std::set<std::string> namesIn(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(nativePath(folder)))
            names.insert(entry.path().filename().u8string());
        return names;
    }
    static std::string bytesOf(const std::string& path)
    {
        // Binary mode keeps CR LF as it is on Windows. A file that cannot be opened gives an empty
        // string.
        std::ifstream in(nativePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(nativePath(path).parent_path());
        std::ofstream(nativePath(path), std::ios::binary) << bytes;
    }

    scratch::ScratchFolder tmp;
    std::string home;
    std::string documents;
};

TEST_F(NonAsciiPaths, ConversationSavesOpensAndIsReplacedInPlace)
{
    core::DialogTree tree;
    core::DialogNode* root = fixtures::addRoot(tree);
    // The path lies in home because the file stores it as Windows-1252; the name of the documents
    // folder would not survive the saving.
    tree.addChild(root, core::grammar::configText(home + "panel.ini"));
    fixtures::addSpoken(tree, kGreeting + ", " + kJoerg);
    const std::string path = documents + kConversation;

    core::save(tree, path);
    core::save(tree, path);  // the second save replaces the first
    // Exactly one name is expected, so a temporary or backup file left by either save would fail
    // too.
    EXPECT_EQ(namesIn(documents), std::set<std::string>{kConversation});

    const std::string bytes = bytesOf(path);
    EXPECT_NE(bytes.find("Text = Gr\xFC\xDF" "e, J\xF6rg"), std::string::npos) << "texts are Windows-1252";
    // A path inside the file is text like any other and is converted as well, although the path of
    // the file itself stays UTF-8.
    EXPECT_NE(bytes.find("Config = " + core::utf8ToCp1252(home) + "panel.ini"), std::string::npos);

    core::DialogTree reread;
    // Loading turns the Windows-1252 texts back into UTF-8, so both trees can be compared text by
    // text in tree order.
    core::load(reread, path);
    std::vector<std::string> before, after;
    tree.forEach([&](const core::DialogNode* n) { before.emplace_back(n->text()); });
    reread.forEach([&](const core::DialogNode* n) { after.emplace_back(n->text()); });
    EXPECT_EQ(after, before);
}

TEST_F(NonAsciiPaths, MissingConversationNamesItsPathInTheError)
{
    // The folder exists but the file was not written, so it is the file that is missing.
    const std::string path = documents + kConversation;
    core::DialogTree tree;
    try {
        core::load(tree, path);
        // Reached only if load returns without throwing.
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        // The path must appear in full as UTF-8; a conversion to Windows-1252 on the way would
        // leave question marks in place of the Cyrillic letters.
        EXPECT_EQ(std::string(f.what()), "Cannot open file \"" + path + "\". No such file or directory");
    }
}

TEST_F(NonAsciiPaths, PanelConfigSavesAndLoads)
{
    core::PanelConfig config;
    // The ä has a Windows-1252 code, so the path can be stored in the file and read back without
    // loss.
    config.bgImage = home + "Bilder" + kSeparator + "b\xC3\xA4r.bmp";  // bär.bmp
    config.playerFont = "Arial#12b";
    config.startOn = "Scan";
    const std::string path = documents + kPanel;

    core::save_config(config, path);
    EXPECT_EQ(namesIn(documents), std::set<std::string>{kPanel});
    EXPECT_NE(bytesOf(path).find("bgimage=" + core::utf8ToCp1252(config.bgImage) + "\r\n"), std::string::npos);

    const core::PanelConfig loaded = core::load_config(path);
    EXPECT_EQ(loaded.bgImage, config.bgImage);
    EXPECT_EQ(loaded.playerFont, "Arial#12b");
    EXPECT_EQ(loaded.startOn, "Scan");
}

// Takes the place of the user: it answers the question for a project name with a fixed text and
// collects the messages, so that a failed generation can say why.
class AnswerName : public core::GeneratorPrompts {
public:
    explicit AnswerName(std::string name) : name_(std::move(name)) {}
    std::optional<std::string> askProjectName(const std::string&, const std::string&, const std::string&) override
    {
        return name_;
    }
    void message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;

private:
    std::string name_;
};

// The program folder, the PanelConfig, the conversation and the project all lie in folders
// outside Windows-1252; the pictures in a folder that Windows-1252 can name, as the
// PanelConfig stores their paths in that code page.
TEST_F(NonAsciiPaths, ProjectIsGeneratedFromAndIntoSuchFolders)
{
    const std::string program = documents + "Convoria" + kSeparator;
    // The folder in which the new project folder is expected; it exists before the generator runs.
    fs::create_directories(nativePath(program + "Projects"));
    put(program + "bin" + kSeparator + "Dialog.dll", "runtime");
    put(program + "bin" + kSeparator + "PanelEvent.wdl", "script");
    const std::string pictures = home + "Bilder" + kSeparator;
    core::PanelConfig config;
    int picture = 0;
    for (std::string* field : {&config.bgImage, &config.choiceUp, &config.choiceDown, &config.choiceOver,
                               &config.nextUp, &config.nextDown, &config.nextOver}) {
        *field = pictures + "b\xC3\xA4r " + std::to_string(++picture) + ".bmp";
        put(*field, "BM picture " + std::to_string(picture));
    }
    const std::string panel = documents + kPanel;
    core::save_config(config, panel);

    core::DialogTree tree;
    // The path of the panel has Cyrillic letters, which the saved document cannot hold. The tree
    // in memory still has it in full, and that tree is passed to the generator.
    tree.addChild(fixtures::addRoot(tree), core::grammar::configText(panel));
    fixtures::addSpoken(tree, kGreeting);
    const std::string document = documents + kGreeting + ".dlg";
    core::save(tree, document);

    AnswerName prompts(kProject);
    const core::GeneratorResult result = core::generateProject(tree, document, program, prompts);
    ASSERT_TRUE(result.completed) << (prompts.messages.empty() ? "" : prompts.messages.front());
    // The empty last part makes the path end with a separator, which the comparison and the file
    // names appended below both need.
    const std::string folder = program + platform::joined({"Projects", kProject, ""});
    EXPECT_EQ(result.projectFolder, folder);
    std::set<std::string> expected{"Dialog.dll", "PanelEvent.wdl", kPanel, kGreeting + ".dlg", "WDLAction.wdl"};
    for (const std::string& name : namesIn(pictures))
        expected.insert(name);
    // Five fixed names and seven pictures. The check notices a picture missing from the source
    // folder, which would otherwise shrink the expectation unseen.
    EXPECT_EQ(expected.size(), 12u);
    EXPECT_EQ(namesIn(folder), expected);
    // The conversation must arrive byte for byte, without being converted a second time.
    EXPECT_EQ(bytesOf(folder + kGreeting + ".dlg"), bytesOf(document));
    // The generated script names the file in Windows-1252, although the file on disk has the
    // Unicode name.
    EXPECT_NE(bytesOf(folder + "WDLAction.wdl").find("   StartDialog(\"Gr\xFC\xDF" "e.dlg\",\"PlayerName\",\"EntityName\");\r\n"),
              std::string::npos);
}

TEST_F(NonAsciiPaths, RecentListKeepsThePathsOfSuchFolders)
{
    const std::string inDocuments = documents + kConversation;  // Windows-1252 cannot hold it
    const std::string inHome = home + kGreeting + ".dlg";         // Windows-1252 can
    put(inDocuments, "x");
    put(inHome, "x");
    const std::string listPath = documents + "Recent.txt";

    core::RecentFiles list;
    // Each add also writes the list to the given path, so the file can be compared without a
    // separate save.
    list.add(inDocuments, listPath);
    list.add(inHome, listPath);
    // The newest entry comes first. Each line has its own encoding: Windows-1252 where that can
    // hold the path, otherwise the UTF-8 bytes unchanged. Unused places are filled up to five
    // lines with "empty".
    EXPECT_EQ(bytesOf(listPath), core::utf8ToCp1252(inHome) + "\r\n" + inDocuments + "\r\nempty\r\nempty\r\nempty\r\n");

    core::RecentFiles reread;
    reread.read(listPath);
    // Reading has to tell the two encodings apart line by line and gives UTF-8 for both. Positions
    // count from 0, so the third line is the first placeholder.
    EXPECT_EQ(reread.caption(0), inHome);
    EXPECT_EQ(reread.caption(1), inDocuments);
    EXPECT_TRUE(reread.isPlaceholder(2));
}

} // namespace
