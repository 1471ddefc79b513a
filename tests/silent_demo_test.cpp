// The whole demo on a machine without a sound card: the music plays on SDL's silent driver,
// so the clock and every track move as they would with sound, and one line says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "HeadlessDemo.h"
#include "Sync.h"

TEST(SilentDemo, WithoutASoundDeviceTheTracksAndThePictureMove)
{
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    {
        GLWindow window("Morvane - Kelvorandum", false, 1024, 768, 0x00CA0000);
        Extensions::Load();
        testing::internal::CaptureStderr();
        Demo demo;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "no sound device: playing silently\n");
        ASSERT_TRUE(demo.GetAudio().HasChannel());

        ASSERT_TRUE(demo.Update());
        float early = Sync::GetValue("EyeDistance");
        std::vector<unsigned char> first = HeadlessDemo::FinalFrame();
        // A guard, not a timing: the clock must reach 2.5 s long before this gives up.
        for (int i = 0; i < 600 && Sync::GetTime() < 2.5; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(Sync::GetTime(), 2.5);
        ASSERT_TRUE(demo.Update());
        EXPECT_LT(Sync::GetValue("EyeDistance"), early) << "the camera track stayed at its first row";
        EXPECT_NE(HeadlessDemo::FinalFrame(), first);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
