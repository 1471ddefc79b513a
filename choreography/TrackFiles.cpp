// Reading the source and writing the binary track files the demo's player reads, all or nothing
// together with the source (FileSet).
#include "Choreography.h"

#include "AtomicFile.h"
#include "FileSet.h"
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    void PutInt32(std::string& bytes, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(value >> shift & 0xFF);
    }

    const char journalName[] = ".kelvorandum-write.journal";
    // Larger than any journal: 41 pairs of paths.
    constexpr std::size_t maxJournalBytes = std::size_t(1) << 20;

    bool EndsWith(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    using AtomicFile::Place;
    using AtomicFile::Resolve;
    using AtomicFile::WriteFlushed;

    // The pairs of a journal: NUL-terminated paths, each temporary followed by its place.
    std::vector<std::pair<std::string, std::string>> ReadJournal(const std::string& path)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string text;
        if (!RegularFile::Read(path.c_str(), maxJournalBytes, text).Ok())
            return pairs;
        for (std::size_t at = 0;;)
        {
            std::size_t end = text.find('\0', at);
            std::size_t second = end == std::string::npos ? end : text.find('\0', end + 1);
            if (second == std::string::npos)
                return pairs;
            pairs.emplace_back(text.substr(at, end - at), text.substr(end + 1, second - end - 1));
            at = second + 1;
        }
    }

    // What a write stopped on its way left in folder: with its journal in place, the renames it had
    // still to make are made; with only its plan (the journal's .partial), the temporaries it names
    // are removed, wherever they are. Then the temporaries of the names given, of any track file,
    // and the ones earlier versions of this library left (NAME.tmp for a track file, .NAME.XXXXXX
    // for a source) are removed too.
    void Recover(const std::string& folder, const std::vector<std::string>& names)
    {
        std::string journal = folder + "/" + journalName;
        std::string plan = journal + ".partial";
        struct stat info;
        if (lstat(journal.c_str(), &info) == 0)
        {
            for (const auto& [temporary, target] : ReadJournal(journal))
                if (lstat(temporary.c_str(), &info) == 0)
                    std::rename(temporary.c_str(), target.c_str());
        }
        else
        {
            for (const auto& pair : ReadJournal(plan))
                if (lstat(pair.first.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    unlink(pair.first.c_str());
        }
        unlink(journal.c_str());
        unlink(plan.c_str());

        DIR* directory = opendir(folder.empty() ? "/" : folder.c_str());
        if (directory == nullptr)
            return;
        std::vector<std::string> stale;
        while (const dirent* entry = readdir(directory))
        {
            std::string entryName = entry->d_name;
            bool ours = entryName.compare(0, 2, "._") == 0 && EndsWith(entryName, ".track.partial");
            for (const std::string& name : names)
            {
                ours = ours || entryName == "." + name + ".partial";
                if (EndsWith(name, ".track"))
                    ours = ours || entryName == name.substr(0, name.size() - 6) + ".tmp";
                else
                    ours = ours || (entryName.size() == name.size() + 8 && entryName.compare(0, name.size() + 2, "." + name + ".") == 0);
            }
            if (ours)
                stale.push_back(folder + "/" + entryName);
        }
        closedir(directory);
        for (const std::string& path : stale)
        {
            struct stat info;
            if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                unlink(path.c_str());
        }
    }
}

bool Choreography::FileSet::Write(const std::vector<File>& files, std::string& why)
{
    if (files.empty())
        return true;
    std::vector<Place> places(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!Resolve(files[i].path, files[i].keepAttributes, places[i], why))
            return false;

    std::vector<std::string> folders;
    for (const Place& place : places)
        if (std::find(folders.begin(), folders.end(), place.folder) == folders.end())
            folders.push_back(place.folder);
    for (const std::string& folder : folders)
    {
        std::vector<std::string> names;
        for (const Place& place : places)
            if (place.folder == folder)
                names.push_back(place.name);
        Recover(folder, names);
    }

    // Everything that would stop a rename half-way is found before anything is written.
    std::vector<struct stat> old(files.size());
    std::vector<bool> existed(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        existed[i] = lstat(places[i].Path().c_str(), &old[i]) == 0;
        if (existed[i] && S_ISDIR(old[i].st_mode))
        {
            why = "cannot replace \"" + files[i].path + "\": " + std::strerror(EISDIR);
            return false;
        }
        if (files[i].keepAttributes && existed[i] &&
            ((old[i].st_mode & 0222) == 0 || access(places[i].Path().c_str(), W_OK) != 0))
        {
            why = "cannot save \"" + files[i].path + "\": it is read-only";
            return false;
        }
        if (files[i].keepAttributes && existed[i] && old[i].st_uid != geteuid() && geteuid() != 0)
        {
            why = "cannot save \"" + files[i].path + "\": it belongs to another user, and a new file could not";
            return false;
        }
    }

    // The plan first: should the process die while writing, the next write knows what to remove.
    std::string journal;
    for (std::size_t i = 0; i < files.size(); ++i)
        journal += places[i].Temporary() + '\0' + places[i].Path() + '\0';
    std::string journalPath = places[0].folder + "/" + journalName;
    std::string plan = journalPath + ".partial";
    if (!WriteFlushed(plan, journal, nullptr))
    {
        why = "cannot write \"" + plan + "\": " + std::strerror(errno);
        unlink(plan.c_str());
        return false;
    }
    std::vector<std::string> written;
    auto discard = [&written, &plan]() {
        for (const std::string& path : written)
            unlink(path.c_str());
        unlink(plan.c_str());
    };
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        std::string temporary = places[i].Temporary();
        bool keep = files[i].keepAttributes && existed[i];
        if (!WriteFlushed(temporary, files[i].bytes, keep ? &old[i] : nullptr))
        {
            why = "cannot write \"" + files[i].path + "\": " + std::strerror(errno);
            unlink(temporary.c_str());
            discard();
            return false;
        }
        written.push_back(temporary);
    }

    // The journal in place is the change made: from here on the next write finishes it. The source
    // goes last, so that until it has, it is the old one that a reader sees beside new track files
    // at worst, never a new source with old ones.
    if (std::rename(plan.c_str(), journalPath.c_str()) != 0)
    {
        why = "cannot write \"" + journalPath + "\": " + std::strerror(errno);
        discard();
        return false;
    }
    for (std::size_t i = files.size(); i-- > 0;)
        if (std::rename(written[i].c_str(), places[i].Path().c_str()) != 0)
        {
            why = "cannot replace \"" + files[i].path + "\": " + std::strerror(errno) +
                  "; the next write into its folder finishes the change";
            return false;
        }
    unlink(journalPath.c_str());
    return true;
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

void Choreography::FinishInterruptedWrite(const std::string& sourcePath, const std::string& directory)
{
    std::string why;
    Place place;
    if (!sourcePath.empty() && Resolve(sourcePath, true, place, why))
        Recover(place.folder, {place.name});
    if (!directory.empty() && Resolve(directory + "/.", false, place, why))
        Recover(place.folder, {});
}

bool Choreography::WriteTrackFiles(const Document& document, const std::string& directory, std::string& why)
{
    return WriteSourceAndTracks(document, "", directory, why);
}

bool Choreography::WriteSourceAndTracks(const Document& document, const std::string& sourcePath,
                                        const std::string& directory, std::string& why)
{
    std::vector<FileSet::File> files;
    if (!sourcePath.empty())
        files.push_back({sourcePath, document.Text(), true});
    if (!directory.empty())
    {
        struct stat info;
        if (stat(directory.c_str(), &info) != 0 && mkdir(directory.c_str(), 0777) != 0)
        {
            why = "cannot create the output directory \"" + directory + "\": " + std::strerror(errno);
            return false;
        }
        for (const Track& track : document.tracks)
            files.push_back({directory + "/_" + track.name + ".track", TrackFileBytes(track), false});
    }
    return FileSet::Write(files, why);
}

bool Choreography::ReadSource(const std::string& path, std::string& text, std::string& why)
{
    RegularFile::Result result = RegularFile::Read(path.c_str(), maxSourceBytes, text);
    if (!result.Ok())
        why = "cannot read \"" + path + "\": " + result.Reason(maxSourceBytes);
    return result.Ok();
}
