// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileTypeRegistration.h"

#include "core/Failure.h"
#include "core/MemoryRegistry.h"
#include "RegistrationFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using core::MemoryRegistry;
using registration::failureText;
using registration::kProgram;
using registration::registerDlg;
using registration::registeredKeys;

namespace {

// Keys of other programs that no registration or unregistration may touch.
void addNeighbours(MemoryRegistry& registry)
{
    // Both default values hold text, so a later snapshot comparison notices a changed value as
    // well as a missing key.
    registry.openKey(".txt");
    registry.writeDefault(".txt", "txtfile");
    registry.openKey("txtfile\\Shell\\Open\\Command");
    registry.writeDefault("txtfile\\Shell\\Open\\Command", "notepad \"%1\"");
}

// The whole snapshot is compared, so a stray extra key fails the test just as a missing or wrong
// value does.
TEST(InstallExt, WritesTheFourValues)
{
    MemoryRegistry registry;
    ASSERT_TRUE(registerDlg(registry));
    EXPECT_EQ(registry.snapshot(), registeredKeys());
}

// The three registrations run on one registry. The second must add nothing, and the third must
// overwrite the old program path wherever it occurs, since the expected keys are built from the
// new path alone.
TEST(InstallExt, RegisteringTwiceLeavesTheSameValuesAndANewProgramPathReplacesTheOld)
{
    MemoryRegistry registry;
    ASSERT_TRUE(registerDlg(registry));
    ASSERT_TRUE(registerDlg(registry));
    EXPECT_EQ(registry.snapshot(), registeredKeys());
    ASSERT_TRUE(registerDlg(registry, ".dlg", "D:\\New Place\\Convoria.exe"));
    EXPECT_EQ(registry.snapshot(), registeredKeys("D:\\New Place\\Convoria.exe"));
}

// The expected keys are those of the default extension, so "dlg" must become ".dlg" before the
// first key is opened; a key named "dlg" would make the snapshots differ.
TEST(InstallExt, ExtensionWithoutFullStopGetsOne)
{
    MemoryRegistry registry;
    ASSERT_TRUE(registerDlg(registry, "dlg"));
    EXPECT_EQ(registry.snapshot(), registeredKeys());
}

// The third call passes a file type with a backslash, which as a key name would be a path to a
// subkey. The empty snapshot at the end shows that the checks come before any key is opened, so a
// refusal leaves nothing half made.
TEST(InstallExt, EmptyExtensionOrFileTypeWritesNothing)
{
    MemoryRegistry registry;
    EXPECT_FALSE(registerDlg(registry, ""));
    EXPECT_FALSE(core::InstallExt(registry, ".dlg", "", "d", kProgram, "%1", 0));
    EXPECT_FALSE(core::InstallExt(registry, ".dlg", "Bad\\Type", "d", kProgram, "%1", 0));
    EXPECT_TRUE(registry.snapshot().empty());
}

TEST(InstallExt, KeyThatCannotBeOpenedEndsWithFalseAndKeepsWhatWasWritten)
{
    struct Case {
        const char* refused;
        std::vector<std::string> kept;  // keys written before the refusal
    };
    // The rows follow the order in which registration opens its keys, and each row keeps what the
    // rows before it opened. Refusing DefaultIcon, for example, must still leave ".dlg" and
    // "Convoria File" with their final values, because nothing is rolled back.
    const Case cases[] = {
        {".dlg", {}},
        {"Convoria File", {".dlg"}},
        {"Convoria File\\DefaultIcon", {".dlg", "Convoria File"}},
        {"Convoria File\\Shell\\Open\\Command", {".dlg", "Convoria File", "Convoria File\\DefaultIcon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        MemoryRegistry registry;
        registry.refuseOpen.insert(c.refused);
        EXPECT_FALSE(registerDlg(registry));
        const auto keys = registry.snapshot();
        const auto all = registeredKeys();
        for (const std::string& key : c.kept)
            EXPECT_EQ(keys.at(key), all.at(key));
        // A refused key must not appear at all, not even without a value.
        EXPECT_EQ(keys.count(c.refused), 0u);
    }
}

// Here the key opens but its value is refused, and that raises a failure, whereas a key that
// cannot be opened gives false. Callers therefore have to handle both ways of failing.
TEST(InstallExt, ValueThatCannotBeWrittenRaisesFailedToSetData)
{
    for (const char* key : {".dlg", "Convoria File", "Convoria File\\DefaultIcon", "Convoria File\\Shell\\Open\\Command"}) {
        SCOPED_TRACE(key);
        MemoryRegistry registry;
        registry.refuseWrite.insert(key);
        EXPECT_EQ(failureText([&] { registerDlg(registry); }), "Failed to set data for ''");
        EXPECT_EQ(registry.snapshot().at(key), "") << "the key was made, its value not written";
    }
}

// The extension key goes first, then the tree of the file type from the leaves up: Command before
// Open, Open before Shell, and the type key last. Windows does not delete a key that still has
// subkeys with its plain delete call, so a parent must wait for its children.
TEST(UnInstallExt, RemovesBothKeysSubkeysFirstAndNothingElse)
{
    MemoryRegistry registry;
    addNeighbours(registry);
    const auto before = registry.snapshot();
    ASSERT_TRUE(registerDlg(registry));
    EXPECT_TRUE(core::UnInstallExt(registry, ".dlg"));
    EXPECT_EQ(registry.snapshot(), before);
    const std::vector<std::string> order = {".dlg",
                                            "Convoria File\\DefaultIcon",
                                            "Convoria File\\Shell\\Open\\Command",
                                            "Convoria File\\Shell\\Open",
                                            "Convoria File\\Shell",
                                            "Convoria File"};
    EXPECT_EQ(registry.deleted, order);
}

TEST(UnInstallExt, CasesThatChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(MemoryRegistry&)> arrange;
        const char* extension;
    };
    // The key path row points ".dlg" at a subkey of a type that does exist; following it would
    // delete part of a tree. In the last row the first deletion is refused, and since the
    // extension key comes first, the type must stay whole.
    const Case cases[] = {
        {"not registered", [](MemoryRegistry&) {}, ".dlg"},
        {"empty extension", [](MemoryRegistry& r) { registerDlg(r); }, ""},
        {"file type key missing",
         [](MemoryRegistry& r) { r.openKey(".dlg"); r.writeDefault(".dlg", "Gone Type"); }, ".dlg"},
        {"extension without value", [](MemoryRegistry& r) { r.openKey(".dlg"); }, ".dlg"},
        {"empty value", [](MemoryRegistry& r) { r.openKey(".dlg"); r.writeDefault(".dlg", ""); }, ".dlg"},
        {"value that is a key path",
         [](MemoryRegistry& r) { registerDlg(r); r.writeDefault(".dlg", "Convoria File\\Shell"); }, ".dlg"},
        {"extension key cannot be deleted",
         [](MemoryRegistry& r) { registerDlg(r); r.refuseDelete.insert(".dlg"); }, ".dlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistry registry;
        addNeighbours(registry);
        c.arrange(registry);
        // Taken after the arrangement, so the comparison covers what the row itself registered as
        // well as the neighbours.
        const auto before = registry.snapshot();
        EXPECT_FALSE(core::UnInstallExt(registry, c.extension));
        EXPECT_EQ(registry.snapshot(), before);
        EXPECT_TRUE(registry.deleted.empty());
    }
}

// Unregistering trusts the value of the extension key and does not ask who wrote it: the type
// named there goes with its whole tree, even one with an Edit command that registration never
// makes. Passing "DLG" also shows that case and a missing full stop do not matter.
TEST(UnInstallExt, DeletesTheTypeOfAnotherProgramThatTheExtensionPointsTo)
{
    MemoryRegistry registry;
    addNeighbours(registry);
    const auto before = registry.snapshot();
    registry.openKey(".dlg");
    registry.writeDefault(".dlg", "Other.Dialog");
    registry.openKey("Other.Dialog\\Shell\\Edit\\Command");
    registry.writeDefault("Other.Dialog\\Shell\\Edit\\Command", "other.exe %1");
    EXPECT_TRUE(core::UnInstallExt(registry, "DLG"));
    EXPECT_EQ(registry.snapshot(), before);
}

// The extension key is deleted before the type, so a refusal at the type key leaves a
// half-finished state: ".dlg" is gone while the Command key deep in the type's tree remains. The
// result false tells the caller so.
TEST(UnInstallExt, TypeKeyThatCannotBeDeletedGivesFalseAfterTheExtensionWent)
{
    MemoryRegistry registry;
    registerDlg(registry);
    registry.refuseDelete.insert("Convoria File");
    EXPECT_FALSE(core::UnInstallExt(registry, ".dlg"));
    EXPECT_FALSE(registry.keyExists(".dlg"));
    EXPECT_TRUE(registry.keyExists("Convoria File\\Shell\\Open\\Command"));
}

// A value of the wrong type raises a failure, unlike a missing or empty value, which gives false.
// It is noticed while reading, before the first deletion, so the snapshot stays the same.
TEST(UnInstallExt, ValueOfAnotherTypeRaisesInvalidDataType)
{
    MemoryRegistry registry;
    registerDlg(registry);
    registry.setDefaultOfOtherType(".dlg");
    const auto before = registry.snapshot();
    EXPECT_EQ(failureText([&] { core::UnInstallExt(registry, ".dlg"); }), "Invalid data type for ''");
    EXPECT_EQ(registry.snapshot(), before);
}

TEST(RegistryFileTypes, PassesThroughToTheRegistry)
{
    MemoryRegistry registry;
    core::RegistryFileTypes types(registry);
    EXPECT_TRUE(types.installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio", kProgram, "%1", 0));
    EXPECT_EQ(registry.snapshot(), registeredKeys());
    // The first call removes the registration and the second finds no extension key, so both
    // results of the wrapped function come through.
    EXPECT_TRUE(types.uninstallExt(".dlg"));
    EXPECT_FALSE(types.uninstallExt(".dlg"));
    EXPECT_TRUE(registry.snapshot().empty());
}

} // namespace
