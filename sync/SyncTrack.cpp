// A track's keys: read from its binary file once, then evaluated at fractional rows.
// The key array is a plain heap block owned by the track. Damaged files never fail: the track keeps
// the keys that were read completely; a file that cannot be read (missing, not a regular file, or
// above maxTrackFileBytes) leaves the track as it was.
#include "SyncDevice.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RegularFile.h"

namespace
{
    const std::size_t countSize = 4;
    const std::size_t keySize = 9;  // row, value and type, packed without padding

    std::int32_t Int32At(const unsigned char* bytes)
    {
        std::uint32_t bits = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                             std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
        return std::int32_t(bits);
    }

    TrackKey KeyAt(const unsigned char* bytes)
    {
        TrackKey key;
        key.row = Int32At(bytes);
        std::int32_t bits = Int32At(bytes + 4);
        static_assert(sizeof(float) == sizeof bits, "track values are 32-bit floats");
        std::memcpy(&key.value, &bits, sizeof key.value);
        key.type = KeyType(static_cast<signed char>(bytes[8]));  // sign-extended: 0x80 and above are negative
        return key;
    }
}

int SyncTrack::Load(const char* path, std::string* problem)
{
    std::string ignored;
    std::string& why = problem != nullptr ? *problem : ignored;
    why.clear();
    if (path == nullptr)
        return 1;
    // The whole file at once, bounded: a directory, a FIFO or a device reads like a missing file.
    std::string bytes;
    RegularFile::Result read = RegularFile::Read(path, maxTrackFileBytes, bytes);
    if (!read.Ok())
    {
        // Only a file that is not there at all is the designed silence of a track at 0.
        bool missing = read.status == RegularFile::Status::cannotOpen && (read.error == ENOENT || read.error == ENOTDIR);
        if (!missing)
            why = read.Reason(maxTrackFileBytes);
        return 1;
    }

    std::free(keys);
    keys = nullptr;
    keyCount = 0;

    if (bytes.size() < countSize)
    {
        why = bytes.empty() ? "is empty" : "is shorter than its key count";
        return 0;
    }
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::int32_t count = Int32At(data);
    // Only the keys the file holds completely: a count beyond them reserves nothing.
    std::size_t complete = (bytes.size() - countSize) / keySize;
    std::size_t wanted = count > 0 ? std::size_t(count) : 0;
    std::size_t kept = wanted < complete ? wanted : complete;
    if (count < 0)
        why = "has a negative key count";
    else if (bytes.size() != countSize + keySize * wanted)
        why = "is " + std::to_string(bytes.size()) + " bytes long where its key count of " + std::to_string(count) +
              " takes " + std::to_string(countSize + keySize * wanted) + "; keys read: " + std::to_string(kept);
    if (kept == 0)
        return 0;
    keys = static_cast<TrackKey*>(std::malloc(sizeof(TrackKey) * kept));
    if (keys == nullptr)
        return 0;
    for (std::size_t k = 0; k < kept; ++k)
    {
        keys[k] = KeyAt(data + countSize + keySize * k);
        if (why.empty() && k > 0 && keys[k].row <= keys[k - 1].row)
            why = "has its rows out of order at key " + std::to_string(k);
    }
    keyCount = std::int32_t(kept);
    return 0;
}

bool SyncTrack::SetKeys(const TrackKey* newKeys, std::int32_t count)
{
    TrackKey* copy = nullptr;
    if (count > 0)
    {
        copy = static_cast<TrackKey*>(std::malloc(sizeof(TrackKey) * std::size_t(count)));
        if (copy == nullptr)
            return false;
        std::memcpy(copy, newKeys, sizeof(TrackKey) * std::size_t(count));
    }
    std::free(keys);
    keys = copy;
    keyCount = count > 0 ? count : 0;
    return true;
}

int SyncTrack::FindKey(int row) const
{
    // Every probe lies in [lo, hi), inside the array, whatever order the rows are in.
    int lo = 0;
    int hi = keyCount > 0 ? keyCount : 0;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (keys[mid].row < row)
            lo = mid + 1;
        else if (keys[mid].row > row)
            hi = mid;
        else
            return mid;
    }
    return lo - 1;
}

float SyncTrack::GetValueAt(double row) const
{
    if (keyCount <= 0)
        return 0.0f;

    // Rows beyond the 32-bit range clamp to it; NaN reads as before the first key.
    double floored = std::floor(row);
    int irow;
    if (!(floored >= -2147483648.0))
        irow = INT32_MIN;
    else if (floored > 2147483647.0)
        irow = INT32_MAX;
    else
        irow = int(floored);

    int i = std::isnan(row) ? -1 : FindKey(irow);
    if (i < 0)
        return keys[0].value;
    if (i > keyCount - 2)
        return keys[keyCount - 1].value;

    const TrackKey& k0 = keys[i];
    const TrackKey& k1 = keys[i + 1];
    // Wide subtraction so rows far apart cannot overflow; rows out of order cannot divide by zero.
    std::int64_t span = std::int64_t(k1.row) - std::int64_t(k0.row);
    if (span <= 0)
        return k0.value;
    float d = k1.value - k0.value;
    double t = (row - k0.row) / double(span);
    switch (k0.type)
    {
    case KeyType::Step:
        return k0.value;
    case KeyType::Linear:
        return float(k0.value + d * t);
    case KeyType::Smooth:
        return float(k0.value + d * (t * t * (3.0 - 2.0 * t)));
    case KeyType::Ramp:
        return float(k0.value + d * std::pow(t, 2.0));
    }
    return 0.0f;
}
