// TrackToolCompiler: the tool writes nothing unless the whole source is good, and reports
// each error as FILE:LINE: error: MESSAGE on stderr; both are relied on here.
#include "ChoreographyCompiler.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

namespace
{
    // Wraps text in single quotes for the shell that popen runs, so spaces and other shell
    // characters pass through literally. Each embedded quote becomes '\'' (close the quote, an
    // escaped quote, reopen), so it's turns into 'it'\''s'.
    std::string Quoted(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    // Owns a fresh temporary folder for one compile. It is made on construction and removed with
    // everything in it on destruction, so the tool's output never outlives the call. Copying is
    // deleted so that only one owner ever removes the folder.
    class ScratchFolder
    {
    public:
        ScratchFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvorandum-studio-XXXXXX").string();
            // mkdtemp fills in the X's of the pattern in place. On failure path stays empty, which
            // the compiler checks before using it.
            if (mkdtemp(pattern.data()) != nullptr)
                path = pattern;
        }
        ~ScratchFolder()
        {
            // Removal errors are ignored, because a destructor must not throw.
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
        ScratchFolder(const ScratchFolder&) = delete;
        ScratchFolder& operator=(const ScratchFolder&) = delete;

        std::string path;
    };

    std::vector<Problem> ParseReport(const std::string& sourcePath, const std::string& report)
    {
        static const std::regex located(R"(^(.*):(\d+): error: (.*)$)");
        std::vector<Problem> problems;
        std::istringstream lines(report);
        std::string line;
        std::smatch match;
        while (std::getline(lines, line))
        {
            if (std::regex_match(line, match, located))
                problems.push_back(Problem{match[1], std::stoi(match[2]), match[3]});
            else if (!line.empty())
                problems.push_back(Problem{sourcePath, 0, line});
        }
        // The list is never empty, so a failed run always has something to show in the banner.
        if (problems.empty())
            problems.push_back(Problem{sourcePath, 0, "the track compiler failed without a report"});
        return problems;
    }

    bool ReadTracks(const std::string& folder, std::vector<CompiledTrack>& tracks)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            std::string file = entry.path().filename().string();
            const std::string suffix = ".track";
            // Only files named _NAME.track with a non-empty NAME are read, and the track takes
            // NAME. For example, _camera.x.track becomes camera.x, while _.track fails the length
            // test and is skipped.
            if (file.size() <= suffix.size() + 1 || file[0] != '_' ||
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            SyncTrack track{nullptr, nullptr, 0};
            // One file that fails to load aborts the whole read, so the caller gets every track or
            // none.
            if (track.Load(entry.path().c_str()) != 0)
                return false;
            CompiledTrack compiled{file.substr(1, file.size() - 1 - suffix.size()),
                                   std::vector<TrackKey>(track.keys, track.keys + track.keyCount)};
            // The keys have been copied into the vector above, so the buffer the load filled is
            // released here.
            std::free(track.keys);
            tracks.push_back(std::move(compiled));
        }
        // A folder that could not be opened or walked reports false even if some tracks were
        // already pushed.
        return !error;
    }
}

ChoreographyCompiler TrackToolCompiler(const std::string& toolPath)
{
    // The tool path is captured by value, so the returned compiler stays valid after the caller's
    // string is gone.
    return [toolPath](const std::string& sourcePath, std::vector<CompiledTrack>& tracks,
                      std::vector<Problem>& problems) {
        // Cleared first so that every failure path below returns with no tracks, as the interface
        // promises.
        tracks.clear();
        ScratchFolder scratch;
        if (scratch.path.empty())
        {
            problems = {Problem{sourcePath, 0, "no scratch folder for the track compiler"}};
            return false;
        }
        // 2>&1 folds stderr into the pipe, where the tool writes its error lines.
        std::string command = Quoted(toolPath) + " --out " + Quoted(scratch.path) + " " + Quoted(sourcePath) + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
        {
            problems = {Problem{sourcePath, 0, "could not run " + toolPath}};
            return false;
        }
        std::string report;
        char chunk[4096];
        size_t got;
        // The whole report is read before pclose, so the tool never blocks on a full pipe.
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            report.append(chunk, got);
        int status = pclose(pipe);
        // Anything but a normal exit with status 0 counts as failure, including death by a signal
        // or pclose's own -1. In those cases the report holds the errors.
        if (status != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            problems = ParseReport(sourcePath, report);
            return false;
        }
        if (!ReadTracks(scratch.path, tracks))
        {
            // Drops any tracks read before the failing file, keeping the all-or-nothing rule.
            tracks.clear();
            problems = {Problem{sourcePath, 0, "could not read back the compiled tracks"}};
            return false;
        }
        problems.clear();
        return true;
    };
}
