// The window on a real X server (Xvfb): full screen at the display's own mode when it has
// the asked one, scaled onto the desktop's mode when it has not; double-buffered.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <vector>


#include "GL.h"
#include "Window.h"
#include "WindowFramebuffer.h"
#include "XScreen.h"
#include "XvfbDisplay.h"
#include "Zemb/Exception.h"

namespace
{
    std::unique_ptr<XvfbDisplay> server;

    class OnX : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            server = std::make_unique<XvfbDisplay>();
            if (server->IsRunning())
            {
                setenv("DISPLAY", server->Name().c_str(), 1);
                setenv("SDL_VIDEODRIVER", "x11", 1);
            }
        }
        static void TearDownTestSuite() { server.reset(); }

        void SetUp() override
        {
            if (!server->IsRunning())
                GTEST_SKIP() << "Xvfb could not be started";
        }
    };
}

TEST_F(OnX, FullScreenAtTheDisplaysModeIsDoubleBuffered)
{
    GLWindow window("Morvane - Kelvorandum", true, 1024, 768, 0x00CA0000);
    ASSERT_TRUE(window.IsOpen());
    int doubleBuffered = 0, depthBits = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffered);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    EXPECT_EQ(doubleBuffered, 1);
    EXPECT_GE(depthBits, 24);
    window.Update();
}

TEST_F(OnX, AtTheDisplaysOwnModeThePictureIsTheWindowItself)
{
    GLWindow window("Morvane - Kelvorandum", true, 1024, 768, 0x00CA0000);
    EXPECT_FALSE(window.IsScaled());
    EXPECT_EQ(WindowFramebuffer::Get(), 0u);
}

// A display without the asked mode: full screen on its own mode, the picture scaled to fit
// with its aspect kept and black around it.
TEST(OnXWithoutTheMode, ThePictureIsScaledCentredWithBlackAround)
{
    XvfbDisplay wide("1280x1024x24");
    if (!wide.IsRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", wide.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        GLWindow window("Morvane - Kelvorandum", true, 1024, 768, 0x00CA0000);
        ASSERT_TRUE(window.IsScaled());
        ASSERT_NE(WindowFramebuffer::Get(), 0u);
        int screenWidth = 0, screenHeight = 0;
        SDL_GL_GetDrawableSize(window.GetHandle(), &screenWidth, &screenHeight);
        ASSERT_EQ(screenWidth, 1280);
        ASSERT_EQ(screenHeight, 1024);
        Extensions::Load();

        // The picture: red left half, blue right half, drawn as a frame does, twice over (a
        // first frame may meet a window the driver has not yet seen grow).
        for (int frame = 0; frame < 2; ++frame)
        {
            WindowFramebuffer::Bind();
            glViewport(0, 0, 1024, 768);
            glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(512, 0, 512, 768);
            glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            window.Update();
        }

        // What the X server shows; its rows count from the top, GL's from the bottom.
        std::vector<uint32_t> screen = GrabXScreen(wide.Name(), 1280, 1024);
        ASSERT_EQ(screen.size(), 1280u * 1024u);
        auto at = [&](int column, int row) {
            uint32_t pixel = screen[static_cast<size_t>(1023 - row) * 1280 + column];
            return std::string((pixel >> 16 & 0xff) > 128 ? "r" : "") + ((pixel >> 8 & 0xff) > 128 ? "g" : "") +
                   ((pixel & 0xff) > 128 ? "b" : "");
        };
        // 1280 x 960 at y 32: a 4:3 picture on a 5:4 screen.
        struct
        {
            int x, y;
            const char* colour;
        } expected[] = {
            {640, 10, ""},    {640, 1013, ""},  // bars above and below
            {5, 40, "r"},     {1274, 40, "b"},  // the picture reaches both sides
            {600, 512, "r"},  {680, 512, "b"},  // the halves meet in the middle: no stretch
            {100, 33, "r"},   {100, 990, "r"},  // first and last rows of the picture
        };
        for (const auto& point : expected)
            EXPECT_EQ(at(point.x, point.y), point.colour) << point.x << ", " << point.y;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_EQ(WindowFramebuffer::Get(), 0u) << "closing the window gives the window back its framebuffer";
}
