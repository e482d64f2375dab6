// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ProjectGenerator.h"

#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/PlatformFiles.h"
#include "core/SafeFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace core {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr std::size_t kConfigPrefixLength = 9;  // "Config = "

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string withSeparator(std::string folder)
{
    if (folder.empty() || !isSeparator(folder.back()))
        folder += kSeparator;
    return folder;
}

// text from its character at index count (counted in characters) to its end.
std::string afterCharacters(std::string_view text, std::size_t count)
{
    std::size_t i = 0;
    std::size_t seen = 0;
    while (i < text.size() && seen < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        ++seen;
    }
    return std::string(text.substr(i));
}

// text without its last count characters.
std::string withoutLastCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = text.size();
    while (end > 0 && count > 0) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        --count;
    }
    return text.substr(0, end);
}

std::string cannotCreate(const std::string& path, int error)
{
    return "Cannot create file \"" + path + "\". " + systemErrorText(error);
}

std::string cannotOpen(const std::string& path, int error)
{
    return "Cannot open file \"" + path + "\". " + systemErrorText(error);
}

// Copies a regular file to a new file of the name target. A name that is taken ends the copy
// quietly (copies never overwrite). Any other failure throws Failure with the platform's
// error: "Cannot open file" for the source, "Cannot create file" for the target, which is then
// removed again.
void copyFile(const std::string& source, const std::string& target)
{
    int error = 0;
    const ReadHandle in = openForReading(source, &error);
    if (!in)
        throw Failure(cannotOpen(source, error));
    SafeFileWriter out;
    if (!out.open(target, SafeFileWriter::Mode::CreateNew)) {
        if (out.errorNumber() == EEXIST)
            return;
        throw Failure(cannotCreate(target, out.errorNumber()));
    }
    std::vector<char> buffer(std::size_t(1) << 16);
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (n == 0) {
            if (std::ferror(in.get()))
                throw Failure(cannotOpen(source, errno ? errno : EIO));  // out removes the partial file
            break;
        }
        if (!out.write(buffer.data(), n))
            throw Failure(cannotCreate(target, out.errorNumber()));
    }
    if (!out.commit())
        throw Failure(cannotCreate(target, out.errorNumber()));
}

class Run {
public:
    Run(const DialogTree& tree, const std::string& documentPath, const std::string& programFolder,
        GeneratorPrompts& prompts, const ConversationWriter& writeConversation)
        : tree_(tree), documentPath_(documentPath), programFolder_(withSeparator(programFolder)),
          prompts_(prompts), writeConversation_(writeConversation)
    {
    }

    GeneratorResult operator()()
    {
        GeneratorResult result;
        const DialogNode* root = tree_.firstTopLevel();
        if (!root || !root->hasChildren()) {
            prompts_.message("Config file was not found!");
            return result;
        }

        const std::string configPath = afterCharacters(root->firstChild()->text(), kConfigPrefixLength);
        const IniDocument config = IniDocument::readFile(configPath);

        const std::string documentName = fileNamePart(documentPath_);
        // A file that the project would carry but the game cannot use (a private file named
        // as a picture or font), and a value that would change the game script, stop the run
        // before anything is asked or created.
        const std::vector<ProjectInputProblem> problems =
            projectInputProblems(projectSources(config, configPath, programFolder_), startOnValue(config), documentName);
        if (!problems.empty()) {
            prompts_.message(problems.front().message + "!");
            return result;
        }
        const std::string proposed = withoutLastCharacters(documentName, 4);
        const std::optional<std::string> answer =
            prompts_.askProjectName("Project name", "Please enter a project name", proposed);
        const std::string name = answer ? *answer : proposed;
        result.projectName = name;

        // A name that cannot be a folder name (a path separator, a character the system does
        // not allow) is refused before anything is created, so nothing lands outside
        // "Projects". The empty name, "." and ".." name folders that exist ("Projects" itself
        // and the folders above it): the run ends there as for any existing project.
        folder_ = programFolder_ + "Projects" + kSeparator + name + kSeparator;
        result.projectFolder = folder_;
        const bool existingFolderName = name.empty() || name == "." || name == "..";
        if (!existingFolderName && !isProjectFolderName(name)) {
            prompts_.message("The project name \"" + name + "\" cannot be a folder name!");
            return result;
        }
        if (folderExists(folder_)) {
            prompts_.message("A project called " + name + " already exists!");
            return result;
        }
        // Without the folder "Projects" the empty name, "." and ".." name nothing that could
        // be made; the first copy then fails as it does for every name there.
        usable_ = !existingFolderName;
        if (usable_)
            makeFolder(folder_);  // a failure shows at the first copy
        projectsMissing_ = !folderExists(programFolder_ + "Projects");

        for (const ProjectSource& source : projectSources(config, configPath, programFolder_)) {
            if (source.required) {
                if (!copyRequired(source.path))
                    return result;
            } else if (fileExists(source.path)) {
                copyInto(source.path);
            }
        }

        const std::string conversationPath = folder_ + documentName;
        failWithoutProjectsFolder();
        if (!usable_)
            throw Failure(cannotCreate(conversationPath, ENOENT));
        if (documentName.empty())
            throw Failure(cannotCreate(conversationPath, EISDIR));
        if (writeConversation_)
            writeConversation_(conversationPath);
        else
            save(tree_, conversationPath);

        const std::string scriptPath = folder_ + "WDLAction.wdl";
        const std::string script = utf8ToCp1252(wdlActionScript(documentName, startOnValue(config)));
        int error = 0;
        if (!writeFileSafely(scriptPath, script, &error))
            throw Failure(cannotCreate(scriptPath, error ? error : EIO));

        prompts_.message("Project folder created successfully!");
        result.completed = true;
        return result;
    }

private:
    // A required file: copied when it exists; otherwise the run ends with its path.
    bool copyRequired(const std::string& source)
    {
        if (!fileExists(source)) {
            prompts_.message(source + " does not exist!");
            return false;
        }
        copyInto(source);
        return true;
    }

    // Copies source into the project folder under its own name unless a file of that name
    // is there already. A copy that fails ends the run with the platform's error (Failure);
    // its partial file is removed.
    void copyInto(const std::string& source)
    {
        const std::string name = fileNamePart(source);
        if (name.empty() || name == "." || name == "..")
            return;
        const std::string target = folder_ + name;
        std::error_code ec;
        const fs::file_type there = fs::symlink_status(fs::u8path(target), ec).type();
        if (!ec && there != fs::file_type::not_found)
            return;  // there already
        failWithoutProjectsFolder();
        if (!usable_)
            throw Failure(cannotCreate(target, ENOENT));
        copyFile(source, target);
    }

    // Without the folder "Projects" nothing can be written: the error names that folder, not
    // the file that happened to be written first.
    void failWithoutProjectsFolder() const
    {
        if (projectsMissing_)
            throw Failure("Cannot create the project folder \"" + folder_ + "\". The folder \"" + programFolder_
                          + "Projects\" does not exist.");
    }

    const DialogTree& tree_;
    const std::string& documentPath_;
    const std::string programFolder_;
    GeneratorPrompts& prompts_;
    const ConversationWriter& writeConversation_;
    std::string folder_;
    bool usable_ = false;
    bool projectsMissing_ = false;
};

} // namespace

std::vector<ProjectSource> projectSources(const IniDocument& config, const std::string& configPath,
                                          const std::string& programFolder)
{
    using Origin = ProjectSource::Origin;
    std::vector<ProjectSource> sources;
    using Content = ProjectSource::Content;
    auto entry = [&](const char* section, const char* key, bool required, Content content = Content::Picture) {
        sources.push_back({Origin::PanelConfigEntry, std::string("[") + section + "] " + key,
                           config.readString(section, key), required, content});
    };
    for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"})
        entry("Appearance", key, true);
    // A font entry may hold a TrueType descriptor instead of a path: no file, and skipped.
    // The panel designer names the fonts of the spoken texts PlayerFont and EntityFont; they
    // are copied like the two font entries before them when they name a file.
    for (const char* key : {"Textboxfont", "Charactertextboxfont", "PlayerFont", "EntityFont"})
        entry("Font", key, false, Content::Font);
    // The panel designer keeps the avatars in section CharacterImage; a file without
    // AvatarEnabled in section CharacterTextBox is read from there.
    const char* avatars = config.find("CharacterTextBox", "AvatarEnabled") ? "CharacterTextBox" : "CharacterImage";
    if (config.readBool(avatars, "AvatarEnabled", false)) {
        for (const char* key : {"EntityImage", "PlayerImage"})
            entry(avatars, key, true);
    }
    const std::string bin = withSeparator(programFolder) + "bin" + kSeparator;
    for (const char* file : {"Dialog.dll", "PanelEvent.wdl"})
        sources.push_back({Origin::Runtime, std::string("bin") + kSeparator + file, bin + file, true});
    sources.push_back({Origin::PanelConfig, "PanelConfig", configPath, true});
    return sources;
}

namespace {

// The first bytes of a regular file; empty when it cannot be read.
std::string headOf(const std::string& path, std::size_t size)
{
    const ReadHandle file = openForReading(path);
    if (!file)
        return {};
    std::string head(size, '\0');
    head.resize(std::fread(head.data(), 1, size, file.get()));
    return head;
}

bool beginsWith(const std::string& bytes, std::string_view start)
{
    return bytes.size() >= start.size() && bytes.compare(0, start.size(), start) == 0;
}

bool isBmp(const std::string& head) { return beginsWith(head, "BM"); }

bool isPcx(const std::string& head)
{
    return head.size() >= 3 && head[0] == 10 && std::string_view("\0\2\3\4\5", 5).find(head[1]) != std::string_view::npos
        && head[2] == 1;
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
    const std::string_view other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

bool fitsInScriptString(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool isReadablePicture(const std::string& path)
{
    const std::string head = headOf(path, 128);
    return isBmp(head) || isPcx(head) || beginsWith(head, "\xFF\xD8\xFF")
        || beginsWith(head, "\x89PNG\r\n\x1A\n");
}

bool isReadableFontFile(const std::string& path)
{
    const std::string head = headOf(path, 128);
    return isBmp(head) || beginsWith(head, std::string_view("\0\1\0\0", 4)) || beginsWith(head, "OTTO")
        || beginsWith(head, "true") || beginsWith(head, "ttcf");
}

std::string startOnValue(const IniDocument& config) { return config.readString("Main", "Starton", "click"); }

std::vector<ProjectInputProblem> projectInputProblems(const std::vector<ProjectSource>& sources,
                                                      const std::string& startOn,
                                                      const std::string& conversationFileName)
{
    using Kind = ProjectInputProblem::Kind;
    using Content = ProjectSource::Content;
    std::vector<ProjectInputProblem> problems;
    for (const ProjectSource& source : sources) {
        if (source.content == Content::Any || !fileExists(source.path))
            continue;  // a missing file is the copy's own message
        if (source.content == Content::Picture && !isReadablePicture(source.path))
            problems.push_back({Kind::Entry, source.entry + " names \"" + source.path
                                                 + "\", which is not a picture the kit can read"});
        else if (source.content == Content::Font && !isReadableFontFile(source.path))
            problems.push_back({Kind::Entry, source.entry + " names \"" + source.path
                                                 + "\", which is neither a font file nor a glyph sheet the kit can read"});
    }
    if (!equalsIgnoringCase(startOn, "Click") && !equalsIgnoringCase(startOn, "Scan"))
        problems.push_back({Kind::StartOn, "[Main] Starton is \"" + startOn + "\"; it must be Click or Scan"});
    if (!fitsInScriptString(conversationFileName))
        problems.push_back({Kind::FileName, "The conversation's file name \"" + conversationFileName
                                                + "\" cannot stand in the game script: it holds a quotation mark, "
                                                  "a backslash or a control character"});
    return problems;
}

std::string fileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isProjectFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (isSeparator(c) || c == '\0')
            return false;
#ifdef _WIN32
        if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return false;
#endif
    }
    return true;
}

std::string wdlActionScript(const std::string& conversationFileName, const std::string& startOn)
{
    const char* crlf = "\r\n";
    std::string s;
    s += "//The DLL functions and variables"; s += crlf;
    s += crlf;
    s += "var dll_handle;"; s += crlf;
    s += "dllfunction StartDialog(FileName,MyPlayerName,MyEntityName);"; s += crlf;
    s += "dll_handle=dll_open(\"Dialog.dll\");"; s += crlf;
    s += crlf;
    s += "//Assign this action to you takling entity"; s += crlf;
    s += crlf;
    s += "function startMyDialog() {"; s += crlf;
    s += "   StartDialog(\"" + conversationFileName + "\",\"PlayerName\",\"EntityName\");"; s += crlf;
    s += "}"; s += crlf;
    s += crlf;
    s += "ACTION myDialog {"; s += crlf;
    s += "  my.enable_" + startOn + " = on;"; s += crlf;
    s += "  my.trigger_range = 25;"; s += crlf;
    s += "  my.event = startMyDialog;"; s += crlf;
    s += "}"; s += crlf;
    return s;
}

GeneratorResult generateProject(const DialogTree& tree, const std::string& documentPath,
                                const std::string& programFolder, GeneratorPrompts& prompts,
                                const ConversationWriter& writeConversation)
{
    return Run(tree, documentPath, programFolder, prompts, writeConversation)();
}

} // namespace core
