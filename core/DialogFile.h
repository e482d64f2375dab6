// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation file (*.dlg): a property stream of the editor's tree display whose binary
// property "Items.Data" holds every node. Byte layout is a contract with the game side.
#include "core/DialogTree.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// A node's text keeps at most this many characters in the file.
constexpr std::size_t kMaxStoredText = 255;

// The tree display's size, written into the file; the standard window gives 473 x 553.
struct TreeDisplaySize {
    std::int32_t width = 473;
    std::int32_t height = 553;
};

// Serialises the tree to the file's bytes. The texts are written in the Windows code page
// codePage (core/CodePages.h); the default, 1252, is the format's own.
std::string serializeDialog(const DialogTree& tree, TreeDisplaySize size = {}, int codePage = 1252);
// The same into out, which it replaces; a caller writing many trees keeps out's room.
void serializeDialogInto(std::string& out, const DialogTree& tree, TreeDisplaySize size = {}, int codePage = 1252);

// save: writes the tree to path through the kit's writer (core/SafeFile.h): beside the target,
// replacing it only when complete, or in place where only the folder is closed to the user. A
// file the user may not write is refused, untouched. Throws Failure with the file format's
// messages ("Cannot create file ...", "Stream write error").
void save(const DialogTree& tree, const std::string& path, TreeDisplaySize size = {}, int codePage = 1252);

struct LoadedDialog {
    DialogTree tree;
    bool hasNodeBlock = false;  // false: the file held no "Items.Data", the tree is untouched by it
    TreeDisplaySize size;
};

// Reads a whole conversation from bytes / from a file into a new tree. Throws Failure.
LoadedDialog parseDialog(std::string_view bytes);
// The same without an exception: false and the message the reader gives (result then holds
// whatever was read before the error and is not to be used). Meant for callers that read many
// inputs one after the other, most of them damaged (the fuzz targets).
bool parseDialog(std::string_view bytes, LoadedDialog& result, std::string& error);
LoadedDialog readDialogFile(const std::string& path);
// The same through a read buffer of bufferSize bytes (1 MB above); a small one makes the reader
// refill it often, as it does for a large file.
LoadedDialog readDialogFile(const std::string& path, std::size_t bufferSize);

// load: replaces tree with the conversation stored at path. The tree changes only when the
// whole file was read without error. Throws Failure.
void load(DialogTree& tree, const std::string& path);

} // namespace core
