// The flash check on made-up frame sequences at 60 frames per second: flashes slower than three
// a second pass, faster ones fail, flashes on a small part of the screen pass, and red flashes
// that barely change the luminance are caught by the red rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FlashCheck.h"

namespace
{
    constexpr int width = 64;
    constexpr int height = 36;

    struct Colour
    {
        unsigned char r, g, b;
    };

    // `seconds` of frames at 60 fps in which `area` (a fraction of the rows, from the top) shows
    // `on` during the first half of each period of a `hertz` flash and `off` otherwise; the
    // rest of the screen stays `off`.
    FlashCheck Flashing(double hertz, double area, Colour on, Colour off, double seconds = 3.0)
    {
        FlashCheck check(width, height, 3);
        std::vector<unsigned char> frame(width * height * 3);
        int flashingRows = static_cast<int>(std::lround(area * height));
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
        {
            double t = i / 60.0;
            bool lit = hertz > 0 && std::fmod(t * hertz, 1.0) < 0.5;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    Colour c = (lit && y < flashingRows) ? on : off;
                    unsigned char* p = &frame[(y * width + x) * 3];
                    p[0] = c.r;
                    p[1] = c.g;
                    p[2] = c.b;
                }
            check.AddFrame(frame.data(), t);
        }
        return check;
    }

    const Colour white{255, 255, 255}, black{0, 0, 0}, grey{128, 128, 128};
    const Colour red{255, 0, 0};
    // A grey as bright as the red above (relative luminance 0.2126): only the red rule sees it.
    const Colour redsGrey{127, 127, 127};
}

TEST(FlashCheck, FlashRateAndAreaDecide)
{
    struct
    {
        const char* what;
        double hertz, area;
        Colour on, off;
        bool passes;
    } cases[] = {
        {"steady picture", 0, 1.0, white, grey, true},
        {"2 Hz white over the whole screen", 2, 1.0, white, black, true},
        {"3 Hz is the limit itself", 3, 1.0, white, black, true},
        {"4 Hz white over the whole screen", 4, 1.0, white, black, false},
        {"8 Hz over a fifth of the screen", 8, 0.2, white, black, true},
        {"8 Hz over a third of the screen", 8, 0.34, white, black, false},
        {"4 Hz between two bright states", 4, 1.0, white, Colour{235, 235, 235}, true},
        {"5 Hz red against grey of the same brightness", 5, 1.0, red, redsGrey, false},
        {"2 Hz red", 2, 1.0, red, black, true},
    };
    for (const auto& c : cases)
    {
        FlashCheck check = Flashing(c.hertz, c.area, c.on, c.off);
        EXPECT_EQ(check.Passed(), c.passes) << c.what << "\n" << check.Report();
    }
}

TEST(FlashCheck, ReportsEachFailingStretchWithItsTimes)
{
    // 5 Hz white for the first second only, then a steady picture: one window, within it.
    FlashCheck check(width, height, 4);
    std::vector<unsigned char> frame(width * height * 4);
    for (int i = 0; i < 180; ++i)
    {
        double t = i / 60.0;
        bool lit = t < 1.0 && std::fmod(t * 5, 1.0) < 0.5;
        std::fill(frame.begin(), frame.end(), lit ? 255 : 0);
        check.AddFrame(frame.data(), t);
    }
    std::vector<FlashCheck::Window> failures = check.Failures();
    ASSERT_EQ(failures.size(), 1u) << check.Report();
    EXPECT_FALSE(failures[0].red);
    EXPECT_GE(failures[0].from, 0.0);
    EXPECT_LT(failures[0].to, 1.0);
    EXPECT_GE(failures[0].flashes, 4);
    EXPECT_NE(check.Report().find("flashes within a second (general)"), std::string::npos);
    // Per stretch of time, as a survey asks: the strobe's second, and the steady ones after it.
    EXPECT_EQ(check.MostFlashes(0.0, 1.0), failures[0].flashes);
    EXPECT_EQ(check.MostFlashes(1.0, 3.0), 0);
}
