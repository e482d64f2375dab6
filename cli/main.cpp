#include "cli/Cli.h"

#include "core/PlatformFiles.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    core::useUtf8Console();
    std::vector<std::string> args = core::programArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return cli::run(static_cast<int>(args.size()), pointers.data(), std::cout, std::cerr);
}
