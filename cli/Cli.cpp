// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"

#include "cli/GenerateCommand.h"
#include "cli/JsonForest.h"
#include "cli/LintCommand.h"
#include "cli/MapCommand.h"
#include "cli/StringsCommand.h"
#include "cli/StatsCommand.h"

#include "core/ConversationCheck.h"
#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/KitFolder.h"
#include "core/PlatformFiles.h"
#include "core/References.h"
#include "core/SafeFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>


namespace cli {
namespace {

// Turns the words of a command line into one run of a command and an exit status. run takes the
// first word as the command, answers a request for help, and hands the remaining words to dump,
// build or check here, or to a command kept in a source of its own. Results go to the stream out
// and messages to err, both passed down from run. Mistakes in the words come back as status 2,
// while failures during the work are exceptions that run turns into a message and status 1. A
// command that needs a program folder gets it from programFolder before it starts.
const char* const kUsage =
    "Usage: convoria-cli COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Looks inside and builds Convoria conversation files (*.dlg) without a window.\n"
    "\n"
    "Commands:\n"
    "  dump FILE             Print one line per node in tree order: two blanks per\n"
    "                        level, then the node's text. Control characters in a\n"
    "                        text (line breaks, tabs, ...) are written as \\xHH, their\n"
    "                        code in two hexadecimal digits, and a backslash that\n"
    "                        would begin such a sequence as \\x5C, so every node is\n"
    "                        exactly one line.\n"
    "  dump --json FILE      Print the conversation as JSON: an array of the top-level\n"
    "                        nodes, each an object with text, imageIndex, selectedIndex,\n"
    "                        stateIndex, overlayIndex, data and children.\n"
    "  build IN.json OUT.dlg [--allow-changes]\n"
    "                        Write a conversation from JSON of the form dump --json\n"
    "                        prints. Only text is required; missing numbers take the\n"
    "                        editor's values (0, 0, -1, -1, 0). Dialog texts are\n"
    "                        renumbered exactly as opening the file would renumber them.\n"
    "                        A text longer than 255 characters, or with characters\n"
    "                        that Windows-1252 cannot hold, is refused: each such node\n"
    "                        and what writing it would change go to standard error and\n"
    "                        nothing is written (exit 1). With --allow-changes the file\n"
    "                        is written (texts cut, such characters as \"?\") and the\n"
    "                        changes are listed on standard error.\n"
    "  check FILE            Read the file; exit 0 when it is a valid conversation,\n"
    "                        otherwise print the error and exit 1.\n"
    "  generate FILE.dlg [--name NAME] [--program-folder DIR]\n"
    "                        Generate a game project folder from the conversation, as\n"
    "                        the editor's Generate Project does. Without --name the\n"
    "                        proposed name (the file name without its extension) is\n"
    "                        used; without --program-folder the folder of this program,\n"
    "                        or the user's data folder ($XDG_DATA_HOME/convoria) when\n"
    "                        the kit is installed or its folder cannot be written.\n"
    "                        Prints the generator's messages; exits non-zero when the\n"
    "                        run ended early.\n"
    "  lint FILE [--program-folder DIR] [--json]\n"
    "                        Check the whole conversation as the editor's Check\n"
    "                        conversation does: goto and delete targets, dialogs and\n"
    "                        choices without text, the configuration node, and the\n"
    "                        files Generate Project needs (the runtime in DIR/bin;\n"
    "                        without --program-folder the folder generate uses).\n"
    "                        Spoken and choice texts are measured in the fonts and\n"
    "                        text areas of the PanelConfig: lines past the panel,\n"
    "                        choice texts past the room beside their buttons, and\n"
    "                        characters a glyph sheet does not hold. Notes about the\n"
    "                        measure (a font face that is not installed and the one\n"
    "                        measured in its place) go to standard error.\n"
    "                        Prints FILE:TREE_INDEX: message per problem, or with\n"
    "                        --json an array of {index, dialog, kind, message}.\n"
    "                        Exits 0 without problems, 3 with problems.\n"
    "  map FILE [--format svg|png|dot] [-o OUT]\n"
    "                        Draw the conversation as a flowchart, as the editor's\n"
    "                        Conversation map does: a box per dialog, the reading\n"
    "                        order, the branches of decisions, gotos, deletes and\n"
    "                        references to nothing. DOT is Graphviz's format, for\n"
    "                        laying the chart out with its tools. Without --format\n"
    "                        the extension of OUT decides (DOT for any other); without\n"
    "                        -o the picture goes to standard output.\n"
    "  strings export FILE -o OUT [--update EXISTING] [--language LANG]\n"
    "                        Write the spoken and choice texts for translators: a\n"
    "                        gettext template (OUT.pot), a language's OUT.po, or\n"
    "                        OUT.csv. With --update, the translations of EXISTING\n"
    "                        are kept, changed texts get fuzzy suggestions and texts\n"
    "                        no longer used become obsolete entries.\n"
    "  strings apply FILE TRANSLATION -o OUT.dlg [--code-page N] [--allow-changes]\n"
    "                        Write the conversation with every translated text\n"
    "                        replaced, in the Windows code page of the translation's\n"
    "                        language (or N; 1252 by default). Untranslated and fuzzy\n"
    "                        texts stay as they are and are listed. Texts the code\n"
    "                        page cannot hold or longer than 255 characters are\n"
    "                        refused as build refuses them.\n"
    "  strings status FILE TRANSLATION [--code-page N] [--json]\n"
    "                        Counts of translated, untranslated, fuzzy and obsolete\n"
    "                        entries; texts left untranslated; translated lines that\n"
    "                        do not fit the panel, missing glyphs and characters the\n"
    "                        code page cannot hold. Exits 0 when complete and clean,\n"
    "                        3 otherwise.\n"
    "  --help                Show this text.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file could not be read, written or generated,\n"
    "2 on a usage error, 3 when lint found problems. Errors go to standard error.\n";

// Returns the status as well as writing the message, so that a caller can end with it in one
// return statement.
int usageError(std::ostream& err, const std::string& message)
{
    err << "convoria-cli: " << message << "\n" << "Try 'convoria-cli --help'.\n";
    return 2;
}

// The words without the first "--", which ends the options: every word after it is a file.
std::vector<std::string> withoutEndOfOptions(std::vector<std::string> args)
{
    // Only the first "--" goes. With the words "--" "--" the second one stays and is taken as a
    // file name.
    const auto end = std::find(args.begin(), args.end(), "--");
    if (end != args.end())
        args.erase(end);
    return args;
}

// Options are accepted before or after the file name until "--" is met. A lone "-" is shorter than
// any option and so counts as a file name.
int dump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool asJson = false;
    bool endOfOptions = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (endOfOptions)
            files.push_back(a);
        else if (a == "--")
            endOfOptions = true;
        else if (a == "--json")
            asJson = true;
        else if (a.size() > 1 && a[0] == '-')
            return usageError(err, "dump: unknown option '" + a + "'");
        else
            files.push_back(a);
    }
    if (files.size() != 1)
        return usageError(err, "dump needs exactly one FILE");
    // The whole conversation is loaded before the first byte of output, so a file that fails to
    // load leaves out empty and only run's message appears.
    const core::LoadedDialog loaded = core::readDialogFile(files[0]);
    if (asJson) {
        writeJsonForest(loaded.tree, out);
    } else {
        // One string serves all nodes, which spares an allocation per node. The assign below
        // replaces the previous node's line and puts the indentation in its place.
        std::string line;
        loaded.tree.forEach([&](const core::DialogNode* n) {
            // Two blanks per level: a node at level 3 starts after 6 blanks. The text is escaped
            // before it is appended, so the line break added below is the only one in the line.
            line.assign(2 * static_cast<std::size_t>(core::DialogTree::levelOf(n)), ' ');
            line += plainDumpText(n->text());
            line += '\n';
            out << line;
        });
    }
    return 0;
}

// One line per text that the conversation file cannot hold as it stands: the node, and
// what writing it would change.
void listTextChanges(const core::SaveChanges& changes, const std::string& lead, std::ostream& err)
{
    for (const core::SaveChange& change : changes.first) {
        const std::string text(change.node->text());
        // Measures the unaltered text against the stored limit. The result supplies the length and
        // the unstorable characters named in the messages below.
        const core::StoredTextFit fit = core::storedTextFit(text, core::kMaxStoredText);
        std::string line = lead + "node " + std::to_string(change.index);
        // A dialog number of 0 or less means there is none to name, and the line then gives the
        // node index alone.
        if (change.dialog > 0)
            line += " in Dialog" + std::to_string(change.dialog);
        // The text is cut to its first words before it is escaped. In the other order the cut
        // could fall inside a \xHH sequence and show half of it.
        line += ": \"" + plainDumpText(core::firstWords(text, 40)) + "\"";
        // A text can be both shortened and changed, so this test and the next are independent and
        // may both add to the same line. A text of 300 characters with a limit of 255 adds ": 300
        // characters cut to 255".
        if (change.shortened)
            line += ": " + std::to_string(fit.length) + " characters cut to " + std::to_string(core::kMaxStoredText);
        if (change.replaced) {
            // Converting to the code page and back with the same limit as the file's gives the
            // text as it will read once stored, with the replacements in it, and in UTF-8 like the
            // rest of the line.
            const std::string stored = core::cp1252ToUtf8(core::utf8ToCp1252(text, core::kMaxStoredText));
            line += ": characters that Windows-1252 cannot hold (" + plainDumpText(fit.unstorable)
                    + ") written as \"?\": \"" + plainDumpText(core::firstWords(stored, 40)) + "\"";
        }
        err << line << '\n';
    }
}

// Reads the JSON, asks which texts saving would alter, and writes only when there are none or the
// changes were allowed. Each way out before core::save leaves OUT.dlg as it was.
int build(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    bool allowChanges = false;
    bool endOfOptions = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        // Words other than these two count as files, whatever they begin with. A mistyped option
        // beside the two names therefore makes three files and ends in the usage error below.
        // After "--" even "--allow-changes" is a file name.
        if (!endOfOptions && a == "--")
            endOfOptions = true;
        else if (!endOfOptions && a == "--allow-changes")
            allowChanges = true;
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        return usageError(err, "build needs IN.json and OUT.dlg");
    int error = 0;
    // The handle owns the C stream and stays in scope while readJsonForest reads from it. The
    // error number is collected here because the message needs the system's reason.
    const core::ReadHandle in = core::openForReading(files[0], &error);
    if (!in)
        throw core::Failure("Cannot open file \"" + files[0] + "\". " + core::systemErrorText(error));
    const core::DialogTree tree = readJsonForest(in.get(), files[0]);
    // A text the file cannot hold as it stands is never changed without the author's word.
    const core::SaveChanges changes = core::textsChangedBySave(tree, std::numeric_limits<std::size_t>::max());
    // This test has to stand before core::save, since the promise of "nothing written" rests on
    // it. The listed changes refer to nodes of tree, which must outlive them.
    if (changes.count > 0 && !allowChanges) {
        listTextChanges(changes, "convoria-cli build: ", err);
        err << "convoria-cli build: nothing written: " << changes.count
            << (changes.count == 1 ? " text" : " texts")
            << " would be shortened or changed (give --allow-changes to write them so)\n";
        return 1;
    }
    core::save(tree, files[1]);
    // Listed after the save has returned. If it throws, run prints that failure and no line claims
    // that a text was changed.
    listTextChanges(changes, "convoria-cli build: changed: ", err);
    return 0;
}

int check(const std::vector<std::string>& args, std::ostream&, std::ostream&)
{
    // The loaded conversation is dropped, because the answer is whether loading throws: run turns
    // a failure into a message and status 1. The caller has already made sure that args holds
    // exactly one word.
    core::readDialogFile(args[0]);
    return 0;
}

// The folder where "Projects" and "bin" live: the folder of the running program, or the user's
// data folder for an installed kit or one whose folder cannot be written.
std::string programFolder(const char* argv0)
{
    // The path reported for the running program comes first. argv0 is whatever the caller of the
    // program passed and may be relative, so it serves only as the fallback and is resolved
    // against the current folder.
    std::filesystem::path self = core::nativePath(core::runningProgramPath());
    if (self.empty()) {
        std::error_code ec;
        // With the error code argument a failure does not throw but gives an empty path, whose
        // parent is empty too. prepareKitFolder then receives an empty program folder.
        self = std::filesystem::absolute(core::nativePath(argv0), ec);
    }
    return core::prepareKitFolder(self.parent_path().u8string(), core::userDataFolderFromEnvironment());
}

} // namespace

int run(int argc, char* argv[], std::ostream& out, std::ostream& err)
{
    // argv[0] is left out here and used only to find the program folder, so argc must be at least
    // 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError(err, "no command given");
    // A copy and not a reference: the erase on the next line moves the other words down, and a
    // reference would then name the wrong word.
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return 0;
    }
    // Help is looked for ahead of every other check, so "dump a b --help" prints the help and not
    // a complaint about two files. Only "--help" is caught here; a "-h" after the command is
    // passed on to it.
    for (const std::string& a : args) {
        if (a == "--")
            break;  // a file of that name follows
        if (a == "--help") {
            out << kUsage;
            return 0;
        }
    }
    try {
        if (command == "dump")
            return dump(args, out, err);
        if (command == "build") {
            return build(args, out, err);
        }
        // check has no options of its own, so removing the "--" is all the parsing it needs. The
        // count is tested here because check reads the first word unconditionally.
        if (command == "check") {
            const std::vector<std::string> files = withoutEndOfOptions(args);
            if (files.size() != 1)
                return usageError(err, "check needs exactly one FILE");
            return check(files, out, err);
        }
        // programFolder is evaluated before runGenerate sees the words, even when they name a
        // folder themselves. Being inside the try block, a failure while finding the folder is
        // reported like one of the command.
        if (command == "generate")
            return runGenerate(args, out, err, programFolder(argv[0]));
        if (command == "lint")
            return runLint(args, out, err, programFolder(argv[0]));
        if (command == "map")
            return runMap(args, out, err);
        if (command == "strings")
            return runStrings(args, out, err);
        if (command == "stats")
            return runStats(args, out, err);
    } catch (const core::Failure& f) {
        err << "convoria-cli: " << f.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler has to come before the one for std::exception, which is a base of
        // std::bad_alloc and would otherwise take it and print the library's wording.
        err << "convoria-cli: Out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        err << "convoria-cli: " << e.what() << "\n";
        return 1;
    }
    // Every branch above returns and so does every handler, so this point is reached only when no
    // command matched.
    return usageError(err, "unknown command '" + command + "'");
}

} // namespace cli
