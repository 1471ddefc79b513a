// DataFolder: where a tool finds the production. The demo and its tools read Data/ under the
// working directory; a tool installed as PREFIX/bin/TOOL, started where there is none, works
// in PREFIX/share/kelvorandum instead, where the package puts Data/ and the choreography.
#pragma once

#include <string>

namespace DataFolder
{
    // PREFIX/share/kelvorandum when the working directory has no Data/ and that folder has
    // one; "" otherwise (run where you are).
    std::string InstalledHome();

    // The folder of the running program (build/, or PREFIX/bin), where the tools it starts sit
    // beside it; "." when the system cannot say.
    std::string ProgramFolder();

    // path against the working directory, so that it keeps its meaning after a chdir; an
    // absolute or empty path is returned as it is.
    std::string Absolute(const std::string& path);
}
