// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project generator: turns the open conversation into a game project folder inside the
// folder "Projects" of the program folder. The folder receives flat copies of the pictures
// and fonts that the conversation's PanelConfig names, the game-side runtime files from
// "bin", the PanelConfig itself, a copy of the conversation and the start-up script
// "WDLAction.wdl". Copies never overwrite a file already in the project folder.
#include "core/DialogTree.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace core {

class IniDocument;

// The one question and the messages of a run; the window, the command line or a test
// provides them.
class GeneratorPrompts {
public:
    virtual ~GeneratorPrompts() = default;
    // The input box. No value means Cancel (the run then goes on with the proposed name).
    virtual std::optional<std::string> askProjectName(const std::string& caption, const std::string& prompt,
                                                      const std::string& proposed) = 0;
    virtual void message(const std::string& text) = 0;
};

// Stores the conversation at the given path; by default core::save of the tree.
using ConversationWriter = std::function<void(const std::string& path)>;

struct GeneratorResult {
    bool completed = false;     // the success message was shown
    std::string projectName;    // empty when the run ended before asking
    std::string projectFolder;  // with a trailing separator; empty when the run ended before asking
};

// The whole generator. documentPath: the open document's file, empty when it never had one.
// programFolder: the folder of the running program (a trailing separator is optional).
// Platform failures throw Failure and end the run; everything done before stays done: the
// PanelConfig exists but cannot be read ("Cannot open file ..."), a copy fails after its
// source was found ("Cannot open file ..." for the source, "Cannot create file ..." for the
// copy, whose partial file is removed), the conversation copy or the script cannot be
// written. A project name that cannot be a folder name ends the run with a message before
// anything is created; the empty name, "." and ".." name existing folders and end it as an
// existing project does.
GeneratorResult generateProject(const DialogTree& tree, const std::string& documentPath,
                                const std::string& programFolder, GeneratorPrompts& prompts,
                                const ConversationWriter& writeConversation = {});

// A file that the generator copies into every project.
struct ProjectSource {
    enum class Origin {
        PanelConfigEntry,  // a picture or font the PanelConfig names
        Runtime,           // a game-side runtime file in "bin" of the program folder
        PanelConfig,       // the PanelConfig file itself
    };
    Origin origin = Origin::PanelConfigEntry;
    std::string entry;  // where the path comes from: "[Appearance] bgimage", "bin/Dialog.dll", ...
    std::string path;
    bool required = true;  // a missing required file ends the run; others are skipped
    enum class Content { Any, Picture, Font };
    Content content = Content::Any;  // what a file the entry names must be
};

// Every file a run copies, in the order it copies them: the pictures and fonts that the
// PanelConfig config (read from configPath) names, the runtime files of programFolder's
// "bin", then the PanelConfig itself.
std::vector<ProjectSource> projectSources(const IniDocument& config, const std::string& configPath,
                                          const std::string& programFolder);

// True when path names a regular file that begins as a picture the kit reads (BMP, PCX, JPEG,
// PNG).
bool isReadablePicture(const std::string& path);
// True when path names a regular file that begins as a TrueType or OpenType font, or as a BMP
// glyph sheet.
bool isReadableFontFile(const std::string& path);

// What stops a run before anything is asked or created, each a message without its closing
// "!": an entry that names an existing file that is no picture (picture entries) or no font
// or glyph sheet (font entries), a [Main] Starton other than Click or Scan (any case), and a
// conversation file name that cannot stand inside a string of the game script. The files the
// entries name are taken from sources (projectSources).
struct ProjectInputProblem {
    enum class Kind { Entry, StartOn, FileName };
    Kind kind = Kind::Entry;
    std::string message;
};
std::vector<ProjectInputProblem> projectInputProblems(const std::vector<ProjectSource>& sources,
                                                      const std::string& startOn,
                                                      const std::string& conversationFileName);

// The value of [Main] Starton the script is built with ("click" when the key is missing).
std::string startOnValue(const IniDocument& config);

// The 17 lines of "WDLAction.wdl" as UTF-8, every line ended by CR LF.
std::string wdlActionScript(const std::string& conversationFileName, const std::string& startOn);

// The name part of a path, after the last "\" or "/".
std::string fileNamePart(const std::string& path);

// True when name can be the name of a folder inside "Projects": not empty, not "." or "..",
// no "/" or "\" (and, on Windows, none of the characters that Windows forbids in names).
bool isProjectFolderName(const std::string& name);

} // namespace core
