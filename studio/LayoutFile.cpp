// LayoutFile: shares are written with enough digits to come back as the same float.
#include "LayoutFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "AtomicFile.h"

namespace
{
    // Read refuses any file whose first line is not exactly this text, and Write always puts it
    // first, so every file Write makes can be read back.
    const char* const header = "kelvorandum-studio layout 1";

    // Pairs a name in the file with the split it sets; Read, Write and Same all go through the
    // table below, so a new split needs only a new entry there.
    struct Entry
    {
        const char* name;
        std::optional<float> LayoutSplits::*share;
    };
    // Write lists the set splits in this order; Read accepts the lines in any order.
    const Entry entries[] = {{"tracks", &LayoutSplits::tracks},   {"right", &LayoutSplits::right},
                             {"picture", &LayoutSplits::picture}, {"values", &LayoutSplits::values},
                             {"timing", &LayoutSplits::timing},   {"timeline", &LayoutSplits::timeline}};
}

std::string LayoutFile::DefaultPath()
{
    // Only an absolute XDG_CONFIG_HOME is used; an unset or relative one falls back to HOME, and
    // with neither absolute the path is empty.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/kelvorandum/studio-layout";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/kelvorandum/studio-layout";
    return "";
}

bool LayoutFile::Read(const std::string& path, LayoutSplits& splits, std::string& why)
{
    struct stat status{};
    // A missing file is no error: true, and splits stays as the caller had it.
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return true;
    if (!S_ISREG(status.st_mode))
    {
        why = path + ": is not a regular file";
        return false;
    }
    std::ifstream in(path);
    if (!in)
    {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    // Lines go into a copy, so a file refused halfway leaves splits untouched, and names the file
    // leaves out keep the caller's values.
    LayoutSplits read = splits;
    std::string line;
    int number = 0;
    // Reasons carry the line reached so far, e.g. "layout:3: empty" style as path, colon, number.
    auto refuse = [&](const std::string& reason) {
        why = path + ":" + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        if (number == 1)
        {
            if (line != header)
                return refuse("not a studio layout (the first line is not \"" + std::string(header) + "\")");
            continue;
        }
        // Blank lines are skipped but still counted, so later line numbers match the file.
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string name;
        float share = 0.0f;
        std::string rest;
        // Exactly two fields: "tracks 0.2 x" fails on the third token, and "tracks 1.5", inf and
        // nan fail the range test.
        if (!(fields >> name >> share) || (fields >> rest) || !std::isfinite(share) || share < 0.0f || share > 1.0f)
            return refuse("expected a name and a share from 0 to 1");
        const Entry* found = nullptr;
        for (const Entry& entry : entries)
            if (name == entry.name)
                found = &entry;
        if (found == nullptr)
            return refuse("no split called \"" + name + "\"");
        // A name given twice keeps its last share.
        read.*(found->share) = share;
    }
    // Only a file with no lines at all is refused here; one holding just the header passes and
    // changes nothing.
    if (number == 0)
        return refuse("empty");
    splits = read;
    return true;
}

bool LayoutFile::Write(const std::string& path, const LayoutSplits& splits, std::string& why)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // create_directories returns false when the folder is already there, so only a set error code
    // fails.
    if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
    {
        why = folder.string() + ": " + error.message();
        return false;
    }
    std::ostringstream text;
    text << header << '\n';
    // Nine significant digits.
    text.precision(9);
    // Unset splits are left out, so reading the file back leaves those at the reader's own values.
    for (const Entry& entry : entries)
        if (splits.*(entry.share))
            text << entry.name << ' ' << *(splits.*(entry.share)) << '\n';
    return AtomicFile::Write(path, text.str(), why);
}

// Optionals compare exactly: two unset splits are equal, unset against set differs, and set ones
// must be the same float.
bool LayoutFile::Same(const LayoutSplits& a, const LayoutSplits& b)
{
    for (const Entry& entry : entries)
        if (a.*(entry.share) != b.*(entry.share))
            return false;
    return true;
}
