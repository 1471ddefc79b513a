// The demo in this process on the headless GL context: the end of the timeline, a GL
// error after a frame, the state a frame leaves, and frames that allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "Bloom.h"
#include "DemoTracks.h"
#include "HeadlessDemo.h"
#include "PerkProc.h"
#include "PictureDifference.h"
#include "RenderTarget.h"
#include "Sync.h"
#include "SyncDevice.h"
#include "Texture.h"
#include "VrelSucks.h"
#include "Zemb/Exception.h"

// The replacements below pair malloc with free themselves; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
    // Counts heap allocations made by the main thread while armed.
    std::atomic<bool> counting{false};
    std::atomic<long> allocations{0};
    std::thread::id mainThread = std::this_thread::get_id();
}

void* operator new(std::size_t size)
{
    if (counting && std::this_thread::get_id() == mainThread)
        ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace
{
    class DemoTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { running.emplace(); }
        static void TearDownTestSuite() { running.reset(); }

        static bool FrameAt(double seconds) { return running->FrameAt(seconds); }

        static std::optional<HeadlessDemo> running;
    };

    std::optional<HeadlessDemo> DemoTest::running;

    int Integer(GLenum what)
    {
        GLint value = -1;
        glGetIntegerv(what, &value);
        return value;
    }
}

TEST_F(DemoTest, TimelineEndsAtTheProductionsEnd)
{
    ASSERT_TRUE(running->GetAudio().HasChannel()) << "the music is needed to drive the clock";
    EXPECT_TRUE(FrameAt(0.0));
    EXPECT_TRUE(FrameAt(DemoTracks::endSeconds - 0.001));
    EXPECT_FALSE(FrameAt(DemoTracks::endSeconds));
    EXPECT_FALSE(FrameAt(DemoTracks::endSeconds + 5.0));
}

TEST_F(DemoTest, FrameLeavesTheStateTheNextOneExpects)
{
    glViewport(0, 0, 1024, 768);
    VrelSucks* effect = VrelSucks::Instance();
    GLuint finalPicture = effect->GetFinalTarget()->GetTexture(0)->GetId();
    ASSERT_TRUE(FrameAt(12.0));
    // The effect is one process-wide object, and a frame makes no GL object of its own.
    EXPECT_EQ(VrelSucks::Instance(), effect);
    EXPECT_EQ(effect->GetFinalTarget()->GetTexture(0)->GetId(), finalPicture);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);

    // The blur restores the caller's viewport although it draws at 512, 256 and 128.
    glViewport(3, 4, 300, 200);
    Bloom::Blur();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DemoTest, GLErrorAfterAFrameIsFatal)
{
    glEnable(0xFFFF);
    try
    {
        FrameAt(5.0);
        FAIL() << "the pending error was not reported";
    }
    catch (const Zemb::Exception& exception)
    {
        EXPECT_STREQ(exception.GetMessage().CStr(), "GL error has occurred: invalid enumerant");
        EXPECT_STREQ(exception.GetFile().CStr(), "Demo.cpp");
    }
    EXPECT_TRUE(FrameAt(5.0)) << "the error was read once and cleared";
}

TEST_F(DemoTest, FramesAllocateNothing)
{
    // The first pass loads the tracks (and lets the GL driver build its code for each
    // picture's state); the second pass over the same moments must not touch the heap.
    const double moments[] = {2.0, 17.5, 33.3, 47.0, 62.0};
    for (double t : moments)
        ASSERT_TRUE(FrameAt(t));
    allocations = 0;
    counting = true;
    bool drawn = true;
    for (double t : moments)
        drawn = FrameAt(t) && drawn;
    counting = false;
    EXPECT_TRUE(drawn);
    EXPECT_EQ(allocations.load(), 0);
}

// The warm-up before the music reads no track, draws no random value and leaves nothing a
// frame can see.
TEST_F(DemoTest, WarmUpLeavesNothingAFrameCanSee)
{
    ASSERT_TRUE(FrameAt(28.9));
    std::vector<unsigned char> before = HeadlessDemo::FinalFrame();
    int tracks = Sync::Instance().device->trackCount;

    std::srand(7);
    VrelSucks::Instance()->WarmUp();
    int next = std::rand();
    std::srand(7);
    EXPECT_EQ(std::rand(), next) << "the warm-up drew from the flicker's sequence";
    EXPECT_EQ(Sync::Instance().device->trackCount, tracks);

    ASSERT_TRUE(FrameAt(28.9));
    EXPECT_EQ(HeadlessDemo::FinalFrame(), before);
}

// The studio's preview draws the scene's raster smaller and stretches it over the frame: the same
// picture, softer, words and title included; and the next full frame is the demo's own again.
TEST_F(DemoTest, APreviewIsTheSamePictureSofterAndLeavesFullFramesAsTheyWere)
{
    // The last image flickers by the C library's random numbers: the same seed for every frame.
    auto FrameAt = [](double seconds) {
        std::srand(1);
        return DemoTest::FrameAt(seconds);
    };
    for (double moment : {24.0, 30.0, 62.75})
    {
        ASSERT_TRUE(FrameAt(moment));
        std::vector<unsigned char> full = HeadlessDemo::FinalFrame();
        for (float scale : {0.70710678f, 0.5f})
        {
            VrelSucks::SetPreviewScale(scale);
            bool drawn = FrameAt(moment);
            VrelSucks::SetPreviewScale(1.0f);
            ASSERT_TRUE(drawn);
            std::vector<unsigned char> preview = HeadlessDemo::FinalFrame();
            EXPECT_NE(preview, full) << moment << " s at " << scale;
            EXPECT_LT(CoarseDifference(full, 1280, 720, 1280, 0, 0, preview, 1280, 720), 1.5)
                << moment << " s at " << scale;
        }
        ASSERT_TRUE(FrameAt(moment));
        EXPECT_EQ(HeadlessDemo::FinalFrame(), full) << moment << " s";
    }
}
