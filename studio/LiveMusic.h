// LiveMusic: the music's score as the studio follows it. Reads the score into the model's notes
// (the lanes, key snapping, [ and ]); a score that does not parse shows FILE:LINE in the errors
// panel and leaves the last good notes in place. Holds the score's path only.
#pragma once

#include <string>

struct StudioModel;

class LiveMusic
{
public:
    // rowsPerSecond: the demo's clock, on which the notes are laid.
    LiveMusic(std::string scorePath, double rowsPerSecond);

    const std::string& ScorePath() const { return scorePath; }
    // Reads the score now; true when it parsed and the model holds its notes.
    bool Load(StudioModel& model);

private:
    std::string scorePath;
    double rowsPerSecond;
};
