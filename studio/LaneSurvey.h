// LaneSurvey: keeps the flash and cost lanes true to the choreography as the studio has it, saved
// or not. The production is measured in the background by a SurveyWorker (a child process at the
// lowest priority) in a folder of this survey's own, whose Data/ is the studio's with the track
// files written from the studio's document; an edit marks only the seconds it can have changed
// (from the key before it to the key after, since keys interpolate) and, once edits have been
// quiet for a moment, those are measured again. Owns the folder and the worker from construction
// to destruction: the destructor ends the worker and removes the folder. A survey that cannot
// start or stops early says why in the lanes and waits for the next change.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Choreography.h"
#include "LaneState.h"
#include "SurveyLine.h"

class SurveyWorker;

class LaneSurvey
{
public:
    // program: the capture tool; dataFolder: the studio's Data/; span: the seconds surveyed.
    // Throws Zemb::Exception when its folder cannot be made.
    LaneSurvey(std::string program, const std::string& dataFolder, SurveySpan span, double rowsPerSecond,
               const Choreography::Document& document);
    ~LaneSurvey();

    LaneSurvey(const LaneSurvey&) = delete;
    LaneSurvey& operator=(const LaneSurvey&) = delete;

    // The document as the studio has it now: what differs from the last one is measured again.
    void DocumentChanged(const Choreography::Document& document);
    // Anything may look different (a shader, an image, a track file another program wrote).
    void AllChanged();
    // Each interface frame: new results into the lanes, and a worker for the seconds that wait
    // once edits have been quiet. True when what the lanes show changed.
    bool Update(LaneState& lanes);
    // Every second is measured as the studio has it now, or the survey said why it stopped.
    bool Done() const;

    // The spans the newest worker was asked for, and its process while it runs (0 otherwise).
    const std::vector<SurveySpan>& Asked() const { return asked; }
    pid_t WorkerPid() const;

    // A second's waiting measures start this long after the last edit that changed it.
    static constexpr double quietSeconds = 0.4;

private:
    using Clock = std::chrono::steady_clock;
    void Stale(int fromSecond, int toSecond);
    std::vector<SurveySpan> Waiting() const;
    void Take(const SurveyLine& line);
    // Data/ for the worker: the studio's assets linked, the track files as the document has them.
    bool PrepareFolder(std::string& why) const;
    void Start();

    std::string program;
    std::string dataFolder;
    std::string folder;
    SurveySpan span;
    double rowsPerSecond;
    Choreography::Document document;
    LaneState state;
    bool changed = true;
    Clock::time_point changedAt;
    std::unique_ptr<SurveyWorker> worker;
    std::vector<SurveySpan> asked;
};
