// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli's JSON reader on arbitrary bytes: a tree or a clear error, never a crash; a
// tree it builds is written back by dump --json's writer and reads back to the same nodes.
// The plain dump's escaping keeps every text on one line and can be undone.
#include "FuzzCheck.h"
#include "cli/JsonForest.h"

#include "core/Failure.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fuzzcheck::check;

struct Node {
    std::string text;
    int level;
    std::int32_t image, selected, state, overlay;
    std::uint32_t data;
    bool operator==(const Node& o) const
    {
        return text == o.text && level == o.level && image == o.image && selected == o.selected && state == o.state
            && overlay == o.overlay && data == o.data;
    }
};

std::vector<Node> nodesOf(const core::DialogTree& tree)
{
    std::vector<Node> nodes;
    tree.forEach([&](const core::DialogNode* n) {
        nodes.push_back({std::string(n->text()), core::DialogTree::levelOf(n), n->imageIndex(), n->selectedIndex(), n->stateIndex(),
                         n->overlayIndex(), n->data()});
    });
    return nodes;
}

core::DialogTree readFrom(const std::string& bytes)
{
    std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!file)
        std::abort();
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};
    return cli::readJsonForest(file, "input.json");
}

// Undoes the plain dump's escaping: \xHH gives the character of that code, everything else
// stands for itself.
std::string unescaped(const std::string& shown)
{
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(shown[i + 2]))
            && std::isxdigit(static_cast<unsigned char>(shown[i + 3]))) {
            const unsigned code = static_cast<unsigned>(std::stoul(shown.substr(i + 2, 2), nullptr, 16));
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            i += 3;
        } else {
            out += shown[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string shown = cli::plainDumpText(bytes);
    for (const char c : shown)
        check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    check(unescaped(shown) == bytes);

    std::vector<Node> before;
    std::string written;
    try {
        const core::DialogTree tree = readFrom(bytes);
        before = nodesOf(tree);
        std::ostringstream out;
        cli::writeJsonForest(tree, out);
        written = out.str();
    } catch (const core::Failure& failure) {
        check(std::string(failure.what()).size() > 0);
        return 0;
    }
    // What the writer wrote reads back to the same nodes.
    check(nodesOf(readFrom(written)) == before);
    return 0;
}
