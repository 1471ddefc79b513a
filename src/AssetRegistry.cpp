// AssetRegistry: a plain list, searched linearly; it holds a few dozen entries.
#include "AssetRegistry.h"

#include <algorithm>

namespace
{
    // One registration: the address the resource was added under, the paths it was made from and
    // the way to rebuild it.
    struct Entry
    {
        // Serves only as the key Remove matches on; it is never dereferenced here.
        const void* resource;
        std::vector<std::string> files;
        AssetRegistry::Rebuild rebuild;
    };

    // Leaked on purpose: the effects release their resources after static destruction began.
    std::vector<Entry>& Entries()
    {
        static std::vector<Entry>* entries = new std::vector<Entry>();
        return *entries;
    }
}

void AssetRegistry::Add(const void* resource, std::vector<std::string> files, Rebuild rebuild)
{
    // Nothing checks for a resource added twice, so it gets two entries; Remove then drops both.
    Entries().push_back(Entry{resource, std::move(files), std::move(rebuild)});
}

void AssetRegistry::Remove(const void* resource)
{
    std::vector<Entry>& entries = Entries();
    // Erases every entry with that address and keeps the rest in order; an address with no match
    // leaves the list unchanged.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [resource](const Entry& entry) { return entry.resource == resource; }),
                  entries.end());
}

std::vector<AssetRegistry::Rebuild> AssetRegistry::Using(const std::string& file)
{
    std::vector<Rebuild> found;
    // Copies each matching rebuild, so the caller can run one that adds or removes entries while
    // it walks its own list.
    for (const Entry& entry : Entries())
        if (std::find(entry.files.begin(), entry.files.end(), file) != entry.files.end())
            found.push_back(entry.rebuild);
    return found;
}

std::vector<std::string> AssetRegistry::Files()
{
    std::vector<std::string> files;
    for (const Entry& entry : Entries())
        for (const std::string& file : entry.files)
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.push_back(file);
    return files;
}
