// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A registry held in memory, for tests and for running the registration without a system
// registry. Failures can be arranged per key.
#include "core/FileTypeRegistration.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace core {

class MemoryRegistry : public ClassesRegistry {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;

    bool keyExists(const std::string& key) override;
    bool openKey(const std::string& key) override;
    bool writeDefault(const std::string& key, const std::string& value) override;
    DefaultValue readDefault(const std::string& key) override;
    bool deleteKeyTree(const std::string& key) override;

    // Gives an existing key a default value that is not a string (say a DWORD).
    void setDefaultOfOtherType(const std::string& key);

    // Keys (paths compared without regard to case and empty parts) whose opening or creating,
    // writing or deleting fails.
    std::set<std::string> refuseOpen, refuseWrite, refuseDelete;

    // Every key below the root, as "Path\To\Key" in the spelling it was created with, mapped to
    // its default value: "=text" for a string, "#" for another type, "" for none.
    std::map<std::string, std::string> snapshot() const;

    // Keys in the order deleteKeyTree removed them.
    std::vector<std::string> deleted;

private:
    struct Node;
    Node* find(const std::string& key) const;
    bool refused(const std::set<std::string>& keys, const std::string& key) const;
    std::unique_ptr<Node> root_;
};

} // namespace core
