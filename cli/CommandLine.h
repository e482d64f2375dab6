// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the commands of convoria-cli.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// Value of an option given as "--opt VALUE" or "--opt=VALUE"; advances i past the value.
// Returns whether args[i] is the option; bad is set when its value is missing.
inline bool optionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& option,
                        std::optional<std::string>& value, bool& bad)
{
    const std::string& word = args[i];
    if (word == option) {
        if (i + 1 >= args.size()) {
            bad = true;
            return true;
        }
        value = args[++i];
        return true;
    }
    if (word.compare(0, option.size() + 1, option + "=") == 0) {
        value = word.substr(option.size() + 1);
        return true;
    }
    return false;
}

// The words of a command that reads one conversation file: the file, flags, options with a
// value and, where the command has it, --help (-h). "--" ends the options, so a file may
// begin with "-". Every mistake is a usage error: "convoria-cli COMMAND: ..." and the usage
// line on err, exit status 2.
class FileCommandLine {
public:
    FileCommandLine(std::string command, const char* usage) : command_(std::move(command)), usage_(usage) {}

    FileCommandLine& flag(const char* name, bool& target)
    {
        flags_.push_back({name, &target});
        return *this;
    }
    FileCommandLine& option(const char* name, std::optional<std::string>& target)
    {
        options_.push_back({name, &target});
        return *this;
    }
    // --help and -h print the usage line on out and end the command with status 0.
    FileCommandLine& help()
    {
        help_ = true;
        return *this;
    }

    // Reads args. Returns nothing when the command goes on with file(), else the status it
    // ends with (after its message).
    std::optional<int> read(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
    {
        bool endOfOptions = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (!endOfOptions) {
                if (help_ && (word == "--help" || word == "-h")) {
                    out << usage_;
                    return 0;
                }
                if (word == "--") {
                    endOfOptions = true;
                    continue;
                }
                if (takeFlag(word) || takeOption(args, i))
                    continue;
                if (bad_)
                    return usageError(err, word + " needs a value");
                if (word.size() > 1 && word[0] == '-')
                    return usageError(err, "unknown option " + word);
            }
            if (file_)
                return usageError(err, "only one conversation file can be given");
            file_ = word;
        }
        if (!file_)
            return usageError(err, "no conversation file given");
        return std::nullopt;
    }

    const std::string& file() const { return *file_; }

private:
    bool takeFlag(const std::string& word)
    {
        for (const auto& [name, target] : flags_)
            if (word == name) {
                *target = true;
                return true;
            }
        return false;
    }
    bool takeOption(const std::vector<std::string>& args, std::size_t& i)
    {
        for (const auto& [name, target] : options_)
            if (optionValue(args, i, name, *target, bad_))
                return !bad_;
        return false;
    }
    int usageError(std::ostream& err, const std::string& text) const
    {
        err << "convoria-cli " << command_ << ": " << text << '\n' << usage_;
        return 2;
    }

    std::string command_;
    const char* usage_;
    std::vector<std::pair<std::string, bool*>> flags_;
    std::vector<std::pair<std::string, std::optional<std::string>*>> options_;
    std::optional<std::string> file_;
    bool help_ = false;
    bool bad_ = false;
};

} // namespace cli
