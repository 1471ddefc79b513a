// PreviewScale: the size the demo's picture is drawn at while the playhead or a key moves. The
// user picks a fixed one, or leaves it to the studio, which picks the largest that keeps the
// picture at pictureBudgetMs or less from the frames it has seen; when things are still, the
// picture is always drawn full size. Scales are of the width and height: half the area is 0.71.
#pragma once

#include <string>

class PreviewScale
{
public:
    enum class Choice
    {
        automatic,
        full,
        halfArea,
        quarterArea,
    };
    static constexpr int levels = 3;
    static constexpr double pictureBudgetMs = 100.0; // ten pictures a second

    Choice choice = Choice::automatic;

    // A picture took this long at this scale.
    void Measured(float scale, double milliseconds);
    // The scale to draw the next picture at.
    float Next(bool moving) const;
    // "full", "1/2 area", "1/4 area", for the transport.
    static std::string Name(float scale);
    static const char* Name(Choice choice);

private:
    static float Scale(int level);
    static int Level(float scale);
    // Smoothed milliseconds a picture, per level; 0 until measured.
    double cost[levels] = {0.0, 0.0, 0.0};
};
