// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/MapCommand.h"

#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <algorithm>

namespace cli {

namespace {

// Draws the map of one conversation as dot text, SVG or PNG. runMap parses the words itself,
// settles the format, checks the tree so that the map can take the problems in, and produces all
// bytes before it writes any, so a failed drawing leaves an existing output file untouched. Wrong
// arguments return 2 and a map that cannot be made returns 1, while a core::Failure is left to the
// caller.
int usage(std::ostream& err, const std::string& message)
{
    err << "convoria-cli: " << message << "\n" << "Try 'convoria-cli --help'.\n";
    return 2;
}

std::string lowerExtension(const std::string& path)
{
    // A dot counts only behind the last slash of either kind: "maps.v2/out" has its dot at 4 and
    // its slash at 7, so it has no extension, while "a.SVG" gives "svg".
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // bytes above 0x7F can have as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

int runMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string format, output;
    std::vector<std::string> files;
    bool endOfOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (endOfOptions) {
            files.push_back(a);
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "--format" || a == "-o") {
            // The next word is taken as the value whatever it looks like, even when it begins with
            // a dash.
            if (i + 1 >= args.size())
                return usage(err, "map: " + a + " needs a value");
            (a == "-o" ? output : format) = args[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            format = a.substr(9);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to be an option and falls through to the files.
            return usage(err, "map: unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 1)
        return usage(err, "map needs exactly one FILE");
    // Without --format the extension of the output decides; standard output and unknown extensions
    // get dot.
    if (format.empty()) {
        const std::string ext = lowerExtension(output);
        format = ext == "svg" || ext == "png" ? ext : "dot";
    }
    if (format != "svg" && format != "png" && format != "dot")
        return usage(err, "map: unknown format '" + format + "' (svg, png or dot)");

    const core::LoadedDialog loaded = core::readDialogFile(files[0]);
    core::CheckOptions options;
    options.checkFiles = false;
    const std::vector<core::Problem> problems = core::checkConversation(loaded.tree, options);
    core::ConversationMap map;
    map.build(loaded.tree, &problems);
    if (!map.unavailable().empty()) {
        err << "convoria-cli: map: " << map.unavailable() << "\n";
        return 1;
    }

    std::string bytes;
    if (format == "dot") {
        bytes = core::mapToDot(map);
    } else {
        std::string why;
        // The picture function is opened only for svg and png, so dot works in a build without it.
        const MapPictureFunction draw = openMapPictures(why);
        if (!draw) {
            err << "convoria-cli: map: " << (format == "svg" ? "SVG" : "PNG")
                << " pictures are not available in this build of convoria-cli (" << why << ")\n";
            return 1;
        }
        if (!draw(map, format, bytes, why)) {
            err << "convoria-cli: map: " << why << "\n";
            return 1;
        }
    }
    if (output.empty() || output == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return 0;
    }
    int error = 0;
    std::string note;
    if (!core::writeFileSafely(output, bytes, &error, nullptr, &note))
        throw core::Failure(core::writeFailureText(output, error, note));
    return 0;
}

} // namespace cli
