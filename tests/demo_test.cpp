// The demo in this process on the headless GL context: the end of the timeline, a GL
// error after a frame, the state a frame leaves, frames that allocate nothing, previews, and
// what the scene tells the copy about its silhouettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Bloom.h"
#include "DemoTracks.h"
#include "HeadlessDemo.h"
#include "PassMarker.h"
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

namespace
{
    const int sceneWidth = 960;
    const int sceneHeight = 540;
    std::vector<unsigned char> scene;

    // The scene's own picture with its alpha, read as the copy begins: the scene's target is
    // still the one bound then.
    void ReadScene(const char* pass)
    {
        if (pass != nullptr && std::strcmp(pass, "copy") == 0)
        {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, sceneWidth, sceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, scene.data());
        }
    }
}

// The scene tells the copy how much of each pixel by a silhouette a solid covers: 1 where the ray
// met one, a share where it passed within a pixel, 0 beyond. Most pixels along the outlines carry
// a share, or the copy leaves their steps; the shares climb close to 1 by the solid, or a
// silhouette moving on by a pixel still jumps; and shares stay by the solids (the march's
// distances are bounds, so a few grazing rays say so a little off), or the copy smears colours.
TEST_F(DemoTest, SilhouettesTellTheCopyHowMuchOfEachPixelTheSolidCovers)
{
    const struct
    {
        double seconds;
        int world;
        const char* name;
    } moments[] = {{12.5, 1, "the salt flat's gates"}, {50.0, 0, "the stage's monoliths, sculpture and its holes"}};
    for (const auto& moment : moments)
    {
        SCOPED_TRACE(moment.name);
        scene.assign(static_cast<std::size_t>(sceneWidth) * sceneHeight * 4, 0);
        PassMarker::SetHook(ReadScene);
        bool drawn = FrameAt(moment.seconds);
        PassMarker::SetHook(nullptr);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(VrelSucks::WorldOf(Sync::GetValue(DemoTracks::aoFactor)), moment.world)
            << moment.seconds << " s shows another world";

        auto alpha = [](int x, int y) {
            x = std::clamp(x, 0, sceneWidth - 1);
            y = std::clamp(y, 0, sceneHeight - 1);
            return scene[(static_cast<std::size_t>(y) * sceneWidth + x) * 4 + 3];
        };
        auto solidWithin = [&](int x, int y, int reach) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (alpha(x + dx, y + dy) == 255)
                        return true;
            return false;
        };
        int solid = 0, outline = 0, outlineShared = 0, nearlyCovered = 0, shared = 0, astray = 0;
        for (int y = 0; y < sceneHeight; ++y)
            for (int x = 0; x < sceneWidth; ++x)
            {
                unsigned char a = alpha(x, y);
                solid += a == 255;
                if (a > 0 && a < 255)
                {
                    ++shared;
                    astray += !solidWithin(x, y, 3);
                }
                // Outside a solid, right beside it across a side.
                if (a != 255 && (alpha(x - 1, y) == 255 || alpha(x + 1, y) == 255 || alpha(x, y - 1) == 255 ||
                                 alpha(x, y + 1) == 255))
                {
                    ++outline;
                    outlineShared += a > 0;
                    nearlyCovered += a > 191;
                }
            }
        ASSERT_GT(solid, sceneWidth * sceneHeight / 10) << "pixels whose ray met a solid say 1";
        EXPECT_GT(outlineShared, outline * 3 / 4) << "of " << outline << " pixels along the outlines";
        EXPECT_GT(nearlyCovered, outline / 8) << "of " << outline << " pixels along the outlines";
        EXPECT_LT(astray, shared / 20) << "of " << shared << " pixels with a share";
    }
}
