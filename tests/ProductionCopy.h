// A scratch copy of the production for a studio to run in, its assets free to be edited and
// watched: Data/ and the named files of the repository (the choreography source, the score), made
// the working directory. The one before is taken back, and the copy removed, when the object goes;
// a studio running in it must go first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"

class ProductionCopy
{
public:
    ProductionCopy(const std::string& prefix, const std::vector<std::string>& files) : scratch(prefix)
    {
        namespace fs = std::filesystem;
        fs::copy(KELVO_SOURCE_DIR "/Data", scratch.Path() / "Data", fs::copy_options::recursive);
        for (const std::string& file : files)
        {
            fs::create_directories((scratch.Path() / file).parent_path());
            fs::copy(KELVO_SOURCE_DIR "/" + file, scratch.Path() / file);
        }
        previous = fs::current_path();
        fs::current_path(scratch.Path());
    }

    ~ProductionCopy() { std::filesystem::current_path(previous); }

    ProductionCopy(const ProductionCopy&) = delete;
    ProductionCopy& operator=(const ProductionCopy&) = delete;

    const std::filesystem::path& Path() const { return scratch.Path(); }

private:
    ScratchFolder scratch;
    std::filesystem::path previous;
};
