// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli generate FILE.dlg [--name NAME] [--program-folder DIR]
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// args: the words after "generate". Loads the conversation, generates its project under the
// name given with --name (or the proposed name, the file name without its extension) inside
// "Projects" of the program folder given with --program-folder (or defaultProgramFolder,
// as a rule the folder of the running executable). The generator's messages go to out.
// Returns 0 when the project was created, 1 when the run ended early or failed (the failure
// on err), 2 for wrong arguments.
int runGenerate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::string& defaultProgramFolder);

} // namespace cli
