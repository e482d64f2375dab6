// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ProjectGenerator.h"

#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/PanelConfig.h"
#ifndef _WIN32
#include "ChildProcess.h"
#endif
#ifndef _WIN32
#include "FifoWatch.h"
#endif
#include "PlatformText.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;
using scratch::readBytes;
using scratch::ScratchFolder;
using scratch::writeBytes;

namespace {

// Runs core::generateProject on a small program folder built in a scratch folder and checks which
// files reach the project, which messages appear and which failures are thrown. The Generator
// fixture sets up pictures, a configuration, the runtime files and a conversation tree; a test
// changes some of these, queues answers and then calls run(). FakePrompts takes the user's place:
// it records what it is asked and told, and hands out the queued answers. Two bad endings are told
// apart: a message with completed left false, and a core::Failure for a file or folder that cannot
// be opened or created.
class FakePrompts : public core::GeneratorPrompts {
public:
    struct Question {
        std::string caption, prompt, proposed;
    };
    std::deque<std::optional<std::string>> answers;  // none left: Cancel
    std::vector<Question> questions;
    // Collects over several runs within one test; a test that checks it again looks at back() or
    // clears the list between runs.
    std::vector<std::string> messages;

    std::optional<std::string> askProjectName(const std::string& caption, const std::string& prompt,
                                              const std::string& proposed) override
    {
        questions.push_back({caption, prompt, proposed});
        // An empty queue and a queued nullopt both mean Cancel, which the generator treats as
        // taking the proposed name.
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const std::string& text) override { messages.push_back(text); }
};

std::string script(const std::string& dlgName, const std::string& startOn)
{
    // The expected script in full, with the conversation's file name and the start mode spliced
    // in. It is compared byte for byte, so the wording of the script's own comments counts as much
    // as its code.
    return "//The DLL functions and variables\r\n"
           "\r\n"
           "var dll_handle;\r\n"
           "dllfunction StartDialog(FileName,MyPlayerName,MyEntityName);\r\n"
           "dll_handle=dll_open(\"Dialog.dll\");\r\n"
           "\r\n"
           "//Assign this action to you takling entity\r\n"
           "\r\n"
           "function startMyDialog() {\r\n"
           "   StartDialog(\"" + dlgName + "\",\"PlayerName\",\"EntityName\");\r\n"
           "}\r\n"
           "\r\n"
           "ACTION myDialog {\r\n"
           "  my.enable_" + startOn + " = on;\r\n"
           "  my.trigger_range = 25;\r\n"
           "  my.event = startMyDialog;\r\n"
           "}\r\n";
}

std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> names;
    // directory_iterator throws on a missing folder, so that case returns an empty set instead. A
    // test that must tell a missing folder from an empty one asks is_directory or exists besides.
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
    return names;
}

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ends with a separator because tests build paths and expected messages by plain
        // concatenation, such as program + "Projects".
        program = (tmp.path() / "kit").string() + platform::kSeparator;
        // Made up front because the generator does not create Projects itself; without it a run
        // ends in a failure.
        fs::create_directories(program + "Projects");
        // The length is given because the data holds a zero byte: 19 characters of text and 3
        // bytes after them make 22. Without it the string would stop at the zero, and the copy
        // would not be tried on binary data.
        writeBytes(program + "bin/Dialog.dll", std::string("MZ stand-in runtime\0\x01\xFF", 22));
        writeBytes(program + "bin/PanelEvent.wdl", "// stand-in event script\r\n");
        src = (tmp.path() / "src").string() + "/";
        // The content starts with BM, the signature of a bitmap, and holds its own file name, so a
        // picture copied under the wrong name shows.
        for (const char* name : {"bg.bmp", "cu.bmp", "cd.bmp", "co.bmp", "nu.bmp", "nd.bmp", "no.bmp"})
            writeBytes(src + name, std::string("BM picture ") + name);
        ini = src + "panel.ini";
        // Written to a file that does not exist yet. [Main] comes last, which
        // StartModeIsSplicedUnchanged relies on when it cuts the text from there to the end.
        setIni({{"Appearance", "bgimage", src + "bg.bmp"},
                {"Appearance", "choiceup", src + "cu.bmp"},
                {"Appearance", "choicedown", src + "cd.bmp"},
                {"Appearance", "choiceover", src + "co.bmp"},
                {"Appearance", "nextup", src + "nu.bmp"},
                {"Appearance", "nextdown", src + "nd.bmp"},
                {"Appearance", "nextover", src + "no.bmp"},
                {"Main", "Starton", "Click"}});
        // This is just a path: neither the file nor its folder games is made here, so a run that
        // completes has taken the conversation from the tree and not from disk.
        document = (tmp.path() / "games" / "talk.dlg").string();
        core::DialogNode* root = tree.addTopLevel("Root");
        // Names the configuration the run reads. Other tests replace this entry through nodeAt(1),
        // so its place in the tree matters.
        tree.addChild(root, "Config = " + ini);
        core::DialogNode* dialog = tree.addTopLevel("Dialog");
        tree.addChild(dialog, "Text = Hello");
    }

    struct Entry {
        std::string section, key, value;
    };
    void setIni(const std::vector<Entry>& entries)
    {
        core::IniDocument doc = core::IniDocument::openForUpdate(ini);
        for (const Entry& e : entries)
            doc.writeString(e.section, e.key, e.value);
        doc.saveTo(ini);
    }

    // Reads the members when called, so a test can change document, program or tree right up to
    // this point.
    core::GeneratorResult run() { return core::generateProject(tree, document, program, prompts); }
    fs::path project(const std::string& name) const { return fs::path(program) / "Projects" / name; }

    ScratchFolder tmp;
    std::string program;
    std::string src;
    std::string ini;
    std::string document;
    core::DialogTree tree;
    FakePrompts prompts;
};

// Twelve files for a run without font or avatar files: seven pictures, two runtime files, the
// configuration, the conversation and the script.
const std::set<std::string> kFullProject = {"bg.bmp", "cu.bmp", "cd.bmp", "co.bmp", "nu.bmp", "nd.bmp", "no.bmp",
                                            "Dialog.dll", "PanelEvent.wdl", "panel.ini", "talk.dlg", "WDLAction.wdl"};

TEST_F(Generator, RootWithoutChildrenAsksNothing)
{
    core::DialogTree only;
    only.addTopLevel("Root");
    const auto result = core::generateProject(only, document, program, prompts);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Config file was not found!"});
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(listing(fs::path(program) / "Projects").empty());

    core::DialogTree empty;
    core::generateProject(empty, document, program, prompts);
    EXPECT_EQ(prompts.messages.back(), "Config file was not found!");
    EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(Generator, CancelCreatesTheProposedProject)
{
    const auto result = run();  // no answer queued: Cancel
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption, "Project name");
    EXPECT_EQ(prompts.questions[0].prompt, "Please enter a project name");
    EXPECT_EQ(prompts.questions[0].proposed, "talk");
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.projectName, "talk");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Project folder created successfully!"});
    EXPECT_EQ(listing(project("talk")), kFullProject);
    for (const char* name : {"bg.bmp", "cu.bmp", "nd.bmp"})
        EXPECT_EQ(readBytes((project("talk") / name).string()), readBytes(src + name));
    EXPECT_EQ(readBytes((project("talk") / "Dialog.dll").string()), readBytes(program + "bin/Dialog.dll"));
    EXPECT_EQ(readBytes((project("talk") / "PanelEvent.wdl").string()), readBytes(program + "bin/PanelEvent.wdl"));
    // The configuration is copied byte for byte; the picture paths in it are not rewritten to
    // point at the copies.
    EXPECT_EQ(readBytes((project("talk") / "panel.ini").string()), readBytes(ini));
    // The document does not exist on disk, so the tree is the one source for this copy.
    EXPECT_EQ(readBytes((project("talk") / "talk.dlg").string()), core::serializeDialog(tree));
}

TEST_F(Generator, ScriptIsSeventeenWindowsLines)
{
    prompts.answers.push_back(std::string("talk"));
    ASSERT_TRUE(run().completed);
    const std::string wdl = readBytes((project("talk") / "WDLAction.wdl").string());
    EXPECT_EQ(wdl, script("talk.dlg", "Click"));
    std::size_t lines = 0;
    for (std::size_t i = 0; (i = wdl.find("\r\n", i)) != std::string::npos; i += 2)
        ++lines;
    EXPECT_EQ(lines, 17u);
    // The first LF must belong to the first CR LF; a bare LF ahead of it would make the two
    // positions differ.
    EXPECT_EQ(wdl.find('\n'), wdl.find("\r\n") + 1);
    EXPECT_EQ(wdl.substr(wdl.size() - 3), "}\r\n");
    EXPECT_EQ(core::wdlActionScript("talk.dlg", "Click"), wdl);
}

TEST_F(Generator, StartModeIsSplicedUnchanged)
{
    struct Case {
        std::optional<std::string> starton;
        std::string line;
    };
    // Without the entry the script gets click in lower case. The other two cases show that the
    // given spelling is kept, as Scan and click come out just as they went in.
    const Case cases[] = {{std::string("Scan"), "  my.enable_Scan = on;\r\n"},
                          {std::nullopt, "  my.enable_click = on;\r\n"},
                          {std::string("click"), "  my.enable_click = on;\r\n"}};
    int n = 0;
    for (const Case& c : cases) {
        std::string text = readBytes(ini);
        // Cuts from [Main] to the end of the file, so that one case can leave the section out and
        // the others add it back as the last one.
        if (const auto at = text.find("[Main]"); at != std::string::npos)
            text.erase(at);
        if (c.starton)
            text += "[Main]\r\nStarton=" + *c.starton + "\r\n";
        writeBytes(ini, text);
        // Each case gets a project name of its own, because a run stops at a folder that exists.
        const std::string name = "p" + std::to_string(n++);
        prompts.answers.push_back(name);
        ASSERT_TRUE(run().completed);
        EXPECT_NE(readBytes((project(name) / "WDLAction.wdl").string()).find(c.line), std::string::npos) << c.line;
    }
}

TEST_F(Generator, WhatTheGameCannotUseOrWouldRunStopsTheRunBeforeAnythingIsCreated)
{
    writeBytes(src + "private.txt", "root:x:0:0:root:/root:/bin/bash\n");
    writeBytes(src + "sheet.bmp", "BM glyph sheet");
    static const char kFont[] = "\0\1\0\0 a TrueType font";  // a TrueType file starts 00 01 00 00
    // sizeof counts the whole array including the zeros inside; the -1 leaves out the terminator.
    writeBytes(src + "face.ttf", std::string(kFont, sizeof kFont - 1));
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::string document;  // empty: talk.dlg
        std::string message;
    };
    const std::string picture = src + "private.txt";
    // The background and nextover are the first and the last picture to be copied, so the check
    // has to cover the whole list before the run starts copying. The avatar case also sets a
    // readable EntityImage, so that the message can only be about PlayerImage.
    const std::vector<Case> cases = {
        {"a private file as the background", {{"Appearance", "bgimage", picture}}, "",
         "[Appearance] bgimage names \"" + picture + "\", which is not a picture the kit can read!"},
        {"a private file as the last picture", {{"Appearance", "nextover", picture}}, "",
         "[Appearance] nextover names \"" + picture + "\", which is not a picture the kit can read!"},
        {"a private file as an avatar",
         {{"CharacterTextBox", "AvatarEnabled", "1"},
          {"CharacterTextBox", "EntityImage", src + "bg.bmp"},
          {"CharacterTextBox", "PlayerImage", picture}},
         "",
         "[CharacterTextBox] PlayerImage names \"" + picture + "\", which is not a picture the kit can read!"},
        {"a private file as a font", {{"Font", "Textboxfont", picture}}, "",
         "[Font] Textboxfont names \"" + picture
             + "\", which is neither a font file nor a glyph sheet the kit can read!"},
        {"a private file as the player font", {{"Font", "PlayerFont", picture}}, "",
         "[Font] PlayerFont names \"" + picture
             + "\", which is neither a font file nor a glyph sheet the kit can read!"},
        {"script in the start mode", {{"Main", "Starton", "Click = on; exec(\"cmd.exe\",\"/c calc\"); my.x"}}, "",
         "[Main] Starton is \"Click = on; exec(\"cmd.exe\",\"/c calc\"); my.x\"; it must be Click or Scan!"},
        {"an empty start mode", {{"Main", "Starton", ""}}, "", "[Main] Starton is \"\"; it must be Click or Scan!"},
        {"script in the conversation's name", {}, "a\");exec(\"calc\");x.dlg",
         "The conversation's file name \"a\");exec(\"calc\");x.dlg\" cannot stand in the game script: it holds a "
         "quotation mark, a backslash or a control character!"},
        {"a line break in the conversation's name", {}, "two\nlines.dlg",
         "The conversation's file name \"two\nlines.dlg\" cannot stand in the game script: it holds a "
         "quotation mark, a backslash or a control character!"},
    };
    // Restored before each case because setIni adds and changes entries but does not remove them.
    const std::string pristine = readBytes(ini);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(ini, pristine);
        setIni(c.entries);
        prompts = FakePrompts();
        const std::string doc = c.document.empty() ? document : (tmp.path() / "games").string() + "/" + c.document;
        const core::GeneratorResult result = core::generateProject(tree, doc, program, prompts);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(prompts.messages, std::vector<std::string>{c.message});
        // The run is refused before the name is asked and before a folder is made. A picture that
        // is merely missing is found later, during copying, and leaves a project folder behind, as
        // UnsetPictureEndsTheRunWithItsPath shows.
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_TRUE(fs::is_empty(fs::path(program) / "Projects")) << "nothing is created";
    }

    // What the designer writes, and files the kit can read, still go through.
    writeBytes(ini, pristine);
    // Lower-case scan is accepted, a bitmap and a TrueType file both pass as fonts, and Arial#12b
    // is a descriptor that names no file.
    setIni({{"Main", "Starton", "scan"}, {"Font", "Textboxfont", src + "sheet.bmp"},
            {"Font", "Charactertextboxfont", src + "face.ttf"}, {"Font", "PlayerFont", "Arial#12b"}});
    prompts = FakePrompts();
    ASSERT_TRUE(run().completed) << (prompts.messages.empty() ? "" : prompts.messages.front());
    EXPECT_EQ(listing(project("talk")).count("face.ttf"), 1u);
    EXPECT_EQ(listing(project("talk")).count("sheet.bmp"), 1u);
}

TEST_F(Generator, WindowsDocumentPathGivesItsName)
{
    // Backslashes split the path on every system, not just on Windows, so the name is talk.dlg and
    // the proposal talk.
    document = "D:\\games\\talk.dlg";
    prompts.answers.push_back(std::string("talk"));  // the proposal confirmed untouched
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(prompts.questions.at(0).proposed, "talk");
    EXPECT_EQ(listing(project("talk")), kFullProject);
    EXPECT_EQ(readBytes((project("talk") / "WDLAction.wdl").string()), script("talk.dlg", "Click"));
}

TEST_F(Generator, ProgramFolderWithoutTrailingSeparator)
{
    program.pop_back();
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(listing(tmp.path() / "kit" / "Projects" / "talk"), kFullProject);
}

TEST_F(Generator, ExistingProjectChangesNothing)
{
    fs::create_directories(project("talk"));
    writeBytes((project("talk") / "mine.txt").string(), "keep");
    const auto result = run();
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"A project called talk already exists!"});
    EXPECT_EQ(listing(project("talk")), std::set<std::string>{"mine.txt"});
}

TEST_F(Generator, SecondRunStopsAtTheExistingFolder)
{
    ASSERT_TRUE(run().completed);
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(prompts.messages.back(), "A project called talk already exists!");
}

TEST_F(Generator, UnsetPictureEndsTheRunWithItsPath)
{
    setIni({{"Appearance", "bgimage", "C:\\"}});
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"C:\\ does not exist!"});
    // The folder is made before the first copy and is not taken back when that copy cannot start.
    EXPECT_TRUE(fs::is_directory(project("talk")));
    EXPECT_TRUE(listing(project("talk")).empty());
}

TEST_F(Generator, MissingConfigurationFileEndsAtTheBackground)
{
    tree.setText(tree.nodeAt(1), "Config = " + src + "gone.ini");
    EXPECT_FALSE(run().completed);
    // The message begins with a blank: entries of a missing configuration read as empty, so the
    // background's path in front of it is empty.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{" does not exist!"});
    EXPECT_TRUE(listing(project("talk")).empty());
}

TEST_F(Generator, MissingNextDownKeepsWhatWasCopied)
{
    setIni({{"Appearance", "nextdown", src + "missing.bmp"}});
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{src + "missing.bmp does not exist!"});
    // Shows the copying order: the background, the three choice pictures, nextup, nextdown and
    // then nextover. The run stops at nextdown, so nd.bmp and no.bmp are absent and the five files
    // before them stay.
    EXPECT_EQ(listing(project("talk")),
              (std::set<std::string>{"bg.bmp", "cu.bmp", "cd.bmp", "co.bmp", "nu.bmp"}));
}

TEST_F(Generator, MissingRuntimeFileEndsTheRun)
{
    fs::remove(program + "bin/PanelEvent.wdl");
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{program + platform::joined({"bin", "PanelEvent.wdl"}) + " does not exist!"});
    // Dialog.dll is copied before PanelEvent.wdl, and the conversation after it.
    EXPECT_EQ(listing(project("talk")).count("Dialog.dll"), 1u);
    EXPECT_EQ(listing(project("talk")).count("talk.dlg"), 0u);
}

// A PanelConfig as the panel designer writes it names the avatars in section CharacterImage
// and the fonts of the spoken texts as PlayerFont and EntityFont; all of them reach the project.
class DesignerFile : public Generator {
protected:
    void SetUp() override
    {
        // Has to come first, since src and ini get their values there.
        Generator::SetUp();
        for (const char* name : {"char.bmp", "player.bmp", "entity.bmp", "av1.bmp", "av2.bmp"})
            writeBytes(src + name, std::string("BM file ") + name);
        c.bgImage = src + "bg.bmp";
        c.choiceUp = src + "cu.bmp";
        c.choiceDown = src + "cd.bmp";
        c.choiceOver = src + "co.bmp";
        c.nextUp = src + "nu.bmp";
        c.nextDown = src + "nd.bmp";
        c.nextOver = src + "no.bmp";
        c.characterTextBoxFont = src + "char.bmp";
        c.playerFont = src + "player.bmp";
        c.entityFont = src + "entity.bmp";
        c.avatarEnabled = true;
        c.playerImage = src + "av1.bmp";
        c.entityImage = src + "av2.bmp";
    }
    void store(const std::vector<Entry>& extra = {})
    {
        // save_config keeps what a file already holds, so the old file goes first; otherwise
        // entries from SetUp or an earlier case would stay in.
        fs::remove(ini);
        core::save_config(c, ini);
        setIni(extra);
    }
    std::set<std::string> fullProjectWith(std::initializer_list<const char*> names) const
    {
        std::set<std::string> expected = kFullProject;
        expected.insert(names.begin(), names.end());
        return expected;
    }
    core::PanelConfig c;
};

TEST_F(DesignerFile, CopiesItsFontsAndAvatars)
{
    store();
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(listing(project("talk")), fullProjectWith({"char.bmp", "player.bmp", "entity.bmp", "av1.bmp", "av2.bmp"}));
    for (const char* name : {"player.bmp", "entity.bmp", "av1.bmp", "av2.bmp"})
        EXPECT_EQ(readBytes((project("talk") / name).string()), std::string("BM file ") + name);
}

TEST_F(DesignerFile, TheEntriesFollowTheirOwnRules)
{
    struct Case {
        const char* name;
        std::function<void(core::PanelConfig&)> change;
        std::vector<Entry> extra;
        std::set<std::string> copied;  // beyond the full project; empty with message: the run ends
        std::string message;           // empty: the run completes
    };
    const std::string missing = src + "missing.bmp";
    // The last two cases settle which section rules the avatars. CharacterTextBox does once it has
    // AvatarEnabled, even when that is 0; without that key CharacterImage does, and the missing
    // EntityImage in the other section does not stop the run.
    const Case cases[] = {
        {"avatars switched off", [](core::PanelConfig& x) { x.avatarEnabled = false; }, {},
         {"char.bmp", "player.bmp", "entity.bmp"}, ""},
        {"TrueType text fonts are no files", [](core::PanelConfig& x) {
             x.playerFont = "Arial#12";
             x.entityFont = "Times New Roman#10bi";
         }, {}, {"char.bmp", "av1.bmp", "av2.bmp"}, ""},
        {"a text font naming no file is skipped", [&](core::PanelConfig& x) { x.entityFont = missing; }, {},
         {"char.bmp", "player.bmp", "av1.bmp", "av2.bmp"}, ""},
        {"a missing entity avatar ends the run", [&](core::PanelConfig& x) { x.entityImage = missing; }, {}, {},
         missing + " does not exist!"},
        {"an unset player avatar ends the run", [](core::PanelConfig& x) { x.playerImage = "C:\\"; }, {}, {},
         "C:\\ does not exist!"},
        // A file that has its own section CharacterTextBox keeps to it, as before.
        {"CharacterTextBox decides where it has AvatarEnabled", [](core::PanelConfig&) {},
         {{"CharacterTextBox", "AvatarEnabled", "0"}}, {"char.bmp", "player.bmp", "entity.bmp"}, ""},
        {"CharacterTextBox without AvatarEnabled leaves it to CharacterImage", [](core::PanelConfig&) {},
         {{"CharacterTextBox", "EntityImage", missing}}, {"char.bmp", "player.bmp", "entity.bmp", "av1.bmp", "av2.bmp"},
         ""},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Brings the files and the fields of c back to their starting values after the case
        // before. The tree is not cleared and gains the same entries again, whose Config line
        // names the same path.
        SetUp();
        k.change(c);
        store(k.extra);
        const std::string name = "p" + std::to_string(n++);
        prompts.messages.clear();
        prompts.answers.push_back(name);
        const bool completed = run().completed;
        if (k.message.empty()) {
            EXPECT_TRUE(completed);
            std::set<std::string> expected = kFullProject;
            expected.insert(k.copied.begin(), k.copied.end());
            EXPECT_EQ(listing(project(name)), expected);
        } else {
            EXPECT_FALSE(completed);
            EXPECT_EQ(prompts.messages, std::vector<std::string>{k.message});
            // The script is made after the conversation copy, so its absence means that the run
            // ended before that step.
            EXPECT_EQ(listing(project(name)).count("WDLAction.wdl"), 0u);
        }
    }
}

TEST_F(Generator, FontsAreCopiedWhenTheyAreFiles)
{
    writeBytes(src + "text.bmp", "BMt");
    setIni({{"Font", "Textboxfont", src + "text.bmp"}, {"Font", "Charactertextboxfont", "Arial#12"}});
    ASSERT_TRUE(run().completed);
    std::set<std::string> expected = kFullProject;
    expected.insert("text.bmp");
    EXPECT_EQ(listing(project("talk")), expected);
}

TEST_F(Generator, AvatarsAreRequiredWhenEnabled)
{
    writeBytes(src + "text.bmp", "BMt");
    writeBytes(src + "player.bmp", "BMp");
    setIni({{"Font", "Textboxfont", src + "text.bmp"},
            {"CharacterTextBox", "AvatarEnabled", "1"},
            {"CharacterTextBox", "EntityImage", src + "nobody.bmp"},
            {"CharacterTextBox", "PlayerImage", src + "player.bmp"}});
    EXPECT_FALSE(run().completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{src + "nobody.bmp does not exist!"});
    // text.bmp is there and player.bmp is not, so fonts are copied before avatars and the entity's
    // picture before the player's.
    EXPECT_EQ(listing(project("talk")).count("text.bmp"), 1u);
    EXPECT_EQ(listing(project("talk")).count("player.bmp"), 0u);

    writeBytes(src + "nobody.bmp", "BMe");
    // A new name is needed because the ended run left the folder talk behind.
    prompts.answers.push_back(std::string("second"));
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(listing(project("second")).count("nobody.bmp"), 1u);
    EXPECT_EQ(listing(project("second")).count("player.bmp"), 1u);
}

TEST_F(Generator, SameFileNameIsCopiedOnce)
{
    writeBytes(src + "a/button.bmp", "BM choice button");
    writeBytes(src + "b/button.bmp", "BM next button");
    // Copies land side by side in the project folder, so both pictures would become button.bmp.
    // choiceup is copied before nextup and its file stays; the second is passed over without a
    // message.
    setIni({{"Appearance", "choiceup", src + "a/button.bmp"}, {"Appearance", "nextup", src + "b/button.bmp"}});
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Project folder created successfully!"});
    EXPECT_EQ(readBytes((project("talk") / "button.bmp").string()), "BM choice button");
}

TEST_F(Generator, ConversationCopyHoldsUnsavedChanges)
{
    fs::create_directories(tmp.path() / "games");
    core::save(tree, document);
    const std::string stored = readBytes(document);
    tree.addChild(tree.nodeAt(2), "Text = added after saving");
    ASSERT_TRUE(run().completed);
    EXPECT_EQ(readBytes((project("talk") / "talk.dlg").string()), core::serializeDialog(tree));
    // Guards the test itself: if the two texts were equal, the check above could not tell the tree
    // from the stored file.
    EXPECT_NE(core::serializeDialog(tree), stored);
    EXPECT_EQ(readBytes(document), stored);
}

TEST_F(Generator, ConversationWriterIsCalledOnceWithTheCopyPath)
{
    std::vector<std::string> paths;
    // The callback takes over the writing of the conversation; comparing the whole list checks the
    // path and the number of calls at once.
    core::generateProject(tree, document, program, prompts, [&](const std::string& p) { paths.push_back(p); });
    EXPECT_EQ(paths, std::vector<std::string>{(project("talk") / "talk.dlg").string()});
}

TEST_F(Generator, NeverSavedDocumentFailsAtTheConversationCopy)
{
    // No document path means no file name, so the proposal is empty and so is the name of the
    // conversation copy.
    document.clear();
    run();  // empty proposal, Cancel: the empty name names "Projects" itself
    EXPECT_EQ(prompts.questions.at(0).proposed, "");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"A project called  already exists!"});

    prompts.messages.clear();
    prompts.answers.push_back(std::string("untitled"));
    try {
        run();
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        // The empty last part makes joined end with a separator: the copy's path is the project
        // folder plus an empty file name, and no file can be created under that.
        const std::string folder = program + platform::joined({"Projects", "untitled", ""});
        EXPECT_EQ(std::string(f.what()).rfind("Cannot create file \"" + folder + "\"", 0), 0u)
            << f.what();
    }
    EXPECT_TRUE(prompts.messages.empty());
    const auto files = listing(project("untitled"));
    // The configuration is copied before the conversation, and the script is written after it.
    EXPECT_EQ(files.count("panel.ini"), 1u);
    EXPECT_EQ(files.count("WDLAction.wdl"), 0u);
}

TEST_F(Generator, MissingProjectsFolderIsNamed)
{
    // The error names the folder that is missing, not the first file the run would write.
    fs::remove_all(program + "Projects");
    const std::string missing = "The folder \"" + program + "Projects\" does not exist.";
    // talk is the name the run would propose and other is one that differs; both must lead to the
    // same report.
    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"talk", program + platform::joined({"Projects", "talk", ""})},
        {"other", program + platform::joined({"Projects", "other", ""})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        prompts.answers.push_back(std::string(c.name));
        try {
            run();
            // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the test.
            ADD_FAILURE() << "no failure";
        } catch (const core::Failure& f) {
            EXPECT_EQ(std::string(f.what()), "Cannot create the project folder \"" + c.folder + "\". " + missing);
        }
        EXPECT_FALSE(fs::exists(program + "Projects"));
        EXPECT_TRUE(prompts.messages.empty());
    }
}

TEST_F(Generator, NamesThatLeaveTheProjectsFolderWriteNothing)
{
    // An existing folder beside Projects, so ../Configs points at something real and still gets
    // the message about the name, not the one about an existing project.
    fs::create_directories(tmp.path() / "kit" / "Configs");
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        // "." and ".." name folders that exist: "Projects" itself and the program folder.
        {".", "A project called . already exists!"},
        {"..", "A project called .. already exists!"},
        // A path separator makes no folder name; that is said before anything is made.
        {"../evil", "The project name \"../evil\" cannot be a folder name!"},
        {"a/b", "The project name \"a/b\" cannot be a folder name!"},
        {"a\\b", "The project name \"a\\b\" cannot be a folder name!"},
        {"../../escape", "The project name \"../../escape\" cannot be a folder name!"},
        {"/tmp/abs", "The project name \"/tmp/abs\" cannot be a folder name!"},
        {"../Configs", "The project name \"../Configs\" cannot be a folder name!"},
        {"./", "The project name \"./\" cannot be a folder name!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // listing does not go into subfolders, so the scratch folder, kit, Projects and Configs
        // are each looked at in turn.
        const auto before = listing(tmp.path());
        const auto kitBefore = listing(tmp.path() / "kit");
        prompts.answers.push_back(c.name);
        prompts.messages.clear();
        const core::GeneratorResult result = run();
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.projectName, c.name);
        EXPECT_EQ(prompts.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(listing(tmp.path()), before);
        EXPECT_EQ(listing(tmp.path() / "kit"), kitBefore);
        EXPECT_TRUE(listing(tmp.path() / "kit" / "Projects").empty());
        EXPECT_TRUE(listing(tmp.path() / "kit" / "Configs").empty());
    }
    // The absolute name would land outside the scratch folder, which the listings above do not
    // cover.
    EXPECT_FALSE(fs::exists("/tmp/abs"));
    EXPECT_FALSE(core::isProjectFolderName("a/b"));
    EXPECT_FALSE(core::isProjectFolderName(""));
    EXPECT_TRUE(core::isProjectFolderName("my game"));
    EXPECT_TRUE(core::isProjectFolderName("a..b"));
}

TEST_F(Generator, DotNamesWithoutTheProjectsFolderFailWithoutWriting)
{
    fs::remove_all(program + "Projects");
    for (const std::string name : {".", ".."}) {
        SCOPED_TRACE(name);
        const auto kitBefore = listing(tmp.path() / "kit");
        prompts.answers.push_back(name);
#ifdef _WIN32
        if (name == "..") {
            // Windows resolves "Projects\..\" by its name alone, Projects or not: the program
            // folder, which exists, so the run ends as for an existing project.
            prompts.messages.clear();
            EXPECT_FALSE(run().completed);
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"A project called .. already exists!"});
            EXPECT_EQ(listing(tmp.path() / "kit"), kitBefore);
            continue;
        }
#endif
        // Elsewhere a path through the missing Projects cannot be resolved, so both names fail
        // just as an ordinary one does.
        try {
            run();
            ADD_FAILURE() << "no failure";
        } catch (const core::Failure& f) {
            EXPECT_EQ(std::string(f.what()), "Cannot create the project folder \"" + program
                                                 + platform::joined({"Projects", name, ""}) + "\". The folder \"" + program
                                                 + "Projects\" does not exist.");
        }
        EXPECT_EQ(listing(tmp.path() / "kit"), kitBefore);
    }
}

// A copy that fails after its source was found (here: the disk takes no more than 64 bytes per
// file) ends the run with the platform's error, and its partial file goes.
TEST_F(Generator, AFailedCopyEndsTheRunWithThePlatformError)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    // 2 + 4094 = 4096 bytes, well past the limit of 64. The BM at the start gets it through the
    // picture check, so the failure comes from the copy.
    writeBytes(src + "bg.bmp", "BM" + std::string(4094, 'B'));
    // A forked child works on its own copy of memory, so its outcome returns as text. The files it
    // leaves on disk can be checked from here.
    const std::string result = childprocess::run(
        [&] {
            try {
                return std::string(run().completed ? "completed" : "ended");
            } catch (const core::Failure& f) {
                return std::string(f.what());
            }
        },
        {false, 64});
    const std::string target = (project("talk") / "bg.bmp").string();
    EXPECT_EQ(result, "Cannot create file \"" + target + "\". " + core::systemErrorText(EFBIG));
    EXPECT_TRUE(fs::is_directory(project("talk")));
    EXPECT_TRUE(listing(project("talk")).empty());  // no partial bg.bmp, nothing after it
#endif
}

TEST_F(Generator, AConfigurationThatIsNoFileIsAnError)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO made with mkfifo; Windows has no such files";
#else
    fifowatch::FifoWatch fifo((tmp.path() / "src" / "pipe.ini").string());
    ASSERT_TRUE(fifo.made());
    // Neither can be read like a regular file: opening a FIFO for reading normally waits for a
    // writer, and /dev/zero has no end.
    for (const std::string& config : {fifo.path(), std::string("/dev/zero")}) {
        SCOPED_TRACE(config);
        tree.setText(tree.nodeAt(1), "Config = " + config);
        try {
            run();
            ADD_FAILURE() << "no failure";
        } catch (const core::Failure& f) {
            EXPECT_EQ(std::string(f.what()), "Cannot open file \"" + config + "\". Not a regular file");
        }
        EXPECT_TRUE(prompts.questions.empty());
        EXPECT_TRUE(listing(fs::path(program) / "Projects").empty());
    }
    // The refusal has to come from looking at the file type, before any open that could wait.
    EXPECT_FALSE(fifo.openedForReading());
#endif
}

TEST_F(Generator, ScriptThatCannotBeCreatedIsAFailure)
{
    // The conversation writer leaves a folder where the script should go.
    const auto writer = [&](const std::string& path) {
        // The conversation is saved as usual, so the run gets past this step and on to the script.
        core::save(tree, path);
        // create_directory makes one level, so this works because the project folder exists by the
        // time the writer is called.
        fs::create_directory(project("talk") / "WDLAction.wdl");
    };
    try {
        core::generateProject(tree, document, program, prompts, writer);
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        EXPECT_EQ(std::string(f.what()).rfind("Cannot create file \"" + (project("talk") / "WDLAction.wdl").string() + "\"", 0), 0u)
            << f.what();
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(listing(project("talk")).count("talk.dlg"), 1u);
}

TEST(GeneratorPaths, NamePartAcceptsBothSeparators)
{
    EXPECT_EQ(core::fileNamePart("D:\\games\\talk.dlg"), "talk.dlg");
    EXPECT_EQ(core::fileNamePart("/home/a/talk.dlg"), "talk.dlg");
    // The last separator of either kind counts, so the mix gives x.bmp.
    EXPECT_EQ(core::fileNamePart("C:/mixed\\dir/x.bmp"), "x.bmp");
    EXPECT_EQ(core::fileNamePart("plain.dlg"), "plain.dlg");
    // Nothing follows the last separator, so the name is empty.
    EXPECT_EQ(core::fileNamePart("C:\\"), "");
    EXPECT_EQ(core::fileNamePart(""), "");
}

} // namespace
