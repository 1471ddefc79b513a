// FileSet: several files written as one change, the choreography source together with its track
// files: the library's private helper, not part of its interface, on AtomicFile's places and
// flushed writes. A plan naming every file goes
// first; then every file is written beside its place as a hidden ".NAME.partial" and flushed; only
// once all of them are written does the plan become the journal (the moment the change is made),
// then each file is renamed over its place, the source last, and the journal goes. A write that
// fails before the journal leaves every old file as it was and removes its temporaries; a process
// that dies after it has its renames finished by the next write or read of the source
// (FinishInterruptedWrite), and one that dies before it has its temporaries removed then.
#pragma once

#include <string>
#include <vector>

namespace Choreography::FileSet
{
    struct File
    {
        std::string path;
        std::string bytes;
        // The file replaced keeps its permissions and owner (the source): a read-only one, or one
        // whose owner a new file cannot have, is refused. Otherwise (track files) a new file is
        // made as the umask says.
        bool keepAttributes;
    };

    // Writes every file or none; false with a reason naming the path. Folders must exist.
    bool Write(const std::vector<File>& files, std::string& why);
}
