// SPDX-License-Identifier: GPL-3.0-or-later
// The file-type registration on the real Windows registry: every step goes through the
// registry functions of the system (under Wine in the cross build's test run).
#include <gtest/gtest.h>

#ifdef _WIN32
#include "core/Failure.h"
#include "core/FileTypeRegistration.h"
#include "core/PlatformFiles.h"
#include "core/WindowsRegistry.h"
#include "RegistrationFixtures.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

using core::fromWide;
using core::toWide;
using core::WindowsClassesRegistry;
using registration::failureText;
using registration::kProgram;
using registration::registerDlg;
using registration::registeredKeys;

namespace {

// Second program path, for registering again over an existing registration. It contains a space,
// which the quotes around the program in the open command have to cover.
const std::string kOtherProgram = "D:\\New Place\\Convoria.exe";

// Access lists in the security descriptor language. Each keeps WRITE_DAC for everyone, so
// the test can open the key up again before it removes it.
const wchar_t* const kReadOnly = L"D:P(A;;KR;;;WD)(A;;WD;;;WD)";  // no new subkeys, values or deletion
// In these lists the P keeps entries of the parent key from being inherited; without it an
// inherited full-access entry could undo the lock. The first WD in an entry is the right
// WRITE_DAC, the last one is the group Everyone.
const wchar_t* const kNoAccess = L"D:P(A;;WD;;;WD)";              // not even readable
const wchar_t* const kFullAccess = L"D:P(A;;KA;;;WD)";

// Replaces the access list of the key at path below parent and tells whether that worked. It
// serves both to lock a key and to open it up again, so it may ask for no right that a locked key
// refuses.
bool setAccess(HKEY parent, const std::wstring& path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    HKEY key = nullptr;
    // WRITE_DAC alone is requested because kReadOnly and kNoAccess both still grant it. Asking for
    // more, such as KEY_ALL_ACCESS, would fail on a locked key and unlockAll could not open it.
    LONG result = RegOpenKeyExW(parent, path.c_str(), 0, WRITE_DAC, &key);
    if (result == ERROR_SUCCESS) {
        result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        RegCloseKey(key);
    }
    // The conversion allocated the descriptor and leaves it to the caller, so it is freed whether
    // or not the key could be opened.
    LocalFree(descriptor);
    return result == ERROR_SUCCESS;
}

// Every key below path, as "Path\To\Key" mapped to its default value: "=text" for a string,
// "#" for another type, "" for none (the form of MemoryRegistry::snapshot).
void collect(HKEY parent, const std::wstring& path, const std::string& prefix, std::map<std::string, std::string>& out)
{
    HKEY key = nullptr;
    // A key that cannot be opened becomes an entry of its own instead of a gap. Below the top
    // level this overwrites the value that the calling round has just stored under the same name.
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        out[prefix.empty() ? "(root)" : prefix] = "(unreadable)";
        return;
    }
    std::vector<std::wstring> names;
    // A key name has at most 255 characters, so 256 leave room for the terminating null.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The call takes the buffer size in this variable and returns the name's length in it. It
        // has to be set anew each round, or a short name would shrink the buffer for the next one.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    // The names are gathered first and the handle closed before the recursion, so no chain of open
    // handles builds up along a deep path.
    RegCloseKey(key);
    for (const std::wstring& child : names) {
        const std::wstring childPath = path + L"\\" + child;
        // The top level has no prefix, so a child shows as "txtfile" and its own child as
        // "txtfile\Shell".
        const std::string shown = (prefix.empty() ? "" : prefix + "\\") + fromWide(child);
        DWORD type = 0;
        DWORD size = 0;
        // Asks for type and size alone. RRF_NOEXPAND lets an expandable string keep its own type,
        // so it ends up as "#" and cannot pass for a plain string.
        const LONG queried = RegGetValueW(parent, childPath.c_str(), nullptr, RRF_RT_ANY | RRF_NOEXPAND, &type,
                                          nullptr, &size);
        // Stays empty when the query fails, which is how a key without a default value shows.
        std::string value;
        if (queried == ERROR_SUCCESS && type == REG_SZ) {
            // The size is in bytes. With two-byte characters, 16 reported bytes give a buffer of
            // 9, one more than needed; c_str() below stops at the first null, so the padding does
            // not reach the result.
            std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
            RegGetValueW(parent, childPath.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size);
            value = "=" + fromWide(text.c_str());
        } else if (queried == ERROR_SUCCESS) {
            value = "#";
        }
        out[shown] = value;
        collect(parent, childPath, shown, out);
    }
}

// Two keys of this test below HKEY_CURRENT_USER stand for the machine's and the user's
// classes; they go again, with everything in them, when the test ends.
class WindowsRegistryTest : public ::testing::Test {
public:
    // Gives each test a base key of its own. The process ID separates test runs that go on at the
    // same time, the serial separates the tests within one process: process 4242 starts with
    // "4242-0", then "4242-1".
    void SetUp() override
    {
        static std::atomic<unsigned> serial{0};
        base_ = L"Software\\ConvoriaKitTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-"
              + std::to_wstring(serial++);
        // Process IDs are reused, so a run that ended early may have left keys under the same
        // name.
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        // The user's key is deliberately not created, so tests can tell whether the registration
        // made it.
        ASSERT_TRUE(createKey(L"Machine"));
    }
    void TearDown() override
    {
        // Has to come before the deletion: a locked key refuses to be deleted, and the whole base
        // would stay behind.
        unlockAll();
        RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\ConvoriaKitTests");  // only when empty
    }

    void unlockAll()
    {
        // The results are ignored because a locked key may be gone by now, and the cleanup should
        // go on with the others.
        for (auto it = locked_.rbegin(); it != locked_.rend(); ++it)
            setAccess(HKEY_CURRENT_USER, *it, kFullAccess);
        locked_.clear();
    }
    // The machine's key again as SetUp left it: there and empty.
    bool emptyMachine()
    {
        // Loops over cases lock a key in each round; without this the locked key of the previous
        // case would survive the deletion and show up in the next one.
        unlockAll();
        RegDeleteTreeW(HKEY_CURRENT_USER, (base_ + L"\\Machine").c_str());
        return createKey(L"Machine");
    }

    // Path without the root key. The same text goes to WindowsClassesRegistry, and the helpers
    // look for the results at this place below HKEY_CURRENT_USER.
    std::string machine() const { return fromWide(base_ + L"\\Machine"); }
    std::string user() const { return fromWide(base_ + L"\\User"); }

    // Creates the missing keys on the way as well, without values. An existing key is opened and
    // counts as success, unless its access list refuses full access.
    bool createKey(const std::wstring& relative)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (base_ + L"\\" + relative).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    bool setDefault(const std::wstring& relative, DWORD type, const void* data, DWORD size)
    {
        // The null value name addresses the key's default value, the one that a registration reads
        // and writes.
        return RegSetKeyValueW(HKEY_CURRENT_USER, (base_ + L"\\" + relative).c_str(), nullptr, type, data, size)
            == ERROR_SUCCESS;
    }
    bool setDefault(const std::wstring& relative, const std::wstring& text)
    {
        // The size counts bytes and includes the terminating null: "txtfile" gives (7 + 1) * 2 =
        // 16.
        return setDefault(relative, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // Gives a key below the test's base an access list; opened up again at the end.
    bool lock(const std::wstring& relative, const wchar_t* sddl)
    {
        // Noted before the change, so that unlockAll also covers a key whose locking failed
        // halfway.
        locked_.push_back(base_ + L"\\" + relative);
        return setAccess(HKEY_CURRENT_USER, locked_.back(), sddl);
    }
    // Snapshot for comparing whole trees, which also catches keys that should not be there. The
    // key itself is not listed: an existing key without subkeys gives an empty map, while a
    // missing or unreadable one gives the entry "(root)". An expected empty map therefore also
    // demands that the key exists.
    std::map<std::string, std::string> keysBelow(const std::wstring& relative) const
    {
        std::map<std::string, std::string> out;
        collect(HKEY_CURRENT_USER, base_ + L"\\" + relative, "", out);
        return out;
    }
    // Opens for reading, so a key locked with kReadOnly is found, but one locked with kNoAccess
    // counts as absent.
    bool exists(const std::wstring& relative) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (base_ + L"\\" + relative).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // A neighbour of another program that nothing may touch.
    void addNeighbour()
    {
        ASSERT_TRUE(createKey(L"Machine\\.txt"));
        ASSERT_TRUE(setDefault(L"Machine\\.txt", L"txtfile"));
        // Creates txtfile, Shell and Open along the way; withNeighbour lists these three with
        // empty values.
        ASSERT_TRUE(createKey(L"Machine\\txtfile\\Shell\\Open\\Command"));
        ASSERT_TRUE(setDefault(L"Machine\\txtfile\\Shell\\Open\\Command", L"notepad \"%1\""));
    }
    // Adds the entries of addNeighbour to the expected keys, so both have to be changed together.
    // With an empty map the result is the neighbour alone.
    static std::map<std::string, std::string> withNeighbour(std::map<std::string, std::string> keys)
    {
        keys[".txt"] = "=txtfile";
        keys["txtfile"] = "";
        keys["txtfile\\Shell"] = "";
        keys["txtfile\\Shell\\Open"] = "";
        keys["txtfile\\Shell\\Open\\Command"] = "=notepad \"%1\"";
        return keys;
    }

    std::wstring base_;
    std::vector<std::wstring> locked_;
};

TEST_F(WindowsRegistryTest, RegisterWritesTheFourStringValues)
{
    WindowsClassesRegistry registry(machine(), user());
    // The choice between the two classes keys is already made after construction, before anything
    // is registered.
    EXPECT_FALSE(registry.usesUserClasses());
    ASSERT_TRUE(registerDlg(registry));
    EXPECT_EQ(keysBelow(L"Machine"), registeredKeys());
    // With a writable machine key the user's key must not even be created as an empty one.
    EXPECT_FALSE(exists(L"User"));
}

TEST_F(WindowsRegistryTest, RegisteringTwiceSucceedsAndTheNewProgramPathReplacesTheOld)
{
    WindowsClassesRegistry registry(machine(), user());
    ASSERT_TRUE(registerDlg(registry));
    ASSERT_TRUE(registerDlg(registry));
    EXPECT_EQ(keysBelow(L"Machine"), registeredKeys());
    // The extension comes without its dot here and still has to end in the key ".dlg"; a second
    // key "dlg" would make the comparison fail.
    ASSERT_TRUE(registerDlg(registry, "dlg", kOtherProgram));
    EXPECT_EQ(keysBelow(L"Machine"), registeredKeys(kOtherProgram));
}

TEST_F(WindowsRegistryTest, NonAsciiProgramPathsAreStoredAsTheirCharacters)
{
    // The path is UTF-8, the registry stores UTF-16: the bytes C3 B6 have to arrive as the one
    // character U+00F6.
    const std::string program = "C:\\Users\\J\xC3\xB6rg\\\xD0\x9C\xD0\xBE\xD0\xB8 \xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83"
                                "\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B\\Convoria.exe";  // Jörg\Мои документы
    WindowsClassesRegistry registry(machine(), user());
    ASSERT_TRUE(registerDlg(registry, ".dlg", program));
    EXPECT_EQ(keysBelow(L"Machine"), registeredKeys(program));
    // keysBelow converts back with fromWide, so a mistake mirrored in both conversions would
    // cancel out above. This reads the stored characters themselves and compares them without any
    // conversion.
    wchar_t icon[MAX_PATH] = {};
    DWORD size = sizeof icon;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (base_ + L"\\Machine\\Convoria File\\DefaultIcon").c_str(), nullptr,
                           RRF_RT_REG_SZ, nullptr, icon, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(icon), L"C:\\Users\\J\u00F6rg\\\u041C\u043E\u0438 \u0434\u043E\u043A\u0443\u043C\u0435"
                                  L"\u043D\u0442\u044B\\Convoria.exe,0");
}

TEST_F(WindowsRegistryTest, UnregisterDeletesTheExtensionAndItsFileTypeOnly)
{
    addNeighbour();
    WindowsClassesRegistry registry(machine(), user());
    ASSERT_TRUE(registerDlg(registry));
    // The registration and the removal have to agree on the key although the dot is missing here.
    EXPECT_TRUE(core::UnInstallExt(registry, "dlg"));
    EXPECT_EQ(keysBelow(L"Machine"), withNeighbour({}));
}

TEST_F(WindowsRegistryTest, UnregisterDeletesTheFileTypeOfAnotherProgram)
{
    ASSERT_TRUE(createKey(L"Machine\\.dlg"));
    // The removal follows the default value of .dlg to whatever file type it names. That type is
    // deleted with all its subkeys, here Shell\Edit\Command, even though this program did not
    // write it.
    ASSERT_TRUE(setDefault(L"Machine\\.dlg", L"Other.Dialog"));
    ASSERT_TRUE(createKey(L"Machine\\Other.Dialog\\Shell\\Edit\\Command"));
    ASSERT_TRUE(setDefault(L"Machine\\Other.Dialog\\Shell\\Edit\\Command", L"other.exe %1"));
    addNeighbour();
    WindowsClassesRegistry registry(machine(), user());
    EXPECT_TRUE(core::UnInstallExt(registry, ".dlg"));
    EXPECT_EQ(keysBelow(L"Machine"), withNeighbour({}));
}

TEST_F(WindowsRegistryTest, UnregisterWithoutARegistrationChangesNothing)
{
    struct Case {
        const char* what;
        // The lambdas reach the helpers through a reference to the fixture class and not through
        // the test's own derived class, which is why these helpers must be public; protected
        // access would not compile.
        std::function<void(WindowsRegistryTest&)> arrange;
    };
    const Case cases[] = {
        {"no key .dlg", [](WindowsRegistryTest&) {}},
        {"no default value", [](WindowsRegistryTest& t) { ASSERT_TRUE(t.createKey(L"Machine\\.dlg")); }},
        {"empty default value",
         [](WindowsRegistryTest& t) {
             // The value can be read here but names no file type, which has to count as no
             // registration just like a missing value.
             ASSERT_TRUE(t.createKey(L"Machine\\.dlg"));
             ASSERT_TRUE(t.setDefault(L"Machine\\.dlg", L""));
         }},
        {"file type missing",
         [](WindowsRegistryTest& t) {
             ASSERT_TRUE(t.createKey(L"Machine\\.dlg"));
             // The named file type does not exist, and .dlg must stay. The removal therefore has
             // to look for the file type before it deletes the extension; in the opposite order
             // this case would lose the key.
             ASSERT_TRUE(t.setDefault(L"Machine\\.dlg", L"Convoria File"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(emptyMachine());
        addNeighbour();
        c.arrange(*this);
        // Taken after the arrangement, so it holds the neighbour and the keys of the case; the
        // removal has to leave exactly this.
        const auto before = keysBelow(L"Machine");
        WindowsClassesRegistry registry(machine(), user());
        EXPECT_FALSE(core::UnInstallExt(registry, ".dlg"));
        EXPECT_EQ(keysBelow(L"Machine"), before);
    }
}

TEST_F(WindowsRegistryTest, EmptyExtensionTouchesNothing)
{
    addNeighbour();
    WindowsClassesRegistry registry(machine(), user());
    EXPECT_FALSE(registerDlg(registry, ""));
    // An empty extension names no key below the classes key, so both operations have to refuse it
    // before they write or delete anything. The neighbour would show a deletion that reached too
    // far.
    EXPECT_FALSE(core::UnInstallExt(registry, ""));
    EXPECT_EQ(keysBelow(L"Machine"), withNeighbour({}));
}

TEST_F(WindowsRegistryTest, DefaultValueThatIsNoStringRaisesTheDataTypeError)
{
    ASSERT_TRUE(createKey(L"Machine\\.dlg"));
    const DWORD number = 7;
    ASSERT_TRUE(setDefault(L"Machine\\.dlg", REG_DWORD, &number, sizeof number));
    // The file type exists, so the wrong type of the value remains as the reason for the failure,
    // not a missing key.
    ASSERT_TRUE(createKey(L"Machine\\Convoria File"));
    WindowsClassesRegistry registry(machine(), user());
    // A value of the wrong type raises a failure, unlike a missing one, which returns false. The
    // quotes are empty because a default value has no name.
    EXPECT_EQ(failureText([&] { core::UnInstallExt(registry, ".dlg"); }), "Invalid data type for ''");
    EXPECT_EQ(keysBelow(L"Machine"), (std::map<std::string, std::string>{{".dlg", "#"}, {"Convoria File", ""}}));
}

TEST_F(WindowsRegistryTest, FallsBackToTheUsersClassesWhenTheMachinesRefuseNewKeys)
{
    // kReadOnly still lets keys be read, so keysBelow can check afterwards that the machine's key
    // stayed empty.
    ASSERT_TRUE(lock(L"Machine", kReadOnly));
    {
        WindowsClassesRegistry registry(machine(), user());
        EXPECT_TRUE(registry.usesUserClasses());
        ASSERT_TRUE(registerDlg(registry));
    }
    EXPECT_EQ(keysBelow(L"User"), registeredKeys());
    EXPECT_EQ(keysBelow(L"Machine"), (std::map<std::string, std::string>{}));

    // A new object has to reach the same choice by itself; otherwise the removal would search the
    // machine's key and not find the entries.
    WindowsClassesRegistry registry(machine(), user());
    EXPECT_TRUE(core::UnInstallExt(registry, ".dlg"));
    EXPECT_EQ(keysBelow(L"User"), (std::map<std::string, std::string>{}));
}

TEST_F(WindowsRegistryTest, NeitherClassesKeyWritableFailsBothOperations)
{
    ASSERT_TRUE(lock(L"Machine", kReadOnly));
    // The user's key must exist to be locked. Without it the fallback could simply create one and
    // succeed.
    ASSERT_TRUE(createKey(L"User"));
    ASSERT_TRUE(lock(L"User", kReadOnly));
    WindowsClassesRegistry registry(machine(), user());
    // Refused keys are reported by false in both operations; an exception here would end the test
    // as failed.
    EXPECT_FALSE(registerDlg(registry));
    EXPECT_FALSE(core::UnInstallExt(registry, ".dlg"));
    EXPECT_EQ(keysBelow(L"Machine"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(keysBelow(L"User"), (std::map<std::string, std::string>{}));
}

TEST_F(WindowsRegistryTest, KeyThatCannotBeOpenedEndsTheRegistrationKeepingEarlierValues)
{
    // Each case locks one of the keys the registration opens, in the order in which it reaches
    // them. The keys before it keep their new values, and those after it are not created.
    struct Case {
        const wchar_t* refused;  // exists already and refuses full access
        std::map<std::string, std::string> after;
    };
    const std::map<std::string, std::string> all = registeredKeys();
    // Picks the entries that were already written when the registration stopped; at() throws if a
    // name is not among the registered keys.
    auto only = [&](std::initializer_list<const char*> keys) {
        std::map<std::string, std::string> out;
        for (const char* k : keys)
            out[k] = all.at(k);
        return out;
    };
    const Case cases[] = {
        {L".dlg", {{".dlg", ""}}},
        {L"Convoria File", only({".dlg"})},
        {L"Convoria File\\DefaultIcon", only({".dlg", "Convoria File"})},
        {L"Convoria File\\Shell\\Open\\Command", only({".dlg", "Convoria File", "Convoria File\\DefaultIcon"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fromWide(c.refused));
        ASSERT_TRUE(emptyMachine());
        // Also creates the parents of the refused key, without values and unlocked, so the
        // registration can still write to them.
        ASSERT_TRUE(createKey(std::wstring(L"Machine\\") + c.refused));
        ASSERT_TRUE(lock(std::wstring(L"Machine\\") + c.refused, kReadOnly));

        WindowsClassesRegistry registry(machine(), user());
        EXPECT_FALSE(registerDlg(registry));
        std::map<std::string, std::string> expected = c.after;
        // The keys on the way to the refused one exist, without values.
        for (std::string path = fromWide(c.refused); path.find('\\') != std::string::npos;) {
            // For "Convoria File\Shell\Open\Command" this adds "Convoria File\Shell\Open",
            // "Convoria File\Shell" and "Convoria File". emplace leaves an existing entry alone,
            // so "Convoria File" keeps the value it got from the case.
            path = path.substr(0, path.rfind('\\'));
            expected.emplace(path, "");
        }
        expected.emplace(fromWide(c.refused), "");
        EXPECT_EQ(keysBelow(L"Machine"), expected);
    }
}

// Another program deletes the key between its opening and the writing of its value.
class KeyDeletedAfterOpening : public core::ClassesRegistry {
public:
    // Passes every call on to the real registry, which it does not own and which has to outlive
    // it. The victim must be spelled as the registration names the key, since the comparison is
    // exact.
    KeyDeletedAfterOpening(core::ClassesRegistry& real, std::string victim) : real_(real), victim_(std::move(victim)) {}
    bool keyExists(const std::string& key) override { return real_.keyExists(key); }
    bool openKey(const std::string& key) override
    {
        // Success is still reported after the deletion, so the registration goes on to write a
        // value into a key that is gone.
        const bool opened = real_.openKey(key);
        if (opened && key == victim_)
            real_.deleteKeyTree(key);
        return opened;
    }
    bool writeDefault(const std::string& key, const std::string& value) override { return real_.writeDefault(key, value); }
    DefaultValue readDefault(const std::string& key) override { return real_.readDefault(key); }
    bool deleteKeyTree(const std::string& key) override { return real_.deleteKeyTree(key); }

private:
    core::ClassesRegistry& real_;
    std::string victim_;
};

TEST_F(WindowsRegistryTest, ValueThatCannotBeWrittenRaisesTheSetDataError)
{
    WindowsClassesRegistry real(machine(), user());
    KeyDeletedAfterOpening registry(real, "Convoria File\\DefaultIcon");
    // A key that refuses to open gives false, but a value that fails after a successful opening
    // raises a failure.
    EXPECT_EQ(failureText([&] { registerDlg(registry); }), "Failed to set data for ''");
    const std::map<std::string, std::string> all = registeredKeys();
    // The two earlier values stay, nothing is rolled back, and the open command after DefaultIcon
    // is not reached.
    EXPECT_EQ(keysBelow(L"Machine"),
              (std::map<std::string, std::string>{{".dlg", all.at(".dlg")}, {"Convoria File", all.at("Convoria File")}}));
}

TEST_F(WindowsRegistryTest, KeyThatCannotBeDeletedEndsTheUnregistration)
{
    struct Case {
        const wchar_t* unreadable;  // a subkey that RegDeleteTreeW cannot open
        bool extensionRemains;
    };
    // In the first case the extension itself cannot be deleted, so the file type is not tried. In
    // the second the extension is already gone when the file type fails. Both return false.
    for (const Case c : {Case{L".dlg\\OpenWithProgids", true}, Case{L"Convoria File\\DefaultIcon", false}}) {
        SCOPED_TRACE(fromWide(c.unreadable));
        ASSERT_TRUE(emptyMachine());
        WindowsClassesRegistry registry(machine(), user());
        ASSERT_TRUE(registerDlg(registry));
        // Creates OpenWithProgids in the first case; in the second it opens the DefaultIcon key
        // that the registration made.
        ASSERT_TRUE(createKey(std::wstring(L"Machine\\") + c.unreadable));
        ASSERT_TRUE(lock(std::wstring(L"Machine\\") + c.unreadable, kNoAccess));

        EXPECT_FALSE(core::UnInstallExt(registry, ".dlg"));
        EXPECT_EQ(exists(L"Machine\\.dlg"), c.extensionRemains);
        EXPECT_TRUE(exists(L"Machine\\Convoria File"));  // the file type is deleted only after the extension
    }
}

// The registrar of the program on the system's own classes, with an extension and a file type
// of its own so that no real registration is touched.
TEST(WindowsFileTypes, RegistersAndUnregistersInTheSystemsClasses)
{
    const std::string extension = ".kittest" + std::to_string(GetCurrentProcessId());
    const std::string fileType = "ConvoriaKitTest" + std::to_string(GetCurrentProcessId());
    // Asks the registry class where it writes for this user, so that the checks below read from
    // the same place.
    const bool toUser = WindowsClassesRegistry().usesUserClasses();
    const HKEY parent = toUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    const std::wstring prefix = toUser ? L"Software\\Classes\\" : L"";
    // Gives "(missing)" both for a missing key and for a key without a default string.
    auto value = [&](const std::string& key) {
        wchar_t text[MAX_PATH] = {};
        DWORD size = sizeof text;
        const LONG result = RegGetValueW(parent, (prefix + toWide(key)).c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                         text, &size);
        return result == ERROR_SUCCESS ? fromWide(text) : std::string("(missing)");
    };

    core::WindowsFileTypes registrar;
    ASSERT_TRUE(registrar.installExt(extension, fileType, "Convoria for 3D Game Studio", kProgram, "%1", 0));
    EXPECT_EQ(value(extension), fileType);
    EXPECT_EQ(value(fileType), "Convoria for 3D Game Studio");
    EXPECT_EQ(value(fileType + "\\DefaultIcon"), kProgram + ",0");
    EXPECT_EQ(value(fileType + "\\Shell\\Open\\Command"), "\"" + kProgram + "\" \"%1\"");
    // Installs over the first registration without removing it, so the old program path has to be
    // replaced.
    ASSERT_TRUE(registrar.installExt(extension, fileType, "Convoria for 3D Game Studio", kOtherProgram, "%1", 0));
    EXPECT_EQ(value(fileType + "\\DefaultIcon"), kOtherProgram + ",0");

    EXPECT_TRUE(registrar.uninstallExt(extension));
    EXPECT_EQ(value(extension), "(missing)");
    EXPECT_EQ(value(fileType), "(missing)");
    // Nothing is registered any more, and a second removal has to say so.
    EXPECT_FALSE(registrar.uninstallExt(extension));
}

// Wine's ntdll exports wine_get_version, the one of Windows does not.
bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Where the machine's classes refuse new keys (a user without administrator rights), the
// registrar writes to HKEY_CURRENT_USER\Software\Classes.
TEST(WindowsFileTypes, MachineClassesThatRefuseNewKeysSendTheEntriesToTheUsersClasses)
{
    if (!runsUnderWine())
        GTEST_SKIP() << "changes the permissions of HKEY_LOCAL_MACHINE\\Software\\Classes, which is done only "
                        "in the throw-away Wine prefix of the test run";
    HKEY classes = nullptr;
    // Asking for WRITE_DAC along with READ_CONTROL ends the test before any change if the access
    // list could not be put back later.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, READ_CONTROL | WRITE_DAC, &classes),
              ERROR_SUCCESS);
    DWORD size = 0;
    // With no buffer the call fails but reports the size needed, which the second call then fills.
    RegGetKeySecurity(classes, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<char> saved(size);
    ASSERT_EQ(RegGetKeySecurity(classes, DACL_SECURITY_INFORMATION, saved.data(), &size), ERROR_SUCCESS);
    RegCloseKey(classes);
    // Puts the saved access list back when the test is left, also through a failed ASSERT. It
    // therefore has to exist before the list is changed, and after saved, which it refers to.
    struct Restore {
        std::vector<char>& saved;
        ~Restore()
        {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
                RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data());
                RegCloseKey(key);
            }
        }
    } restore{saved};
    ASSERT_TRUE(setAccess(HKEY_LOCAL_MACHINE, L"Software\\Classes", kReadOnly));

    const std::string extension = ".kitfallback" + std::to_string(GetCurrentProcessId());
    const std::string fileType = "ConvoriaKitFallback" + std::to_string(GetCurrentProcessId());
    EXPECT_TRUE(WindowsClassesRegistry().usesUserClasses());
    core::WindowsFileTypes registrar;
    ASSERT_TRUE(registrar.installExt(extension, fileType, "Convoria for 3D Game Studio", kProgram, "%1", 0));
    wchar_t text[MAX_PATH] = {};
    DWORD bytes = sizeof text;
    // Read from the user's key directly, because HKEY_CLASSES_ROOT merges both places and could
    // not tell which one was written.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + toWide(fileType) + L"\\Shell\\Open\\Command").c_str(),
                           nullptr, RRF_RT_REG_SZ, nullptr, text, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(fromWide(text), "\"" + kProgram + "\" \"%1\"");
    HKEY machineKey = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + toWide(extension)).c_str(), 0, KEY_READ,
                            &machineKey),
              ERROR_SUCCESS);
    EXPECT_TRUE(registrar.uninstallExt(extension));
    HKEY userKey = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + toWide(fileType)).c_str(), 0, KEY_READ,
                            &userKey),
              ERROR_SUCCESS);
}

} // namespace

#else

// Lets other systems report a skipped test with its reason instead of having none at all.
TEST(WindowsRegistry, RegistersFileTypesInTheRegistry)
{
    GTEST_SKIP() << "the Windows registry exists only on Windows; this system registers file types in the "
                    "freedesktop folders (FreedesktopFileTypesTest), and the registration steps are tested on "
                    "a registry in memory (FileTypeRegistrationTest)";
}

#endif
