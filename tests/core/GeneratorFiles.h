// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files a project generator run needs, written into a test folder: the runtime in
// "bin" of a program folder, and a PanelConfig whose seven required pictures exist.
#include "core/IniFile.h"
#include "ScratchFolder.h"

#include <filesystem>
#include <string>

namespace scratch {

struct GeneratorFiles {
    std::string program;  // the program folder, holding bin/Dialog.dll and bin/PanelEvent.wdl
    std::string ini;      // the PanelConfig

    explicit GeneratorFiles(const ScratchFolder& folder)
    {
        program = folder.file("kit");
        writeBytes(program + "/bin/Dialog.dll", "MZ");
        writeBytes(program + "/bin/PanelEvent.wdl", "//");
        ini = folder.file("cfg/panel.ini");
        std::filesystem::create_directories(folder.file("cfg"));
        core::IniDocument doc;
        for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
            const std::string picture = folder.file(std::string("pics/") + key + ".bmp");
            writeBytes(picture, "BM");
            doc.writeString("Appearance", key, picture);
        }
        doc.saveTo(ini);
    }
};

} // namespace scratch
