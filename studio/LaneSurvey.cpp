// LaneSurvey: the lanes' state is kept here and copied into the model when it changed; a worker
// is ended as soon as an edit makes any of its answers out of date, and the next one is asked for
// every second that is not measured as the studio has it now.
#include "LaneSurvey.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "DemoTracks.h"
#include "FlashCheck.h"
#include "Survey.h"
#include "SurveyWorker.h"
#include "Zemb/Exception.h"

namespace fs = std::filesystem;

namespace
{
    // Keys are equal only when row, value and type all match.
    bool SameKey(const Choreography::Key& a, const Choreography::Key& b)
    {
        return a.row == b.row && a.value == b.value && a.type == b.type;
    }

    // Linear search: the first key at that row, or null if there is none.
    const Choreography::Key* KeyAt(const std::vector<Choreography::Key>& keys, std::int32_t row)
    {
        for (const Choreography::Key& key : keys)
            if (key.row == row)
                return &key;
        return nullptr;
    }

    // The rows whose values differ between two versions of a track's keys: from the key before
    // the first difference to the key after the last, in either version (the production's start
    // and end when there is none); false when the keys are the same.
    bool ChangedRows(const std::vector<Choreography::Key>& before, const std::vector<Choreography::Key>& after,
                     double endRow, double& from, double& to)
    {
        // Collects the rows of keys that are missing from, or different in, the other version.
        // Both sides are walked, so added and removed keys both count.
        std::vector<std::int32_t> differing;
        for (const auto* keys : {&before, &after})
            for (const Choreography::Key& key : *keys)
            {
                const Choreography::Key* other = KeyAt(keys == &before ? after : before, key.row);
                if (other == nullptr || !SameKey(key, *other))
                    differing.push_back(key.row);
            }
        if (differing.empty())
            return false;
        auto [first, last] = std::minmax_element(differing.begin(), differing.end());
        from = 0.0;
        to = endRow;
        // Widens outward to the nearest key beyond the differences in either version, since values
        // between keys depend on both neighbours. With keys at rows 0, 100, 200 and 300 and only
        // 200 changed, this gives from 100 and to 300. With no key before the first difference,
        // from stays 0; with none after the last, to stays endRow.
        for (const auto* keys : {&before, &after})
            for (const Choreography::Key& key : *keys)
            {
                if (key.row < *first)
                    from = std::max(from, static_cast<double>(key.row));
                if (key.row > *last)
                    to = std::min(to, static_cast<double>(key.row));
            }
        return true;
    }

    bool IsTrackFile(const fs::path& path)
    {
        std::string name = path.filename().string();
        // Matches names such as "_x.track". More than 7 characters means at least one character
        // sits between the "_" and the ".track".
        return name.size() > 7 && name[0] == '_' && path.extension() == ".track";
    }
}

LaneSurvey::LaneSurvey(std::string program, const std::string& dataFolder, SurveySpan span, double rowsPerSecond,
                       const Choreography::Document& document)
    : program(std::move(program)), dataFolder(fs::absolute(dataFolder).string()), span(span),
      rowsPerSecond(rowsPerSecond), document(document), changedAt(Clock::now())
{
    std::string pattern = (fs::temp_directory_path() / "kelvorandum-lanes-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder; std::string::data is writable
    // since C++17.
    if (mkdtemp(pattern.data()) == nullptr)
        ZEMB_THROW("Could not make a folder for the flash and cost lanes");
    folder = pattern;
    // One entry per started second: an end of 90.2 s gives 91 entries. Cost samples start at -1,
    // meaning not measured.
    int seconds = static_cast<int>(std::ceil(DemoTracks::endSeconds));
    state.shown = true;
    state.seconds.assign(static_cast<std::size_t>(seconds), LaneSecond{});
    state.costRate = static_cast<double>(Survey::framesPerSecond) / Survey::coarseStep;
    state.cost.assign(static_cast<std::size_t>(std::ceil(DemoTracks::endSeconds * state.costRate)), -1.0f);
    state.costStale.assign(state.cost.size(), false);
    // The span is clamped to the seconds, and a `to` of 0 or less means up to the end; from -3 and
    // to 0 with 91 seconds gives 0 to 91.
    this->span.from = std::clamp(span.from, 0, seconds);
    this->span.to = span.to <= 0 ? seconds : std::clamp(span.to, this->span.from, seconds);
}

LaneSurvey::~LaneSurvey()
{
    // The worker is ended before the folder it works in is removed.
    worker.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void LaneSurvey::Stale(int fromSecond, int toSecond)
{
    fromSecond = std::max(fromSecond, 0);
    toSecond = std::min(toSecond, static_cast<int>(state.seconds.size()));
    for (int second = fromSecond; second < toSecond; ++second)
    {
        LaneSecond& measured = state.seconds[static_cast<std::size_t>(second)];
        // Only measured entries become stale; unknown ones stay unknown. The matching cost samples
        // are found by scaling the seconds by costRate and rounding.
        measured.stale = measured.verdict != LaneSecond::Verdict::unknown;
    }
    std::size_t first = static_cast<std::size_t>(std::lround(fromSecond * state.costRate));
    std::size_t end = std::min(state.cost.size(), static_cast<std::size_t>(std::lround(toSecond * state.costRate)));
    for (std::size_t i = first; i < end; ++i)
        state.costStale[i] = state.cost[i] >= 0.0f;
    // What the worker still has to say was measured on the old tracks.
    worker.reset();
    // Clearing failed and restarting the quiet clock lets Update start a new survey once edits
    // have paused for quietSeconds.
    state.failed = false;
    changed = true;
    changedAt = Clock::now();
}

void LaneSurvey::DocumentChanged(const Choreography::Document& now)
{
    // Stands for the keys of a track that is absent from one version.
    static const std::vector<Choreography::Key> none;
    double endRow = DemoTracks::endSeconds * rowsPerSecond;
    const Choreography::Document* versions[] = {&now, &document};
    // Both documents are walked, so tracks added in now and tracks removed from the old document
    // are both compared.
    for (const Choreography::Document* version : versions)
        for (const Choreography::Track& track : version->tracks)
        {
            const Choreography::Track* before = document.Find(track.name);
            const Choreography::Track* after = now.Find(track.name);
            double from = 0.0, to = 0.0;
            if (ChangedRows(before ? before->keys : none, after ? after->keys : none, endRow, from, to))
                Stale(static_cast<int>(std::floor(from / rowsPerSecond)), static_cast<int>(std::ceil(to / rowsPerSecond)));
        }
    // Becomes the baseline for the next comparison and the tracks that PrepareFolder writes.
    document = now;
}

void LaneSurvey::AllChanged()
{
    Stale(0, static_cast<int>(state.seconds.size()));
}

std::vector<SurveySpan> LaneSurvey::Waiting() const
{
    std::vector<SurveySpan> spans;
    // Only seconds inside the span count. Unknown, stale and near seconds wait, and neighbouring
    // ones merge: waiting seconds 3, 4, 5 and 9 give {3,6} and {9,10}.
    for (int second = span.from; second < span.to; ++second)
    {
        const LaneSecond& measured = state.seconds[static_cast<std::size_t>(second)];
        bool waits = measured.verdict == LaneSecond::Verdict::unknown || measured.stale ||
                     measured.verdict == LaneSecond::Verdict::near;
        if (!waits)
            continue;
        if (!spans.empty() && spans.back().to == second)
            spans.back().to = second + 1;
        else
            spans.push_back(SurveySpan{second, second + 1});
    }
    return spans;
}

void LaneSurvey::Take(const SurveyLine& line)
{
    if (line.kind == SurveyLine::Kind::cost)
    {
        // A cost line's moment is mapped to the nearest sample; moments out of range are ignored.
        long index = std::lround(line.seconds * state.costRate);
        if (index >= 0 && static_cast<std::size_t>(index) < state.cost.size())
        {
            state.cost[static_cast<std::size_t>(index)] = static_cast<float>(line.milliseconds);
            state.costStale[static_cast<std::size_t>(index)] = false;
        }
    }
    else if (line.kind == SurveyLine::Kind::flashes && line.second >= 0 &&
             static_cast<std::size_t>(line.second) < state.seconds.size())
    {
        LaneSecond& measured = state.seconds[static_cast<std::size_t>(line.second)];
        measured.flashes = line.flashes;
        measured.exact = line.exact;
        measured.stale = false;
        // Fails only on an exact count over the allowed number; near only on a coarse count at or
        // above nearFlashes. Anything else passes, so an exact count within the limit settles a
        // near second.
        if (line.flashes > FlashCheck::flashesAllowed && line.exact)
            measured.verdict = LaneSecond::Verdict::fails;
        else if (line.flashes >= Survey::nearFlashes && !line.exact)
            measured.verdict = LaneSecond::Verdict::near;
        else
            measured.verdict = LaneSecond::Verdict::passes;
    }
}

bool LaneSurvey::PrepareFolder(std::string& why) const
{
    std::error_code error;
    fs::path data = fs::path(folder) / "Data";
    // Each start rebuilds the Data folder. Everything in the data folder is linked, except track
    // files, which are copied and then overwritten with the document's tracks.
    fs::remove_all(data, error);
    fs::create_directories(data, error);
    if (error)
    {
        why = "cannot make " + data.string() + ": " + error.message();
        return false;
    }
    // Track files are copies: the document's are written over them, never through a link.
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, error))
    {
        fs::path target = data / entry.path().filename();
        if (IsTrackFile(entry.path()))
            fs::copy_file(entry.path(), target, error);
        else
            fs::create_symlink(entry.path(), target, error);
        if (error)
        {
            why = "cannot prepare " + target.string() + ": " + error.message();
            return false;
        }
    }
    if (error)
    {
        why = "cannot read " + dataFolder + ": " + error.message();
        return false;
    }
    for (const Choreography::Track& track : document.tracks)
    {
        // Each document track is written as _name.track over its copy. Track files the document
        // lacks remain as plain copies.
        fs::path file = data / ("_" + track.name + ".track");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << Choreography::TrackFileBytes(track);
        if (!out.flush())
        {
            why = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

void LaneSurvey::Start()
{
    // If preparation fails, failed is set, and this stops further starts until Stale clears it.
    asked = Waiting();
    std::string why;
    if (!PrepareFolder(why))
    {
        state.failed = true;
        state.message = "no flash or cost survey: " + why;
        return;
    }
    worker = std::make_unique<SurveyWorker>(program, folder, asked);
    int seconds = 0;
    for (const SurveySpan& measured : asked)
        seconds += measured.to - measured.from;
    state.message = "measuring " + std::to_string(seconds) + " s in the background";
}

bool LaneSurvey::Update(LaneState& lanes)
{
    if (worker)
    {
        std::vector<SurveyLine> lines = worker->Take();
        for (const SurveyLine& line : lines)
            Take(line);
        changed = changed || !lines.empty();
        SurveyWorker::State now = worker->GetState();
        // Once the worker stops, the queue is drained a second time for lines that came after the
        // first Take.
        if (now != SurveyWorker::State::running)
        {
            // Lines written just before it ended.
            for (const SurveyLine& line : worker->Take())
                Take(line);
            state.failed = now == SurveyWorker::State::failed;
            state.message = state.failed ? "flash and cost lanes stopped: " + worker->Why() : "";
            worker.reset();
            changed = true;
        }
    }
    // Seconds since the last edit, or since construction. A new worker waits for this quiet time,
    // and near seconds left by one worker bring another.
    double quiet = std::chrono::duration<double>(Clock::now() - changedAt).count();
    if (!worker && !state.failed && quiet >= quietSeconds && !Waiting().empty())
    {
        Start();
        changed = true;
    }
    if (!changed)
        return false;
    // The whole state is copied into the model only when something changed.
    lanes = state;
    changed = false;
    return true;
}

bool LaneSurvey::Done() const
{
    // Done once the survey has failed, or when no worker runs and nothing in the span waits.
    return state.failed || (!worker && Waiting().empty());
}

pid_t LaneSurvey::WorkerPid() const
{
    // Returns 0 while no worker runs.
    return worker ? worker->Pid() : 0;
}
