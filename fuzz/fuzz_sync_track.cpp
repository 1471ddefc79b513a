// Fuzzes the sync-track player: any bytes as a track file, loaded through the same file path the
// demo takes (an in-memory file under /proc/self/fd), then searched and evaluated around every key
// and at the extremes of a row. A search must stay inside the keys; a value must come back.
#include "SyncDevice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    struct MemoryFile
    {
        MemoryFile() : fd(memfd_create("track", 0)), path("/proc/self/fd/" + std::to_string(fd))
        {
            if (fd < 0)
                std::abort();
        }
        int fd;
        std::string path;
    };

    void Check(bool holds)
    {
        if (!holds)
            __builtin_trap();
    }

    void Probe(const SyncTrack& track, double row)
    {
        float value = track.GetValueAt(row);
        (void)value;
        if (std::isfinite(row) && row > -2147483648.0 && row < 2147483647.0)
        {
            int found = track.FindKey(int(std::floor(row)));
            Check(found >= -1 && found < track.keyCount);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    if (ftruncate(file.fd, 0) != 0 || pwrite(file.fd, data, size, 0) != ssize_t(size))
        std::abort();

    SyncTrack track{};
    Check(track.Load(file.path.c_str()) == 0);
    Check(track.keyCount >= 0 && (track.keyCount == 0) == (track.keys == nullptr));
    Check(size < 4 || track.keyCount <= std::int32_t((size - 4) / 9));

    const double extremes[] = {0.0,
                               -0.5,
                               1e300,
                               -1e300,
                               2147483647.5,
                               -2147483648.5,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double row : extremes)
        Probe(track, row);
    for (std::int32_t k = 0; k < track.keyCount; ++k)
        for (double offset : {-1.0, -0.25, 0.0, 0.5, 0.999})
            Probe(track, double(track.keys[k].row) + offset);
    std::free(track.keys);
    return 0;
}
