// The track plot in process: its curve passes through the values the demo's player gives, and not
// through what another interpolation would give. The PNG is read back with cairo.
#include "ScratchFolder.h"
#include "TrackPlot.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace
{
    // Whether the curve's blue is within a pixel of (x, y).
    bool CurveNear(cairo_surface_t* image, double x, double y)
    {
        int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
        int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + py * stride + px * 4);
                int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
                if (b - r > 80 && b - g > 40)
                    return true;
            }
        return false;
    }
}

TEST(TrackPlot, TheCurveIsThePlayersEvaluation)
{
    const std::vector<TrackKey> keys = {
        {0, 0.0f, KeyType::Linear}, {64, 1.0f, KeyType::Smooth}, {128, 0.0f, KeyType::Ramp},
        {192, 1.0f, KeyType::Step}, {256, 0.5f, KeyType::Step},
    };
    TrackPlot::Plot plot({{"Shape", keys}, {"Flat", {}}}, {{64, "drop"}}, {});
    ScratchFolder dir("track_plot");
    std::string path = (dir.Path() / "plot.png").string(), why;
    ASSERT_TRUE(plot.WritePng(path, why)) << why;
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), plot.Width());
    EXPECT_EQ(cairo_image_surface_get_height(image), plot.Height());

    SyncTrack track{};
    track.keys = const_cast<TrackKey*>(keys.data());
    track.keyCount = std::int32_t(keys.size());
    EXPECT_DOUBLE_EQ(plot.Lowest(0), 0.0);
    EXPECT_DOUBLE_EQ(plot.Highest(0), 1.0);
    // Away from the keys, whose dots cover the curve.
    for (double row = 2.0; row < 400.0; row += 3.0)
    {
        if (std::fmod(row, 64.0) > 3.0 && std::fmod(row, 64.0) < 61.0)
        {
            EXPECT_TRUE(CurveNear(image, plot.X(row), plot.Y(0, track.GetValueAt(row)))) << "row " << row;
        }
    }
    // A quarter into the smooth key the player gives 1 - 0.15625; linear would give 0.75, several
    // pixels away. A quarter into the ramp: 0.9375, where linear would give 0.75.
    struct Case
    {
        double row;
        double wrong;
    } others[] = {{80.0, 0.75}, {144.0, 0.75}, {224.0, 0.75}};
    for (const Case& c : others)
    {
        ASSERT_GT(std::fabs(plot.Y(0, c.wrong) - plot.Y(0, track.GetValueAt(c.row))), 4.0) << c.row;
        EXPECT_FALSE(CurveNear(image, plot.X(c.row), plot.Y(0, c.wrong))) << "row " << c.row;
    }
    // A lane without keys is the player's 0 all along.
    for (double row = 0.0; row < 1200.0; row += 97.0)
        EXPECT_TRUE(CurveNear(image, plot.X(row), plot.Y(1, 0.0))) << "flat, row " << row;
    cairo_surface_destroy(image);
}

// The score's lanes: a hit's tick stands at its row and nowhere else; a higher note lies higher.
TEST(TrackPlot, VoicesStandAtTheirRowsAndPitches)
{
    TrackPlot::Plot plot({{"Flat", {}}}, {}, {},
                         {{"kick", {{64.0, 64.0, 0, 1.0f}}}, {"lead", {{128.0, 192.0, 69, 0.8f}, {256.0, 320.0, 81, 0.8f}}}});
    ScratchFolder dir("track_plot");
    std::string path = (dir.Path() / "voices.png").string(), why;
    ASSERT_TRUE(plot.WritePng(path, why)) << why;
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_height(image), plot.Height());
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // The notes' red, anywhere in a column of one lane: the highest such row, or -1.
    auto redTop = [&](double x, std::size_t voice) {
        int px = int(std::floor(x));
        for (int y = int(plot.VoiceTop(voice)); y < int(plot.VoiceTop(voice) + plot.VoiceHeight()); ++y)
        {
            std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + px * 4);
            int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            if (r - g > 80 && r - b > 80)
                return y;
        }
        return -1;
    };
    EXPECT_GE(redTop(plot.X(64.0), 0), 0);
    EXPECT_EQ(redTop(plot.X(96.0), 0), -1);
    EXPECT_EQ(redTop(plot.X(96.0), 1), -1);
    int low = redTop(plot.X(160.0), 1), high = redTop(plot.X(288.0), 1);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 0);
    EXPECT_LT(high, low);
    cairo_surface_destroy(image);
}
