// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MemoryRegistry.h"

#include <algorithm>
#include <functional>

namespace core {

namespace {

// Keeps registry keys as a tree of nodes below an unnamed root, one level for each part of a key
// path. Every lookup splits the path with keyParts and steps down by folded name, while each node
// keeps the spelling it was created with for output. openKey is what creates nodes; reading,
// writing and deleting work on those that exist. The refuse sets are consulted before a change is
// made, so a refused call leaves the tree as it was. Folding covers the ASCII letters only.
std::string folded(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty key gives no parts, which
// stands for the root.
std::vector<std::string> keyParts(const std::string& key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        // Without a further separator find gives npos, which min turns into the key's size; start
        // then moves past the size and the loop ends.
        const std::size_t end = std::min(key.find('\\', start), key.size());
        if (end > start)
            parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string normalised(const std::string& key)
{
    std::string out;
    for (const std::string& part : keyParts(key))
        out += (out.empty() ? "" : "\\") + folded(part);
    return out;
}

} // namespace

struct MemoryRegistry::Node {
    std::string name;
    DefaultValue value;
    std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
};

MemoryRegistry::MemoryRegistry() : root_(std::make_unique<Node>()) {}
// Defined here because destroying root_ needs the complete Node, which the header only declares.
MemoryRegistry::~MemoryRegistry() = default;

MemoryRegistry::Node* MemoryRegistry::find(const std::string& key) const
{
    Node* node = root_.get();
    for (const std::string& part : keyParts(key)) {
        const auto it = node->children.find(folded(part));
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

// The listed keys are normalised at each call, so callers may fill the sets in any spelling and at
// any time. Only the exact key matches, not its parents or subkeys.
bool MemoryRegistry::refused(const std::set<std::string>& keys, const std::string& key) const
{
    const std::string wanted = normalised(key);
    for (const std::string& k : keys)
        if (normalised(k) == wanted)
            return true;
    return false;
}

bool MemoryRegistry::keyExists(const std::string& key) { return find(key) != nullptr; }

bool MemoryRegistry::openKey(const std::string& key)
{
    if (refused(refuseOpen, key))
        return false;
    Node* node = root_.get();
    for (const std::string& part : keyParts(key)) {
        // operator[] adds an empty pointer for a missing part, which is filled at once. Opening
        // "A\B\C" thus creates A and A\B as well, and an existing node keeps its first spelling.
        std::unique_ptr<Node>& child = node->children[folded(part)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = part;
        }
        node = child.get();
    }
    return true;
}

bool MemoryRegistry::writeDefault(const std::string& key, const std::string& value)
{
    Node* node = find(key);
    if (!node || refused(refuseWrite, key))
        return false;
    node->value = {DefaultValue::String, value};
    return true;
}

ClassesRegistry::DefaultValue MemoryRegistry::readDefault(const std::string& key)
{
    const Node* node = find(key);
    return node ? node->value : DefaultValue{};
}

bool MemoryRegistry::deleteKeyTree(const std::string& key)
{
    const std::vector<std::string> parts = keyParts(key);
    // The root has no parent to be erased from, so an empty key is turned down.
    if (parts.empty() || refused(refuseDelete, key))
        return false;
    Node* parent = root_.get();
    // Stops one part short of the end, because erasing needs the map that holds the key.
    for (std::size_t i = 0; i + 1 < parts.size() && parent; ++i) {
        const auto step = parent->children.find(folded(parts[i]));
        parent = step == parent->children.end() ? nullptr : step->second.get();
    }
    if (!parent)
        return false;
    const auto it = parent->children.find(folded(parts.back()));
    if (it == parent->children.end())
        return false;
    // Subkeys are recorded before their parent: deleting "A" with a subkey "B" lists "A\B", then
    // "A". The top path is spelled as the caller gave it, the names below as they were created.
    std::function<void(const Node&, const std::string&)> record = [&](const Node& node, const std::string& path) {
        for (const auto& [name, child] : node.children)
            record(*child, path + "\\" + child->name);
        deleted.push_back(path);
    };
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "\\") + part;
    // Must come before the erase, which destroys the nodes it walks.
    record(*it->second, path);
    parent->children.erase(it);
    return true;
}

void MemoryRegistry::setDefaultOfOtherType(const std::string& key)
{
    if (Node* node = find(key))
        node->value = {DefaultValue::OtherType, {}};
}

std::map<std::string, std::string> MemoryRegistry::snapshot() const
{
    std::map<std::string, std::string> out;
    std::function<void(const Node&, const std::string&)> walk = [&](const Node& node, const std::string& path) {
        for (const auto& [name, child] : node.children) {
            const std::string childPath = path.empty() ? child->name : path + "\\" + child->name;
            const DefaultValue& v = child->value;
            out[childPath] = v.kind == DefaultValue::String ? "=" + v.text
                           : v.kind == DefaultValue::OtherType ? "#" : "";
            walk(*child, childPath);
        }
    };
    walk(*root_, {});
    return out;
}

} // namespace core
