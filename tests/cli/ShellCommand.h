// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the built convoria-cli through std::system, which hands the line to cmd.exe on
// Windows and to sh elsewhere.
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace clitest {

// The program file of convoria-cli, with the system's separators.
inline std::string installedProgram() { return std::filesystem::path(KIT_CLI_PATH).make_preferred().string(); }

// One word of a command line, and the program's exit code from the status that std::system
// returns.
#ifdef _WIN32
inline std::string quoted(const std::string& word) { return "\"" + word + "\""; }
// cmd /c drops the first and the last quotation mark of a line that holds more than two.
inline std::string shellLine(const std::string& line) { return "\"" + line + "\""; }
inline int exitCode(int status) { return status; }

// An environment variable of this process (and so of the programs it starts) for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        saved_ = old ? old : "";
        _putenv_s(name, value.c_str());
    }
    ~ScopedVariable() { _putenv_s(name_, saved_.c_str()); }  // an empty value removes the variable

private:
    const char* name_;
    std::string saved_;
};
#else
inline std::string quoted(const std::string& word)
{
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
inline std::string shellLine(const std::string& line) { return line; }
inline int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
#endif

} // namespace clitest
