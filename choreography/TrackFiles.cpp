// Reading the source and writing the binary track files the demo's player reads.
#include "Choreography.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace
{
    void PutInt32(std::string& bytes, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(value >> shift & 0xFF);
    }

    bool WriteWholeFile(const std::string& path, const std::string& bytes)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = std::fclose(file) == 0 && ok;
        return ok;
    }
}

std::string Choreography::TrackFileBytes(const Track& track)
{
    std::string bytes;
    PutInt32(bytes, std::uint32_t(track.keys.size()));
    for (const Key& key : track.keys)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &key.value, sizeof bits);
        PutInt32(bytes, std::uint32_t(key.row));
        PutInt32(bytes, bits);
        bytes += char(std::int8_t(key.type));
    }
    return bytes;
}

std::vector<TrackKey> Choreography::PlayerKeys(const Track& track)
{
    std::vector<TrackKey> keys;
    keys.reserve(track.keys.size());
    for (const Key& key : track.keys)
        keys.push_back({key.row, key.value, key.type});
    return keys;
}

bool Choreography::WriteTrackFiles(const Document& document, const std::string& directory, std::string& why)
{
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 && mkdir(directory.c_str(), 0777) != 0)
    {
        why = "cannot create the output directory \"" + directory + "\": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> written;
    auto discard = [&written]() {
        for (const std::string& path : written)
            std::remove(path.c_str());
    };
    for (const Track& track : document.tracks)
    {
        std::string temporary = directory + "/_" + track.name + ".tmp";
        if (!WriteWholeFile(temporary, TrackFileBytes(track)))
        {
            why = "cannot write \"" + temporary + "\": " + std::strerror(errno);
            std::remove(temporary.c_str());
            discard();
            return false;
        }
        written.push_back(temporary);
    }
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        std::string final = directory + "/_" + document.tracks[i].name + ".track";
        if (std::rename(written[i].c_str(), final.c_str()) != 0)
        {
            why = "cannot replace \"" + final + "\": " + std::strerror(errno);
            written.erase(written.begin(), written.begin() + long(i));
            discard();
            return false;
        }
    }
    return true;
}

bool Choreography::ReadSource(const std::string& path, std::string& text, std::string& why)
{
    RegularFile::Result result = RegularFile::Read(path.c_str(), maxSourceBytes, text);
    if (!result.Ok())
        why = "cannot read \"" + path + "\": " + result.Reason(maxSourceBytes);
    return result.Ok();
}
