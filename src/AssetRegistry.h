// AssetRegistry: every live GL resource that was made from files (programs from their two
// shader sources, images, the sky), with the way to make it again from those files. The
// demo only fills it; a host that watches the files (the studio) looks resources up by
// file and rebuilds them in place. The list itself is never destroyed, so resources
// released at process exit can still take themselves off it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace AssetRegistry
{
    // Makes the resource again from its files and swaps the result in; throws
    // Zemb::Exception, with the resource as it was, when the files do not build.
    using Rebuild = std::function<void()>;

    // Called by a resource once it is complete; files are the paths it was made from.
    void Add(const void* resource, std::vector<std::string> files, Rebuild rebuild);
    // Called by the resource's destructor; an unknown resource is ignored.
    void Remove(const void* resource);

    // The rebuilds of every live resource made from that path, in the order they were made.
    std::vector<Rebuild> Using(const std::string& file);
    // Every path that some live resource was made from, once each.
    std::vector<std::string> Files();
}
