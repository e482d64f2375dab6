#include "cli/Cli.h"

#include <ostream>

namespace cli {

int run(int, char*[], std::ostream&, std::ostream& err)
{
    err << "convoria-cli: not built yet\n";
    return 2;
}

} // namespace cli
