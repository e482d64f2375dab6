// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FreedesktopFileTypes.h"

#include "core/Failure.h"
#include "core/KitFolder.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using core::FreedesktopFileTypes;
using scratch::ScratchFolder;
using scratch::readBytes;

// The freedesktop registration is the one of Linux and other Unix desktops; on Windows the
// file types go into the registry (WindowsRegistryTest.cpp).
#ifdef _WIN32
#define SKIP_ON_WINDOWS() \
    GTEST_SKIP() << "the freedesktop folders and tools belong to Unix desktops; Windows keeps file types in the registry"
#else
// Expands to a statement without effect, so the semicolon after the macro is valid and the test
// simply goes on.
#define SKIP_ON_WINDOWS() static_cast<void>(0)
#endif

namespace {

// The exact bytes expected for the default arguments of install(). The type name comes from the
// file type "Convoria File", the comment from the description and the glob from the extension.
const char* const kPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- Written by the file-type registration; removed again when the extension is unregistered. -->\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-convoria-file\">\n"
    "    <comment>Convoria for 3D Game Studio</comment>\n"
    "    <glob pattern=\"*.dlg\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// The user's folders in a scratch folder; tool runs are recorded instead of made.
class FreedesktopTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running. The constructor has already run by
    // then, so it does nothing that needs a Unix desktop.
    void SetUp() override { SKIP_ON_WINDOWS(); }
    FreedesktopTest()
        : data(folder.file("data")), config(folder.file("config")),
          types({data, config, {}}, [this](const std::vector<std::string>& argv) {
              runs.push_back(argv);
              // Reports success, as if the tool had been there and had worked.
              return true;
          })
    {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(config);
    }
    bool install(const std::string& program = "/opt/kit/Convoria", const std::string& extension = ".dlg")
    {
        // The argument "%1" is the registry's notation for the opened file; the desktop entry must
        // come out with "%f" in its place.
        return types.installExt(extension, "Convoria File", "Convoria for 3D Game Studio", program, "%1", 0);
    }
    std::string desktopExec() const
    {
        const std::string text = readBytes(folder.file("data/applications/convoria-file.desktop"));
        // The leading line break ties the match to the start of a line, so a key such as TryExec
        // is not taken for it. The searched text is six characters long, hence the value starts at
        // at + 6. For "\nExec=ab\n" found at 0, the next break is at 8 and the length is 8 - 0 - 6
        // = 2.
        const std::size_t at = text.find("\nExec=");
        return at == std::string::npos ? std::string() : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
    }

    // Members are initialised in this order, whatever the constructor's list says: data and config
    // need folder, and types needs data and config. Keep types last; its callback also writes to
    // runs.
    ScratchFolder folder;
    std::string data, config;
    std::vector<std::vector<std::string>> runs;
    FreedesktopFileTypes types;
};

TEST_F(FreedesktopTest, RegisteringWritesPackageDesktopEntryAndDefault)
{
    ASSERT_TRUE(install());
    EXPECT_EQ(readBytes(folder.file("data/mime/packages/convoria-file.xml")), kPackage);
    EXPECT_EQ(readBytes(folder.file("data/applications/convoria-file.desktop")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Convoria\n"
              "Comment=Convoria for 3D Game Studio\n"
              "Exec=\"/opt/kit/Convoria\" %f\n"
              "MimeType=application/x-convoria-file;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")),
              "[Default Applications]\napplication/x-convoria-file=convoria-file.desktop;\n");
    // Each run is a tool name followed by its one argument. The MIME tool gets the mime folder,
    // not the packages folder inside it, and the order of the two runs is part of the expectation.
    const std::vector<std::vector<std::string>> expectedRuns = {
        {"update-mime-database", folder.file("data/mime")},
        {"update-desktop-database", folder.file("data/applications")},
    };
    EXPECT_EQ(runs, expectedRuns);
}

// The second call leaves out the full stop, so the same bytes also mean that both spellings lead
// to the same file names and contents.
TEST_F(FreedesktopTest, RegisteringTwiceGivesTheSameBytes)
{
    ASSERT_TRUE(install());
    const auto once = folder.snapshot();
    ASSERT_TRUE(install("/opt/kit/Convoria", "dlg"));
    EXPECT_EQ(folder.snapshot(), once);
}

TEST_F(FreedesktopTest, UnregisteringRestoresTheFolders)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // present before registering
    };
    // The rows cover a list that registration has to create, one it has to extend and one with
    // CRLF line ends. In each, the user's bytes must come back exactly, so line ends and comments
    // may not be normalised on the way.
    const Case cases[] = {
        {"empty folders", {}},
        {"other packages, entries and defaults",
         {{"data/mime/packages/other.xml", "<mime-info/>\n"},
          {"data/applications/editor.desktop", "[Desktop Entry]\nName=Editor\n"},
          {"config/mimeapps.list",
           "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\ntext/plain=editor.desktop;\n"}}},
        {"default section in the middle",
         {{"config/mimeapps.list",
           "[Default Applications]\r\ntext/plain=editor.desktop;\r\n\r\n[Removed Associations]\r\nimage/png=x.desktop;\r\n"}}},
        {"list without default section",
         {{"config/mimeapps.list", "# mine\n[Added Associations]\nimage/png=viewer.desktop;\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one scratch folder, so both folders are emptied first; otherwise files of
        // an earlier row would end up in the next snapshot.
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(config);
        for (const auto& [path, bytes] : c.files)
            folder.put(path, bytes);
        const auto before = folder.snapshot();
        ASSERT_TRUE(install());
        // Without this check a registration that wrote nothing would pass the comparison after
        // unregistering.
        EXPECT_NE(folder.snapshot(), before);
        // The upper-case extension must find the registration made for ".dlg".
        EXPECT_TRUE(types.uninstallExt(".DLG"));
        EXPECT_EQ(folder.snapshot(), before);
    }
}

// The own entry goes in front of the other program's, because the first one listed is preferred,
// and the other stays behind it as the fallback. Registering again must not list the own entry
// twice, and unregistering takes out just that one.
TEST_F(FreedesktopTest, DefaultOfAnotherProgramForTheTypeComesBack)
{
    folder.put("config/mimeapps.list", "[Default Applications]\napplication/x-convoria-file=other.desktop;\n");
    ASSERT_TRUE(install());
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")),
              "[Default Applications]\napplication/x-convoria-file=convoria-file.desktop;other.desktop;\n");
    ASSERT_TRUE(install());
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")),
              "[Default Applications]\napplication/x-convoria-file=convoria-file.desktop;other.desktop;\n");
    ASSERT_TRUE(types.uninstallExt(".dlg"));
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")),
              "[Default Applications]\napplication/x-convoria-file=other.desktop;\n");
}

TEST_F(FreedesktopTest, UnregisteringWithoutOwnRegistrationChangesNothing)
{
    // Another program's package that claims *.dlg is not ours to remove.
    folder.put("data/mime/packages/other.xml",
               "<mime-info><mime-type type=\"text/x-other\"><glob pattern=\"*.dlg\"/></mime-type></mime-info>\n");
    folder.put("data/applications/other.desktop", "[Desktop Entry]\n");
    const auto before = folder.snapshot();
    EXPECT_FALSE(types.uninstallExt(".dlg"));
    EXPECT_FALSE(types.uninstallExt(""));
    // With a registration in place, ".txt" must still give false: the extension has to match, and
    // having registered something is not enough. The final snapshot shows that the other program's
    // files outlived the successful removal too.
    ASSERT_TRUE(install());
    EXPECT_FALSE(types.uninstallExt(".txt")) << "another extension";
    ASSERT_TRUE(types.uninstallExt(".dlg"));
    EXPECT_FALSE(types.uninstallExt(".dlg")) << "already gone";
    EXPECT_EQ(folder.snapshot(), before);
}

TEST_F(FreedesktopTest, RefusedInputWritesNothing)
{
    struct Case {
        const char* name;
        std::string extension, fileType, program;
    };
    // A full stop alone leaves no extension. Glob characters would widen the pattern, and a
    // separator cannot be part of a file name's ending. " !! " has no letter or digit from which
    // to build file and type names. A line break in the program path would start a new line in the
    // desktop entry.
    const Case cases[] = {
        {"empty extension", "", "Convoria File", "/opt/Convoria"},
        {"only a full stop", ".", "Convoria File", "/opt/Convoria"},
        {"glob characters", ".d*g", "Convoria File", "/opt/Convoria"},
        {"folder separator", ".d/g", "Convoria File", "/opt/Convoria"},
        {"type without letters", ".dlg", " !! ", "/opt/Convoria"},
        {"no program", ".dlg", "Convoria File", ""},
        {"line break in program", ".dlg", "Convoria File", "/opt/Con\nvoria"},
    };
    const auto before = folder.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(types.installExt(c.extension, c.fileType, "d", c.program, "%1", 0));
        EXPECT_EQ(folder.snapshot(), before);
    }
    // A refusal must also come before the database tools are started.
    EXPECT_TRUE(runs.empty());
}

TEST_F(FreedesktopTest, ExecQuotesTheProgramPath)
{
    struct Case {
        const char* program;
        const char* exec;  // as it stands in the file
    };
    // Two layers of escaping meet here. Inside the quotes, a backslash goes before a dollar sign,
    // backquote, double quote or backslash; then the desktop file's string rules double each
    // backslash. So $ becomes \$ and then \\$, and a single backslash becomes two and then four. A
    // percent sign is doubled because a single one starts a field code. The C++ literals double
    // the backslashes once more.
    const Case cases[] = {
        {"/opt/my kit/Convoria", "\"/opt/my kit/Convoria\" %f"},
        {"/opt/$HOME/`x`/Convoria", "\"/opt/\\\\$HOME/\\\\`x\\\\`/Convoria\" %f"},
        {"/opt/\"q\"/100%/Convoria", "\"/opt/\\\\\"q\\\\\"/100%%/Convoria\" %f"},
        {"/opt/back\\slash/Convoria", "\"/opt/back\\\\\\\\slash/Convoria\" %f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The rows register one after another without unregistering, so each must replace the Exec
        // line of the row before.
        ASSERT_TRUE(install(c.program));
        EXPECT_EQ(desktopExec(), c.exec);
    }
}

// A plain file occupies the folder's name, so creating the folder fails. This is reported as
// false, not raised.
TEST_F(FreedesktopTest, FolderThatCannotBeMadeGivesFalse)
{
    folder.put("data/applications", "a file where the folder should be");
    EXPECT_FALSE(install());
}

// A folder stands where the list should be, which makes opening it fail. The failure must be
// raised: treating an unreadable list as an empty one would mean writing a new list without the
// user's other defaults.
TEST_F(FreedesktopTest, UnreadableDefaultListRaisesAFailure)
{
    std::filesystem::create_directories(folder.file("config/mimeapps.list"));
    try {
        install();
        FAIL() << "no failure raised";
    } catch (const core::Failure& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + folder.file("config/mimeapps.list") + "\". Is a directory");
    }
}

// The default list edited for one MIME type: each case gives the list as registering leaves it
// and as unregistering then leaves it. Both are idempotent, and only the type's own entries in
// "[Default Applications]" sections change.
TEST(FreedesktopDefaultList, ChangesExactlyItsOwnEntry)
{
    const std::string mime = "application/x-convoria-file";
    const std::string id = "convoria-file.desktop";
    const std::string entry = mime + "=" + id + ";\n";
    const std::string header = "[Default Applications]\n";
    // A new entry goes into the first default section, right below its header when that section is
    // empty, and a missing section is added at the end. An existing entry is edited in place, with
    // the own id moved to the front. On removal, a lone section left empty loses its header, so
    // header + entry becomes an empty list, while lists with two such headers keep both.
    const struct {
        const char* name;
        std::string before, registered, unregistered;
    } cases[] = {
        {"no list", "", header + entry, ""},
        {"other sections only", "[Added Associations]\nx/y=a.desktop;\n",
         "[Added Associations]\nx/y=a.desktop;\n" + header + entry, "[Added Associations]\nx/y=a.desktop;\n"},
        {"entry of another program", header + mime + "=other.desktop;\n", header + mime + "=" + id + ";other.desktop;\n",
         header + mime + "=other.desktop;\n"},
        {"the user's empty section before the one holding the entry", header + header + entry, header + header + entry,
         header + header},
        {"entry in the second of two sections", header + "a/b=a.desktop;\n" + header + mime + "=other.desktop;\n",
         header + "a/b=a.desktop;\n" + header + mime + "=" + id + ";other.desktop;\n",
         header + "a/b=a.desktop;\n" + header + mime + "=other.desktop;\n"},
        {"repeated empty sections", header + header, header + entry + header, header + header},
        {"entry in both sections", header + mime + "=a.desktop;" + id + ";\n" + header + entry,
         header + mime + "=" + id + ";a.desktop;\n" + header + entry, header + mime + "=a.desktop;\n" + header},
        {"section between others", "[A]\nk=v\n" + header + "\n[B]\nl=w\n",
         "[A]\nk=v\n" + header + entry + "\n[B]\nl=w\n", "[A]\nk=v\n\n[B]\nl=w\n"},
        {"entry of a type in another section is no default", "[Added Associations]\n" + entry,
         "[Added Associations]\n" + entry + header + entry, "[Added Associations]\n" + entry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string registered = FreedesktopFileTypes::withDefaultApplication(c.before, mime, id);
        EXPECT_EQ(registered, c.registered);
        // Run on its own result the edit must change nothing, or repeated registrations would make
        // the list grow.
        EXPECT_EQ(FreedesktopFileTypes::withDefaultApplication(registered, mime, id), registered);
        // Starts from the registered list, not from the original one, as a real unregistration
        // does. The result can differ from the original where that already held the own entry.
        const std::string unregistered = FreedesktopFileTypes::withoutDefaultApplication(registered, mime, id);
        EXPECT_EQ(unregistered, c.unregistered);
        EXPECT_EQ(FreedesktopFileTypes::withoutDefaultApplication(unregistered, mime, id), unregistered);
    }
}

// Carries the case of repeated headers through the real files. The second unregistration finds
// nothing of its own, so it must give false and must not tidy away the user's empty first section.
TEST_F(FreedesktopTest, UnregisteringTwiceWithRepeatedSectionsKeepsTheUsersList)
{
    const std::string mine = "[Default Applications]\n[Default Applications]\ntext/plain=editor.desktop;\n";
    folder.put("config/mimeapps.list", mine);
    ASSERT_TRUE(install());
    EXPECT_TRUE(types.uninstallExt(".dlg"));
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")), mine);
    EXPECT_FALSE(types.uninstallExt(".dlg"));
    EXPECT_EQ(readBytes(folder.file("config/mimeapps.list")), mine);
}

// An installed Convoria: <prefix>/bin/Convoria beside <prefix>/share/applications/<id>.desktop.
class InstalledProgramTest : public FreedesktopTest {
protected:
    InstalledProgramTest()
    {
        folder.put("usr/bin/Convoria", "program");
        // The share folder is found from the program's folder by a relative path, the same one the
        // program uses, so the test does not fix the layout itself.
        const std::filesystem::path share = std::filesystem::path(folder.file("usr/bin")) / core::installedShareRelative();
        std::filesystem::create_directories(share / "applications");
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(share / "applications" / kId) << "[Desktop Entry]\nName=Convoria\n";
        // Resolves dot parts and symbolic links, giving the plain form in which a desktop would
        // list the folder among its data folders.
        shareFolder = std::filesystem::weakly_canonical(share).string();
    }
    // A registrar whose desktop reads the installation's share folder (or not).
    FreedesktopFileTypes installedTypes(bool shareIsRead)
    {
        // The share folder comes second and with a slash at its end, so the lookup has to go past
        // a folder that does not exist and may not depend on the exact spelling of the path.
        FreedesktopFileTypes t({data, config, {"/nowhere", shareIsRead ? shareFolder + "/" : "/usr/share"}},
                               [](const std::vector<std::string>&) { return true; });
        // Has to be set before the registrar is used; it names the desktop entry that
        // installedDesktopEntry() looks for.
        t.setInstalledDesktopId(kId);
        return t;
    }
    std::string program() const { return folder.file("usr/bin/Convoria"); }
    std::string mimeapps() const { return readBytes(folder.file("config/mimeapps.list")); }

    static constexpr const char* kId = "org.convoria.Convoria.desktop";
    std::string shareFolder;
};

// When the desktop already reads an entry of the installation, registration makes that one the
// default and writes no desktop file of its own. The package and the default list are still
// written to the user's folders.
TEST_F(InstalledProgramTest, RegistersThroughTheInstalledDesktopEntry)
{
    folder.put("config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop;\n");
    const auto before = folder.snapshot();
    FreedesktopFileTypes installed = installedTypes(true);
    EXPECT_EQ(installed.installedDesktopEntry(program()), kId);
    ASSERT_TRUE(installed.installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio", program(), "%1", 0));
    // The expected package is the usual one plus a line before the root element that names the
    // desktop entry in use. The plain registrar below has no installed id, so the user's folders
    // are all it can learn the name from.
    EXPECT_EQ(readBytes(folder.file("data/mime/packages/convoria-file.xml")),
              std::string(kPackage).insert(std::string(kPackage).find("<mime-info"),
                                           "<!-- Default application: org.convoria.Convoria.desktop -->\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("data/applications"))) << "no entry of its own";
    EXPECT_EQ(mimeapps(), "[Default Applications]\ntext/plain=editor.desktop;\n"
                          "application/x-convoria-file=org.convoria.Convoria.desktop;\n");

    // A registrar that knows nothing of the installation removes that default all the same.
    ASSERT_TRUE(types.uninstallExt(".dlg"));
    EXPECT_EQ(folder.snapshot(), before);
}

// The installed entry counts only if two things hold: the desktop reads its share folder, and the
// program lies in that installation. The first two checks break one condition each. An empty
// result makes registration fall back to writing its own entry with the full program path.
TEST_F(InstalledProgramTest, AnEntryTheDesktopDoesNotReadIsNotUsed)
{
    FreedesktopFileTypes notRead = installedTypes(false);
    EXPECT_EQ(notRead.installedDesktopEntry(program()), "");
    FreedesktopFileTypes installed = installedTypes(true);
    EXPECT_EQ(installed.installedDesktopEntry(folder.file("elsewhere/Convoria")), "");
    ASSERT_TRUE(notRead.installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio", program(), "%1", 0));
    EXPECT_EQ(desktopExec(), "\"" + program() + "\" %f");
    EXPECT_EQ(mimeapps(), "[Default Applications]\napplication/x-convoria-file=convoria-file.desktop;\n");
}

// Both registrars work on the same user folders, so switching between them must clear what the
// other one left. A leftover desktop file or a second id in the list would offer the program
// twice.
TEST_F(InstalledProgramTest, RegisteringAgainReplacesTheEarlierRegistration)
{
    FreedesktopFileTypes installed = installedTypes(true);
    // First from a kit's own folder, then from the installation: one default, one entry.
    ASSERT_TRUE(install());
    ASSERT_TRUE(installed.installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio", program(), "%1", 0));
    EXPECT_FALSE(std::filesystem::exists(folder.file("data/applications/convoria-file.desktop")));
    EXPECT_EQ(mimeapps(), "[Default Applications]\napplication/x-convoria-file=org.convoria.Convoria.desktop;\n");
    // And back: the kit's own folder again.
    ASSERT_TRUE(install());
    EXPECT_EQ(desktopExec(), "\"/opt/kit/Convoria\" %f");
    EXPECT_EQ(mimeapps(), "[Default Applications]\napplication/x-convoria-file=convoria-file.desktop;\n");
    // Equal to the plain package again, so the line naming the installed entry is gone as well.
    EXPECT_EQ(readBytes(folder.file("data/mime/packages/convoria-file.xml")), kPackage);
}

TEST(FreedesktopNames, FileTypeSlug)
{
    SKIP_ON_WINDOWS();
    // Letters are lowered, and a run of other characters becomes one hyphen, with none at either
    // end. Bytes outside ASCII count as such characters: the two bytes of the first letter in the
    // fourth row are dropped, leaving "rger-typ". A name without letters or digits gives an empty
    // slug, for which registration refuses.
    const std::pair<const char*, const char*> cases[] = {
        {"Convoria File", "convoria-file"},
        {"  Convoria   File  ", "convoria-file"},
        {"My.Type_2", "my-type-2"},
        {"\xC3\x84rger Typ", "rger-typ"},
        {"!!!", ""},
    };
    for (const auto& [name, slug] : cases)
        EXPECT_EQ(core::fileTypeSlug(name), slug) << name;
}

TEST(FreedesktopNames, FoldersFromTheEnvironment)
{
    SKIP_ON_WINDOWS();
    struct Case {
        const char* dataHome;    // nullptr: unset
        const char* configHome;
        std::string expectedData, expectedConfig;
    };
    // An empty or relative value counts as unset, and the folder is then built from HOME. In the
    // last row both variables are present, yet both fall back.
    const Case cases[] = {
        {"/x/data", "/x/config", "/x/data", "/x/config"},
        {nullptr, nullptr, "/home/u/.local/share", "/home/u/.config"},
        {"relative/data", "", "/home/u/.local/share", "/home/u/.config"},
    };
#ifndef _WIN32
    const char* oldHome = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string savedHome = oldHome ? oldHome : "";
    for (const Case& c : cases) {
        setenv("HOME", "/home/u", 1);
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        c.configHome ? setenv("XDG_CONFIG_HOME", c.configHome, 1) : unsetenv("XDG_CONFIG_HOME");
        const core::FreedesktopFolders folders = core::freedesktopFoldersFromEnvironment();
        EXPECT_EQ(folders.dataHome, c.expectedData);
        EXPECT_EQ(folders.configHome, c.expectedConfig);
    }
    const char* oldDirs = std::getenv("XDG_DATA_DIRS");
    const std::string savedDirs = oldDirs ? oldDirs : "";
    // The value is split at colons, and empty or relative pieces are dropped, while a slash at the
    // end stays. If no piece is left, as with "relative", the two standard folders are used just
    // as for an unset variable.
    const std::pair<const char*, std::vector<std::string>> dirCases[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"/opt/share:relative::/usr/share/", {"/opt/share", "/usr/share/"}},
        {"relative", {"/usr/local/share", "/usr/share"}},
    };
    for (const auto& [dirs, expected] : dirCases) {
        dirs ? setenv("XDG_DATA_DIRS", dirs, 1) : unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(core::freedesktopFoldersFromEnvironment().dataDirs, expected) << (dirs ? dirs : "(unset)");
    }
    // The old pointer is only compared with null here; the text comes from the copy made before
    // the loop.
    oldDirs ? setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1) : unsetenv("XDG_DATA_DIRS");
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
#endif
}

TEST(FreedesktopTools, MimeDatabaseLearnsAndForgetsTheType)
{
    SKIP_ON_WINDOWS();
    if (core::findOnPath("update-mime-database").empty())
        GTEST_SKIP() << "update-mime-database is not installed";
    ScratchFolder folder;
    // Built without a callback, so the registrar really runs the tools. The data folder is a
    // scratch one, which keeps the user's own MIME database out of it.
    FreedesktopFileTypes types({folder.file("data"), folder.file("config"), {}});
    ASSERT_TRUE(types.installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio", "/opt/Convoria", "%1", 0));
    // The file globs2 is written by the tool, not by the registration, so finding the pattern
    // there proves that the tool ran and accepted the package.
    EXPECT_NE(readBytes(folder.file("data/mime/globs2")).find("application/x-convoria-file:*.dlg"), std::string::npos);
    ASSERT_TRUE(types.uninstallExt(".dlg"));
    // The tool must run again after the package is removed, or the type would linger in the
    // generated file.
    EXPECT_EQ(readBytes(folder.file("data/mime/globs2")).find("convoria"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.file("data/mime/packages/convoria-file.xml")));
}

// A tool that is not installed and an empty command line both give false instead of raising a
// failure. For a tool that does run, its exit status decides: "true" ends with 0 and "false" with
// a nonzero status.
TEST(FreedesktopTools, MissingToolIsNotRun)
{
    SKIP_ON_WINDOWS();
    EXPECT_FALSE(core::runInstalledTool({"no-such-tool-for-the-kit-tests"}));
    EXPECT_FALSE(core::runInstalledTool({}));
    if (!core::findOnPath("true").empty()) {
        EXPECT_TRUE(core::runInstalledTool({"true"}));
    }
    if (!core::findOnPath("false").empty()) {
        EXPECT_FALSE(core::runInstalledTool({"false"}));
    }
}

} // namespace
