// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FreedesktopFileTypes.h"

#include "core/Failure.h"
#include "core/KitFolder.h"
#include "core/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

// Prefix plus slug is the whole MIME type, so uninstallExt can cut the prefix off again to find
// the desktop entry's file name.
constexpr const char* kMimePrefix = "application/x-";
constexpr const char* kDefaultSection = "[Default Applications]";
// Marks the packages written here, so that unregistering never removes another program's.
constexpr const char* kMarker = "<!-- Written by the file-type registration; removed again when the extension is unregistered. -->";
// Records, in such a package, the installed desktop entry that was made the default.
constexpr std::string_view kDefaultRecord = "<!-- Default application: ";
constexpr std::string_view kCommentEnd = " -->";

std::string joinPath(const std::string& folder, const std::string& name)
{
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

// Folds ASCII letters only, whatever the locale; the bytes of longer UTF-8 sequences pass
// unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool hasControlCharacter(std::string_view text)
{
    // The cast matters where char is signed: without it every byte from 0x80 up would be negative,
    // compare below 0x20, and make UTF-8 text count as control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// ".dlg" (a missing "." added); empty when the extension cannot stand in a glob and a file name.
std::string normalisedExtension(std::string extension)
{
    if (extension.empty())
        return {};
    if (extension.front() != '.')
        extension.insert(extension.begin(), '.');
    // A lone "." has size 1 and is refused. The slashes would break a file name, and "*?[]" would
    // act as wildcards in the package's glob.
    if (extension.size() < 2 || hasControlCharacter(extension)
        || extension.find_first_of("/\\*?[]") != std::string::npos)
        return {};
    return extension;
}

std::string xmlEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // Control characters become blanks, since XML 1.0 forbids most of them even in escaped
        // form.
        default: out += hasControlCharacter(std::string_view(&c, 1)) ? ' ' : c;
        }
    }
    return out;
}

std::string xmlUnescaped(std::string_view text)
{
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // A single pass that never looks at its own output again: "&amp;lt;" becomes "&lt;" and not
    // "<". Text that matches no entity is copied one character at a time.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Every value of the attribute in the text, e.g. all glob patterns.
std::vector<std::string> attributeValues(std::string_view text, std::string_view elementAndAttribute)
{
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = text.find(elementAndAttribute, at)) != std::string_view::npos) {
        // The search text ends with the opening quote, so the value starts right behind the match.
        // A quote inside a value is stored as "&quot;" and cannot end it early.
        at += elementAndAttribute.size();
        const std::size_t end = text.find('"', at);
        if (end == std::string_view::npos)
            break;
        values.push_back(xmlUnescaped(text.substr(at, end - at)));
        at = end + 1;
    }
    return values;
}

// A string value of a desktop file: control characters become blanks, "\" is escaped.
std::string desktopString(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else
            out += hasControlCharacter(std::string_view(&c, 1)) ? ' ' : c;
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Lines with their endings kept, so that untouched lines are written back byte for byte.
std::vector<std::string> linesWithEndings(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A last line without "\n" runs to the end of the text: "a\nb" gives "a\n" and "b", which
        // joined puts together unchanged.
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

bool isSectionHeader(const std::string& line)
{
    const std::string t = trimmed(line);
    return !t.empty() && t.front() == '[';
}

// Both numbers index the vector the section was found in, so inserting or erasing a line above or
// inside the section makes them stale.
struct DefaultSection {
    std::size_t header = 0;  // line of "[Default Applications]"
    std::size_t end = 0;     // first line after the section
};

// Every "[Default Applications]" section of the file, in order: a file may hold the header
// more than once.
std::vector<DefaultSection> defaultSections(const std::vector<std::string>& lines)
{
    std::vector<DefaultSection> sections;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i]) != kDefaultSection)
            continue;
        DefaultSection section{i, i + 1};
        while (section.end < lines.size() && !isSectionHeader(lines[section.end]))
            ++section.end;
        sections.push_back(section);
        // The loop's ++i follows, so the next line looked at is section.end, which may itself be
        // another header of this kind.
        i = section.end - 1;
    }
    return sections;
}

bool isEntryOf(const std::string& line, const std::string& mimeType)
{
    const std::string t = trimmed(line);
    const std::size_t eq = t.find('=');
    // The whole text before "=" must equal the type, so an entry for "application/x-dlgs" is not
    // taken for one of "application/x-dlg".
    return !t.empty() && t.front() != '#' && eq != std::string::npos && trimmed(t.substr(0, eq)) == mimeType;
}

// The lines of the MIME type's entries in every "[Default Applications]" section.
std::vector<std::size_t> defaultEntries(const std::vector<std::string>& lines,
                                        const std::vector<DefaultSection>& sections, const std::string& mimeType)
{
    std::vector<std::size_t> found;
    for (const DefaultSection& section : sections)
        for (std::size_t i = section.header + 1; i < section.end; ++i)
            if (isEntryOf(lines[i], mimeType))
                found.push_back(i);
    return found;
}

// Expects a line that isEntryOf accepted. Empty parts are dropped and the final ";" may be
// missing: "t=a.desktop;;b.desktop" gives a.desktop and b.desktop, because a search that finds no
// ";" is cut to the length of the rest.
std::vector<std::string> desktopIds(const std::string& line)
{
    std::vector<std::string> ids;
    const std::string t = trimmed(line);
    std::string_view value = std::string_view(t).substr(t.find('=') + 1);
    while (!value.empty()) {
        const std::size_t semi = std::min(value.find(';'), value.size());
        std::string id = trimmed(value.substr(0, semi));
        if (!id.empty())
            ids.push_back(std::move(id));
        value.remove_prefix(std::min(semi + 1, value.size()));
    }
    return ids;
}

std::string entryLine(const std::string& mimeType, const std::vector<std::string>& ids)
{
    std::string line = mimeType + "=";
    for (const std::string& id : ids)
        line += id + ";";
    return line + "\n";
}

// A desktop file ID that can stand in an XML comment and a mimeapps.list entry.
bool isDesktopId(std::string_view text)
{
    // The suffix has 8 characters, so a longer text has a name in front of it. "--" may not occur
    // inside an XML comment, and the permitted characters leave out ";", which would split the ID
    // in a list entry.
    return text.size() > 8 && text.substr(text.size() - 8) == ".desktop" && text.find("--") == std::string_view::npos
        && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                   || c == '_' || c == '.';
           });
}

// The desktop entry recorded in a package of ours; empty when none.
std::string recordedDefault(std::string_view package)
{
    const std::size_t at = package.find(kDefaultRecord);
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + kDefaultRecord.size();
    const std::size_t end = package.find(kCommentEnd, start);
    if (end == std::string_view::npos)
        return {};
    const std::string id(package.substr(start, end - start));
    // The package may have been edited since it was written, so an ID that fails the check counts
    // as no record.
    return isDesktopId(id) ? id : std::string();
}

// Resolves links and ".." so that two spellings of one folder compare equal. Parts that do not
// exist are kept as written; an error gives an empty string, which the caller must not take for a
// match.
std::string canonicalFolder(const std::string& folder)
{
    std::error_code ec;
    const fs::path normal = fs::weakly_canonical(fs::u8path(folder), ec);
    return ec ? std::string() : normal.lexically_normal().u8string();
}

// Checked before a slug taken from a package's MIME type becomes a file name: with neither "/" nor
// "." allowed, the path cannot leave the applications folder.
bool isSlug(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

void writeOrFail(const std::string& path, const std::string& bytes)
{
    int error = 0;
    // An error number still at 0 is reported as EIO, so the message does not carry the system's
    // text for success.
    if (!writeFileSafely(path, bytes, &error))
        throw Failure("Cannot create file \"" + path + "\". " + systemErrorText(error ? error : EIO));
}

// The current bytes of a file; empty when it does not exist.
std::string readIfPresent(const std::string& path)
{
    std::string bytes;
    std::error_code ec;
    if (!fs::exists(fs::u8path(path), ec))
        return bytes;
    int error = 0;
    // A failed read must throw: taken as empty text, it would make the caller write back a list
    // without the user's other entries.
    if (!readWholeFile(path, bytes, &error))
        throw Failure("Cannot open file \"" + path + "\". " + systemErrorText(error ? error : EIO));
    return bytes;
}

void removeIfEmptyFolder(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::u8path(path);
    // symlink_status does not follow links, so a link to an empty folder stays. Errors are dropped
    // here, and the folder then simply remains.
    if (fs::is_directory(fs::symlink_status(p, ec)) && fs::is_empty(p, ec) && !ec)
        fs::remove(p, ec);
}

} // namespace

FreedesktopFolders freedesktopFoldersFromEnvironment()
{
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string home = variable("HOME");
    // A variable counts only when it holds an absolute path; otherwise the folder below HOME is
    // used. Without HOME the result is empty, which installExt refuses.
    auto folder = [&](const char* name, const char* belowHome) {
        const std::string value = variable(name);
        if (!value.empty() && value.front() == '/')
            return value;
        return home.empty() ? std::string() : joinPath(home, belowHome);
    };
    std::vector<std::string> dataDirs;
    std::string_view dirs = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    while (!dirs.empty()) {
        const std::size_t colon = std::min(dirs.find(':'), dirs.size());
        const std::string dir(dirs.substr(0, colon));
        dirs.remove_prefix(std::min(colon + 1, dirs.size()));
        if (!dir.empty() && dir.front() == '/')
            dataDirs.push_back(dir);
    }
    // Reached when the variable is unset or empty and also when it lists relative folders only.
    if (dataDirs.empty())
        dataDirs = {"/usr/local/share", "/usr/share"};
    return {folder("XDG_DATA_HOME", ".local/share"), folder("XDG_CONFIG_HOME", ".config"), dataDirs};
}

std::string fileTypeSlug(std::string_view fileTypeName)
{
    std::string slug;
    // A run of other characters is only remembered here and becomes one "-" when the next letter
    // or digit arrives, so none stands at the start or the end: " My  Dialog.File!" gives
    // "my-dialog-file". A name without ASCII letters or digits gives an empty slug.
    bool gap = false;
    for (const char c : fileTypeName) {
        const char lower = lowerAscii(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            if (gap && !slug.empty())
                slug += '-';
            slug += lower;
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

std::string findOnPath(const std::string& program)
{
#ifdef _WIN32
    (void)program;
    return {};
#else
    if (program.empty())
        return {};
    // access with X_OK also succeeds for a folder that may be entered, hence the test for a
    // regular file.
    auto runnable = [](const std::string& path) {
        std::error_code ec;
        return fs::is_regular_file(fs::u8path(path), ec) && ::access(path.c_str(), X_OK) == 0;
    };
    // A name with a slash is a path already and is not looked up in PATH.
    if (program.find('/') != std::string::npos)
        return runnable(program) ? program : std::string();
    const char* pathVariable = std::getenv("PATH");
    std::string_view folders = pathVariable ? pathVariable : "";
    while (!folders.empty()) {
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::string folder(folders.substr(0, colon));
        folders.remove_prefix(std::min(colon + 1, folders.size()));
        if (folder.empty() || folder.front() != '/')
            continue;  // the current folder is never searched
        const std::string candidate = folder + "/" + program;
        if (runnable(candidate))
            return candidate;
    }
    return {};
#endif
}

bool runInstalledTool(const std::vector<std::string>& argv)
{
#ifdef _WIN32
    (void)argv;
    return false;
#else
    if (argv.empty())
        return false;
    // The program is resolved here and handed to posix_spawn as a path, so the rule of findOnPath
    // that relative PATH folders are skipped holds for the start as well.
    const std::string program = findOnPath(argv.front());
    if (program.empty())
        return false;
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call. The cast is needed only for
    // the parameter type; posix_spawn does not change the arguments.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards the tool's normal output; its error output still goes where this process sends its
    // own.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait, so EINTR means trying again; giving up there would leave
    // the child uncollected.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A tool ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

FreedesktopFileTypes::FreedesktopFileTypes(FreedesktopFolders folders, ToolRunner runner)
    : folders_(std::move(folders)), runner_(std::move(runner))
{
}

std::string FreedesktopFileTypes::packagePath(const std::string& slug) const
{
    return joinPath(joinPath(joinPath(folders_.dataHome, "mime"), "packages"), slug + ".xml");
}

std::string FreedesktopFileTypes::desktopPath(const std::string& slug) const
{
    return joinPath(joinPath(folders_.dataHome, "applications"), slug + ".desktop");
}

std::string FreedesktopFileTypes::mimeappsPath() const { return joinPath(folders_.configHome, "mimeapps.list"); }

std::string FreedesktopFileTypes::packageText(const std::string& mimeType, const std::string& extension,
                                              const std::string& description, const std::string& defaultDesktopId)
{
    // installExt passes an empty ID when it writes a desktop entry of its own; the record is then
    // left out and recordedDefault later finds nothing.
    std::string record;
    if (isDesktopId(defaultDesktopId))
        record = std::string(kDefaultRecord) + defaultDesktopId + std::string(kCommentEnd) + "\n";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kMarker + "\n" + record
        + "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        + "  <mime-type type=\"" + xmlEscaped(mimeType) + "\">\n"
        + "    <comment>" + xmlEscaped(description) + "</comment>\n"
        + "    <glob pattern=\"*" + xmlEscaped(extension) + "\"/>\n"
        + "  </mime-type>\n"
        + "</mime-info>\n";
}

std::string FreedesktopFileTypes::quoteExecArgument(std::string_view argument)
{
    std::string out = "\"";
    for (const char c : argument) {
        // Inside the quotes these four characters need a backslash, and "%" is doubled so that it
        // does not start a field code: 5%$ becomes "5%%\$".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::string FreedesktopFileTypes::desktopText(const std::string& mimeType, const std::string& programPath,
                                              const std::string& parameter, const std::string& description)
{
    // "%1", the opened file on Windows, is the field code %f of a desktop file; any other
    // parameter is passed as it stands.
    std::string exec = quoteExecArgument(programPath);
    // The field code stands outside quotes, because the desktop entry rules do not allow one
    // inside a quoted argument.
    if (parameter == "%1")
        exec += " %f";
    else if (!parameter.empty())
        exec += " " + quoteExecArgument(parameter);
    std::string name = fs::u8path(programPath).stem().u8string();
    if (name.empty())
        name = description;
    // The Exec value is escaped twice on purpose: quoteExecArgument does the quoting, then
    // desktopString doubles its backslashes for the file, so "$" in a path is stored as "\\$". A
    // reader undoes the two layers in reverse. NoDisplay keeps the entry out of the menus while it
    // can still open files.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + desktopString(name) + "\n"
           "Comment=" + desktopString(description) + "\n"
           "Exec=" + desktopString(exec) + "\n"
           "MimeType=" + mimeType + ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string FreedesktopFileTypes::withDefaultApplication(std::string_view mimeapps, const std::string& mimeType,
                                                         const std::string& desktopId)
{
    std::vector<std::string> lines = linesWithEndings(mimeapps);
    const std::vector<DefaultSection> sections = defaultSections(lines);
    // The new section goes to the end of the file. A last line without an ending gets one first,
    // or the header would be glued to it.
    if (sections.empty()) {
        std::string out(mimeapps);
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        return out + kDefaultSection + "\n" + entryLine(mimeType, {desktopId});
    }
    const std::vector<std::size_t> entries = defaultEntries(lines, sections, mimeType);
    if (!entries.empty()) {
        // The type's entry wherever it stands (in each section that holds it) gets the
        // program first; nothing else changes.
        bool changed = false;
        for (const std::size_t line : entries) {
            std::vector<std::string> ids = desktopIds(lines[line]);
            // The program is already first, so the line keeps its bytes, including any unusual
            // spacing.
            if (!ids.empty() && ids.front() == desktopId)
                continue;
            // Removing before inserting moves the program to the front instead of listing it
            // twice: "b.desktop;a.desktop" becomes "a.desktop;b.desktop;" when a.desktop is
            // registered.
            ids.erase(std::remove(ids.begin(), ids.end(), desktopId), ids.end());
            ids.insert(ids.begin(), desktopId);
            lines[line] = entryLine(mimeType, ids);
            changed = true;
        }
        return changed ? joined(lines) : std::string(mimeapps);
    }
    const DefaultSection& first = sections.front();
    // With no entry yet, the new one goes behind the last line of the first section that is not
    // blank, so blank lines before the next header stay below it. An empty section takes it right
    // after the header.
    std::size_t after = first.header;
    for (std::size_t i = first.header + 1; i < first.end; ++i)
        if (!trimmed(lines[i]).empty())
            after = i;
    // Only the file's last line can lack its ending; without this the new entry would continue
    // that line.
    if (lines[after].empty() || lines[after].back() != '\n')
        lines[after] += '\n';
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1), entryLine(mimeType, {desktopId}));
    return joined(lines);
}

std::string FreedesktopFileTypes::withoutDefaultApplication(std::string_view mimeapps, const std::string& mimeType,
                                                            const std::string& desktopId)
{
    std::vector<std::string> lines = linesWithEndings(mimeapps);
    const std::vector<DefaultSection> sections = defaultSections(lines);
    bool changed = false;
    // From the last section to the first, so that removing lines keeps the earlier indices.
    for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
        bool removedLine = false;
        // Counts down so that an erase does not shift the lines still to be visited. The decrement
        // in the condition makes end - 1 the first index and header + 1 the last.
        for (std::size_t i = section->end; i-- > section->header + 1;) {
            if (!isEntryOf(lines[i], mimeType))
                continue;
            std::vector<std::string> ids = desktopIds(lines[i]);
            const auto kept = std::remove(ids.begin(), ids.end(), desktopId);
            // An entry that does not name the program is left byte for byte, and changed stays as
            // it was.
            if (kept == ids.end())
                continue;
            ids.erase(kept, ids.end());
            changed = true;
            if (!ids.empty()) {
                lines[i] = entryLine(mimeType, ids);
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                removedLine = true;
            }
        }
        // The header goes with the entry only where registering may have written it: the
        // file's one "[Default Applications]" section, left with nothing else in it.
        if (!removedLine || sections.size() != 1)
            continue;
        bool sectionEmpty = true;
        // The erase above made section->end stale, so the section's end is searched for again in
        // the current lines.
        for (std::size_t i = section->header + 1; i < lines.size() && !isSectionHeader(lines[i]); ++i)
            sectionEmpty = sectionEmpty && trimmed(lines[i]).empty();
        if (sectionEmpty)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(section->header));
    }
    return changed ? joined(lines) : std::string(mimeapps);
}

// Finds out whether the program runs from an installation whose own desktop entry the desktop
// already sees: the share folder belonging to the program must hold the entry and also be one of
// the data folders. Otherwise the result is empty and installExt writes an entry itself.
std::string FreedesktopFileTypes::installedDesktopEntry(const std::string& programPath) const
{
    if (!isDesktopId(installedDesktopId_) || programPath.empty())
        return {};
    const std::string share = canonicalFolder(
        (fs::u8path(programPath).parent_path() / fs::u8path(installedShareRelative())).u8string());
    if (share.empty() || !fileExists(joinPath(joinPath(share, "applications"), installedDesktopId_)))
        return {};
    std::vector<std::string> readByTheDesktop = folders_.dataDirs;
    readByTheDesktop.insert(readByTheDesktop.begin(), folders_.dataHome);
    // Both sides are compared in canonical form, so a data folder reached through a link still
    // matches.
    for (const std::string& folder : readByTheDesktop)
        if (!folder.empty() && canonicalFolder(folder) == share)
            return installedDesktopId_;
    return {};
}

bool FreedesktopFileTypes::installExt(const std::string& extension, const std::string& fileType,
                                      const std::string& description, const std::string& programPath,
                                      const std::string& parameter, int /*iconIndex*/)
{
    const std::string ext = normalisedExtension(extension);
    const std::string slug = fileTypeSlug(fileType);
    // These refusals come before the first change on disk. A control character in the program path
    // must be refused, since desktopString would turn it into a blank and Exec would name a
    // different file.
    if (ext.empty() || slug.empty() || programPath.empty() || hasControlCharacter(programPath)
        || folders_.dataHome.empty() || folders_.configHome.empty())
        return false;
    const std::string mimeType = kMimePrefix + slug;
    const std::string desktopId = slug + ".desktop";

    const std::string installedId = installedDesktopEntry(programPath);
    // An installed entry, when found, becomes the default and none is written here; otherwise the
    // default is the entry named after the slug.
    const std::string defaultId = installedId.empty() ? desktopId : installedId;
    const std::string applications = fs::u8path(desktopPath(slug)).parent_path().u8string();

    std::error_code ec;
    std::vector<std::string> folders = {fs::u8path(packagePath(slug)).parent_path().u8string(), folders_.configHome};
    if (installedId.empty())
        folders.push_back(applications);
    for (const std::string& folder : folders) {
        fs::create_directories(fs::u8path(folder), ec);
        // Success is judged by the folder being there afterwards, not by the error code.
        if (!folderExists(folder))
            return false;
    }

    // What an earlier registration of the type made the default gives way to this one's.
    std::string earlier;
    // Must happen before the package is overwritten below, because the earlier default's ID is
    // recorded only there. A package that is missing or cannot be read counts as no earlier
    // registration.
    if (!readWholeFile(packagePath(slug), earlier))
        earlier.clear();
    const bool earlierIsOurs = earlier.find(kMarker) != std::string::npos;

    writeOrFail(packagePath(slug), packageText(mimeType, ext, description, installedId));
    bool desktopEntriesChanged = installedId.empty();
    if (installedId.empty()) {
        writeOrFail(desktopPath(slug), desktopText(mimeType, programPath, parameter, description));
    } else if (earlierIsOurs && fs::exists(fs::symlink_status(fs::u8path(desktopPath(slug)), ec))) {
        // The type now uses the installed entry, so the one written by an earlier registration
        // goes. This happens only if the old package carried the marker. symlink_status makes a
        // dangling link count as present too.
        if (!fs::remove(fs::u8path(desktopPath(slug)), ec) || ec)
            return false;
        desktopEntriesChanged = true;
    }
    const std::string mimeapps = readIfPresent(mimeappsPath());
    std::string updated = mimeapps;
    if (earlierIsOurs)
        for (const std::string& stale : {desktopId, recordedDefault(earlier)})
            if (!stale.empty() && stale != defaultId)
                updated = withoutDefaultApplication(updated, mimeType, stale);
    updated = withDefaultApplication(updated, mimeType, defaultId);
    if (updated != mimeapps || !fileExists(mimeappsPath()))
        writeOrFail(mimeappsPath(), updated);

    // The files are in place by now, and the tool's result is dropped: a system without it still
    // counts as registered.
    runner_({"update-mime-database", joinPath(folders_.dataHome, "mime")});
    // When an installed entry serves and no own entry was removed, the applications folder is
    // untouched and needs no update.
    if (desktopEntriesChanged)
        runner_({"update-desktop-database", applications});
    return true;
}

bool FreedesktopFileTypes::uninstallExt(const std::string& extension)
{
    const std::string ext = normalisedExtension(extension);
    if (ext.empty() || folders_.dataHome.empty())
        return false;
    // The slug "x" is arbitrary; only the folder part of the path is used.
    const std::string packages = fs::u8path(packagePath("x")).parent_path().u8string();
    if (!folderExists(packages))
        return false;

    // The packages written by installExt whose glob is this extension's, their MIME types and
    // the installed desktop entries they made the default.
    struct Registered {
        std::string package, mimeType, installedDefault;
    };
    std::vector<Registered> registered;
    std::error_code ec;
    std::vector<fs::path> files;
    // An error while listing ends the loop, and the packages found so far are handled. Links are
    // passed over because symlink_status reports them as links.
    for (fs::directory_iterator it(fs::u8path(packages), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".xml" && fs::is_regular_file(it->symlink_status()))
            files.push_back(it->path());
    // Directory order is unspecified; sorting makes the order of removal the same on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string text;
        if (!readWholeFile(file.u8string(), text) || text.find(kMarker) == std::string::npos)
            continue;
        const std::vector<std::string> globs = attributeValues(text, "<glob pattern=\"");
        const std::vector<std::string> types = attributeValues(text, "<mime-type type=\"");
        // Letter case is ignored, so unregistering ".DLG" also finds a package written for ".dlg".
        const bool claims = std::any_of(globs.begin(), globs.end(),
                                        [&](const std::string& g) { return equalIgnoringAsciiCase(g, "*" + ext); });
        // packageText writes exactly one type; with none or several it would be unclear which
        // entry in mimeapps.list to withdraw.
        if (claims && types.size() == 1)
            registered.push_back({file.u8string(), types.front(), recordedDefault(text)});
    }
    if (registered.empty())
        return false;

    for (const auto& [package, mimeType, installedDefault] : registered) {
        if (!fs::remove(fs::u8path(package), ec) || ec)
            return false;
        // "application/x-my-file" gives "my-file". A type without the prefix gives an empty slug,
        // which isSlug refuses, so only its package is removed.
        const std::string slug = mimeType.rfind(kMimePrefix, 0) == 0 ? mimeType.substr(std::string(kMimePrefix).size())
                                                                     : std::string();
        if (!isSlug(slug))
            continue;
        const fs::path desktop = fs::u8path(desktopPath(slug));
        if (fs::exists(fs::symlink_status(desktop, ec)) && (!fs::remove(desktop, ec) || ec))
            return false;
        if (!folders_.configHome.empty() && fileExists(mimeappsPath())) {
            const std::string mimeapps = readIfPresent(mimeappsPath());
            // The entry named after the slug and the recorded installed one are both withdrawn,
            // since either may have been made the default.
            std::string updated = withoutDefaultApplication(mimeapps, mimeType, slug + ".desktop");
            if (!installedDefault.empty())
                updated = withoutDefaultApplication(updated, mimeType, installedDefault);
            // Nothing but the registration was in the file, so it is deleted rather than left
            // empty. A file that was empty before stays.
            if (updated.empty() && !mimeapps.empty()) {
                if (!fs::remove(fs::u8path(mimeappsPath()), ec) || ec)
                    return false;
            } else if (updated != mimeapps) {
                writeOrFail(mimeappsPath(), updated);
            }
        }
    }

    const std::string mimeFolder = fs::u8path(packages).parent_path().u8string();
    const std::string applications = fs::u8path(desktopPath("x")).parent_path().u8string();
    // Folders left empty go. Where a database was built, the packages folder stays, for the
    // tool needs it to rebuild the database without the type.
    std::error_code dirError;
    // A built database adds further entries beside the packages folder, so a count of 1 means
    // there is none to rebuild.
    const bool onlyPackagesLeft = fs::is_empty(fs::u8path(packages), dirError) && !dirError
        && std::distance(fs::directory_iterator(fs::u8path(mimeFolder), dirError), fs::directory_iterator()) == 1;
    if (onlyPackagesLeft) {
        // The inner folder goes first, as the outer one is empty only after that.
        removeIfEmptyFolder(packages);
        removeIfEmptyFolder(mimeFolder);
    } else {
        runner_({"update-mime-database", mimeFolder});
    }
    removeIfEmptyFolder(applications);
    // Other desktop entries kept the folder alive, so its index is brought up to date.
    if (folderExists(applications))
        runner_({"update-desktop-database", applications});
    return true;
}

} // namespace core
