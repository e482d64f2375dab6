#pragma once
// Small helpers shared by the commands of convoria-cli.
#include <optional>
#include <string>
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

} // namespace cli
