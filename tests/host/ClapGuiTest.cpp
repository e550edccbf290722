#include "ClapHost.h"
#include "PluginsUnderTest.h"

#include <gtest/gtest.h>

// Xlib's macros last: they clash with the test framework's names.
#include "X11Screen.h"
#include "ClapHostWindow.h"
#include "X11Input.h"   // after gtest: Xlib's macros clash with it

#include <chrono>
#include <cstdlib>
#include <thread>

// The editor embedded into a host's X11 window through the gui extension, with and without host
// timers (with them, the host's main thread drives the framework's message loop while the editor
// is open). Needs a display: ctest runs these under xvfb-run, elsewhere they skip.
using namespace claphost;

/** A host with its window and the plug-in's instance; the parameter says whether the host offers
    timers. */
class ClapGui : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (ctest runs this under xvfb-run)";

        hostWindow = std::make_unique<HostWindow>();
        ASSERT_NE (hostWindow->display, nullptr);
        module = std::make_unique<Module> (hosttest::clapModule());
        host.offerTimers = GetParam();
        instance = std::make_unique<Instance> (*module, host);
        ASSERT_TRUE (instance->isValid());
        gui = instance->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    Host host;
    std::unique_ptr<HostWindow> hostWindow;
    std::unique_ptr<Module> module;
    std::unique_ptr<Instance> instance;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_P (ClapGui, EditorEmbedsIntoTheHostWindow)
{
    auto& plugin = *instance;
    const auto* p = plugin.plugin;
    EXPECT_TRUE (gui->is_api_supported (p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (p, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (p, CLAP_WINDOW_API_WAYLAND, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (p, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    ASSERT_TRUE (plugin.activate (48000.0, 256));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("editor opened " + std::to_string (round + 1) + " times");
        EXPECT_FALSE (gui->create (p, CLAP_WINDOW_API_WAYLAND, false));
        ASSERT_TRUE (gui->create (p, CLAP_WINDOW_API_X11, false));
        EXPECT_EQ (host.timers.size(), GetParam() ? 1u : 0u);

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (p, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = hostWindow->window;
        ASSERT_TRUE (gui->set_parent (p, &window));
        ASSERT_TRUE (gui->show (p));
        runHostLoop (host, plugin, 30);
        EXPECT_EQ (hostWindow->numChildren(), 1u) << "the editor is not inside the host's window";

        // Dragging the header's input-gain knob upwards is a change made inside the plug-in: the
        // host is asked for a flush and gets the gesture and the new value as output events of the
        // next process call. The knob sits at (15, 5) in design units, 60 wide, its text box the
        // lowest 20 units; the editor's scale is its width over 1400.
        const auto gain = plugin.paramId ("Input Gain");
        const auto gainBefore = plugin.paramValue (gain);
        const auto flushesBefore = host.flushRequests.load();
        OutputEvents changes;
        const auto s = (float) width / 1400.0f;
        const auto t = [s] (float v) { return (int) (v * s); };
        const auto knobX = t (10.0f) + t (3.0f) + t (2.0f) + t (60.0f) / 2;
        const auto knobY = t (5.0f) + (t (60.0f) - t (20.0f)) / 2;
        hostWindow->drag (knobX, knobY, 0, -20);
        runHostLoop (host, plugin, 20, &changes);

        EXPECT_NE (plugin.paramValue (gain), gainBefore) << "the drag did not move the knob";
        EXPECT_GT (host.flushRequests.load(), flushesBefore);
        std::vector<uint16_t> types;
        double sentValue = 0.0;

        for (auto& bytes : changes.events)
        {
            auto* header = reinterpret_cast<const clap_event_header_t*> (bytes.data());
            types.push_back (header->type);

            if (header->type == CLAP_EVENT_PARAM_VALUE)
            {
                auto* e = reinterpret_cast<const clap_event_param_value_t*> (bytes.data());
                EXPECT_EQ (e->param_id, gain);
                sentValue = e->value;
            }
        }

        EXPECT_EQ (types, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END }));
        EXPECT_DOUBLE_EQ (sentValue, plugin.paramValue (gain));

        EXPECT_TRUE (gui->hide (p));
        runHostLoop (host, plugin, 3);
        gui->destroy (p);
        EXPECT_TRUE (host.timers.empty());
        EXPECT_EQ (hostWindow->numChildren(), 0u);

        // With the editor gone the framework's own message thread serves the plug-in again.
        EXPECT_FALSE (plugin.saveState().empty());
    }
}

TEST_P (ClapGui, CtrlClickOnAKnobOpensTheModulationEditorUntilEscape)
{
    auto& plugin = *instance;
    const auto* p = plugin.plugin;
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    ASSERT_TRUE (gui->create (p, CLAP_WINDOW_API_X11, false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (p, &width, &height));
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = hostWindow->window;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (gui->show (p));
    const auto turn = [&] { runHostLoop (host, plugin, 1); };
    runHostLoop (host, plugin, 150);   // the tab's panels are built after the window shows

    // The pre compressor's threshold knob at (191, 320) of the 1400 x 930 design, and a spot of the
    // header far from it and its box: the editor dims itself exactly while a call-out box is open.
    const auto s = (float) width / 1400.0f;
    const auto knobX = (int) (191.0f * s), knobY = (int) (320.0f * s);
    const auto spotX = (int) (860.0f * s), spotY = (int) (45.0f * s);
    const auto bright = testutil::x11::brightnessOnceAbove (turn, spotX, spotY, 150, 10000);
    ASSERT_GT (bright, 150) << "the header's background";
    const auto dimmed = [&] { return testutil::x11::brightnessAt (spotX, spotY) * 10 < bright * 7; };

    ASSERT_TRUE (testutil::x11::click (knobX, knobY, true));
    ASSERT_TRUE (testutil::x11::turnUntil (turn, dimmed, 3000)) << "Ctrl + click on the knob opened no modulation editor";
    runHostLoop (host, plugin, 200);   // two seconds
    EXPECT_TRUE (dimmed()) << "the modulation editor closed by itself within two seconds";

    ASSERT_TRUE (testutil::x11::pressEscape());
    EXPECT_TRUE (testutil::x11::turnUntil (turn, [&] { return ! dimmed(); }, 2000)) << "Escape did not close the modulation editor";

    EXPECT_TRUE (gui->hide (p));
    runHostLoop (host, plugin, 3);
    gui->destroy (p);
}

INSTANTIATE_TEST_SUITE_P (HostTimers, ClapGui, ::testing::Values (false, true));

// Under a window manager (ctest runs this suite with openbox on a 1280 x 720 screen): the host
// makes its window at the editor's size, placed so that with its frame the window's bottom would
// pass the screen's edge, and takes every size the editor asks for. Once shown, the editor finds
// its place and the frame and shrinks until the whole window fits the screen.
TEST (FramedHostDesktop, TheClapEditorShrinksUntilTheHostWindowFitsTheScreen)
{
    if (std::getenv ("DISPLAY") == nullptr || ! hosttest::windowManagerRunning())
        GTEST_SKIP() << "needs a display with a window manager (ctest runs this under openbox)";

    const juce::Rectangle<int> screen (0, 0, 1280, 720);
    Module module (VELLICOR_CLAP_MODULE);
    Host host;
    host.offerTimers = false;
    Instance plugin (module, host);
    ASSERT_TRUE (plugin.isValid());
    const auto* p = plugin.plugin;
    auto* gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (plugin.activate (48000.0, 256));
    ASSERT_TRUE (gui->create (p, CLAP_WINDOW_API_X11, false));

    uint32_t firstWidth = 0, firstHeight = 0;
    ASSERT_TRUE (gui->get_size (p, &firstWidth, &firstHeight));
    EXPECT_EQ (firstWidth, 1050u);

    HostWindow hostWindow (100, 40, firstWidth, firstHeight);
    ASSERT_NE (hostWindow.display, nullptr);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = hostWindow.window;
    ASSERT_TRUE (gui->set_parent (p, &window));
    ASSERT_TRUE (gui->show (p));

    uint32_t width = firstWidth, height = firstHeight;

    for (int i = 0; i < 40; ++i)
    {
        runHostLoop (host, plugin, 10);

        if (host.requestedWidth != 0 && (host.requestedWidth != width || host.requestedHeight != height))
        {
            width = host.requestedWidth;
            height = host.requestedHeight;
            hostWindow.resize (width, height);
        }
    }

    const auto outer = hosttest::screenRectOf (hostWindow.window, true);
    const auto inner = hosttest::screenRectOf (hostWindow.window, false);
    EXPECT_TRUE (screen.contains (outer)) << "the host window with its frame at " << outer.toString() << " leaves the screen";
    EXPECT_LT (outer.getHeight(), inner.getHeight() + 60) << "the window manager framed the host window";

    uint32_t w = 0, h = 0;
    ASSERT_TRUE (gui->get_size (p, &w, &h));
    EXPECT_LT (w, firstWidth) << "the editor kept its first size";
    EXPECT_EQ (juce::Point<uint32_t> (w, h), juce::Point<uint32_t> (width, height)) << "the host was asked for the editor's size";
    EXPECT_NEAR ((double) h, w * 930.0 / 1400.0, 1.0) << "the design's aspect ratio";
    // A first opening keeps to the first scale's steps of 5 %: the largest that fits.
    const auto n = (int) w * 100 / 1400;
    EXPECT_EQ ((int) w, 14 * n) << "one of the first scale's steps";
    EXPECT_GT (outer.getBottom() - (int) h + (930 * (n + 5)) / 100, screen.getBottom()) << "the next step would fit";
    EXPECT_TRUE (hosttest::saveScreen ("clap-editor-framed-1280x720.png"));

    EXPECT_TRUE (gui->hide (p));
    runHostLoop (host, plugin, 3);
    gui->destroy (p);
}
