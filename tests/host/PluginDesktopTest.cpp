#include "ClapHost.h"
#include "HostedPlugin.h"
#include "PluginsUnderTest.h"

#include <gtest/gtest.h>

// Xlib's macros last: they clash with the test framework's names.
#include "X11Screen.h"
#include "ClapHostWindow.h"
#include "X11Input.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

// Both plug-ins' editors in a host, used as a person uses them: real X events through the XTest
// extension, the screen read back from the X server. The editor's own windows (the modulation
// editor's call-out box, the theme editor, the file dialogs, drop-down lists, tooltips) must behave
// in a host as they do in the standalone program. ctest runs this suite on a 1280 x 720 and a
// 1920 x 1080 screen, each with no window manager and under openbox (on-screen.sh); elsewhere it
// skips.

namespace
{
    constexpr int designWidth = 1400;
    constexpr int designHeight = 930;

    /** One host with the plug-in's editor open in a top-level window at the screen's top-left
        corner; the host takes every size the editor asks for. */
    class EditorInAHost
    {
    public:
        virtual ~EditorInAHost() = default;

        /** The editor's area on the screen. */
        virtual juce::Rectangle<int> editorArea() = 0;

        /** The host's top-level window (a window manager's frame goes around it). */
        virtual unsigned long hostWindow() = 0;

        /** One turn of the host's main loop: its timers and events, an audio block, about 10 ms. */
        virtual void turn() = 0;

        bool isOpen = false;
    };

    /** The VST3 through the framework's hosting, in a document window with a native title bar. */
    class Vst3Host final : public EditorInAHost
    {
    public:
        Vst3Host()
        {
            if (hosted.instance == nullptr)
                return;

            editor.reset (hosted.instance->createEditorIfNeeded());

            if (editor == nullptr)
                return;

            window = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (0, 0);
            window->setVisible (true);
            isOpen = true;
        }

        ~Vst3Host() override
        {
            if (window != nullptr)
                window->clearContentComponent();

            editor.reset();
            window.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        // Where the X server has the window (the framework may not know yet where a window
        // manager put it); the editor fills the window, whose title bar is the native one.
        juce::Rectangle<int> editorArea() override
        {
            return hosttest::screenRectOf (hostWindow(), false).withSize (editor->getWidth(), editor->getHeight());
        }

        unsigned long hostWindow() override { return (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle(); }
        void turn() override { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    private:
        hosttest::HostedPlugin hosted;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::DocumentWindow> window;
    };

    /** The CLAP in a host that offers timers (its main thread then runs the plug-in's message loop),
        embedded into the host's own X window. */
    class ClapHost final : public EditorInAHost
    {
    public:
        ClapHost()
        {
            host.offerTimers = true;

            if (! plugin.isValid() || ! plugin.activate (48000.0, 256))
                return;

            gui = plugin.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);

            if (gui == nullptr || ! gui->create (plugin.plugin, CLAP_WINDOW_API_X11, false) || ! gui->get_size (plugin.plugin, &width, &height))
                return;

            window = std::make_unique<claphost::HostWindow> (0, 0, width, height);
            clap_window_t parent {};
            parent.api = CLAP_WINDOW_API_X11;
            parent.x11 = window->window;
            isOpen = window->display != nullptr && gui->set_parent (plugin.plugin, &parent) && gui->show (plugin.plugin);
        }

        ~ClapHost() override
        {
            if (gui != nullptr)
            {
                gui->hide (plugin.plugin);
                claphost::runHostLoop (host, plugin, 3);
                gui->destroy (plugin.plugin);
            }
        }

        juce::Rectangle<int> editorArea() override
        {
            return hosttest::screenRectOf (window->window, false).withSize ((int) width, (int) height);
        }

        unsigned long hostWindow() override { return window->window; }

        void turn() override
        {
            claphost::runHostLoop (host, plugin, 1);

            if (host.requestedWidth != 0 && (host.requestedWidth != width || host.requestedHeight != height))
            {
                width = host.requestedWidth;
                height = host.requestedHeight;
                window->resize (width, height);
            }
        }

    private:
        claphost::Module module { hosttest::clapModule() };
        claphost::Host host;
        claphost::Instance plugin { module, host };
        const clap_plugin_gui_t* gui = nullptr;
        uint32_t width = 0, height = 0;
        std::unique_ptr<claphost::HostWindow> window;
    };
}

/** The parameter names the plug-in format: "VST3" or "CLAP". */
class PluginDesktop : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (ctest runs this on virtual screens)";

        if (juce::String (GetParam()) == "VST3")
            editor = std::make_unique<Vst3Host>();
        else
            editor = std::make_unique<ClapHost>();

        ASSERT_TRUE (editor->isOpen);
        // The tab's panels are built after the window shows; a window manager frames and places
        // the window, and the editor fits itself into what is left, in their own time (its last
        // check comes two seconds after it first shows).
        turnFor (2500);
        settle ([this] { return editor->editorArea(); });
        screen = hosttest::usableArea();
        const auto total = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        name = juce::String (GetParam()).toLowerCase() + "-" + juce::String (total.getWidth()) + "x" + juce::String (total.getHeight())
               + (hosttest::windowManagerRunning() ? "-openbox" : "-none");
    }

    void TearDown() override
    {
        // What the screen showed when a check failed, to look at.
        if (HasFailure() && editor != nullptr)
            saveScreen ("failed-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()).upToFirstOccurrenceOf ("/", false, false));

        editor.reset();
    }

    /** A point of the 1400 x 930 design on the screen. */
    juce::Point<int> design (int x, int y)
    {
        const auto area = editor->editorArea();
        const auto s = (float) area.getWidth() / (float) designWidth;
        return area.getPosition() + juce::Point<int> ((int) ((float) x * s), (int) ((float) y * s));
    }

    void turnFor (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);

        while (std::chrono::steady_clock::now() < end)
            editor->turn();
    }

    bool turnUntil (const std::function<bool()>& done, int timeoutMs)
    {
        return testutil::x11::turnUntil ([this] { editor->turn(); }, done, timeoutMs);
    }

    /** Turns until what is measured stays the same for a second (at most eight seconds). */
    template <typename Measure>
    void settle (Measure&& measure)
    {
        auto last = measure();
        int still = 0;

        for (int i = 0; i < 16 && still < 2; ++i)
        {
            turnFor (500);
            const auto now = measure();
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }

    /** Moves the mouse to a screen point and clicks there once the host has seen it arrive (a
        drop-down list takes a click only on an item the mouse has been over). */
    bool clickAt (juce::Point<int> at, bool withCtrl = false)
    {
        if (! testutil::x11::move (at.x, at.y))
            return false;

        turnFor (200);
        return testutil::x11::click (at.x, at.y, withCtrl);
    }

    /** True when no tooltip shows at any moment of the next ms milliseconds. */
    bool noTooltipFor (int ms)
    {
        return ! turnUntil ([] { return hosttest::tooltipsShowing() > 0; }, ms);
    }

    /** The mouse to a corner of the screen away from the editor (no tooltip, no hover). */
    void parkPointer()
    {
        testutil::x11::move (screen.getRight() - 2, screen.getBottom() - 2);
    }

    bool saveScreen (const juce::String& what) { return hosttest::saveScreen (name + "-" + what + ".png"); }

    std::unique_ptr<EditorInAHost> editor;
    juce::Rectangle<int> screen;
    juce::String name;
};

namespace
{
    /** What tests/desktop/callout-probe.py finds of an open call-out box on a screenshot, by key. */
    std::map<juce::String, juce::StringArray> probeCallOut (const juce::File& shot, juce::Point<int> knob, float scale)
    {
        const auto command = "python3 " + juce::File (VELLICOR_DESKTOP_TEST_DIR).getChildFile ("callout-probe.py").getFullPathName().quoted()
                             + " " + shot.getFullPathName().quoted() + " " + juce::String (knob.x) + " " + juce::String (knob.y) + " "
                             + juce::String (scale, 4);
        std::map<juce::String, juce::StringArray> found;

        if (auto* pipe = popen (command.toRawUTF8(), "r"))
        {
            char line[256];

            while (fgets (line, sizeof (line), pipe) != nullptr)
            {
                auto words = juce::StringArray::fromTokens (juce::String (line).trim(), " ", "");

                if (! words.isEmpty())
                {
                    const auto key = words[0];
                    words.remove (0);
                    found[key] = words;
                }
            }

            pclose (pipe);
        }

        return found;
    }
}

// Ctrl + click on a knob opens its modulation editor in a call-out box that points at the knob and
// stays open until the user closes it with Escape, its "x" or a click outside it; with no
// compositor to draw a see-through margin, the box shows no black frame.
TEST_P (PluginDesktop, TheModulationEditorStaysOpenUntilTheUserClosesIt)
{
    // The pre compressor's threshold knob, and a spot of the header far from it and its box: the
    // editor dims itself exactly while a call-out box is open.
    const auto knob = design (191, 320);
    const auto spot = design (860, 45);
    parkPointer();
    const auto bright = testutil::x11::brightnessOnceAbove ([this] { editor->turn(); }, spot.x, spot.y, 150, 10000);
    ASSERT_GT (bright, 150) << "the header's background";
    const auto dimmed = [&] { return testutil::x11::brightnessAt (spot.x, spot.y) * 10 < bright * 7; };
    const auto scale = (float) editor->editorArea().getWidth() / (float) designWidth;
    const auto shot = juce::File (VELLICOR_HOST_OUTPUT_DIR).getChildFile (name + "-modulation-editor.png");

    for (const juce::String closer : { "Escape", "its \"x\"", "a click outside" })
    {
        SCOPED_TRACE ("closed by " + closer);
        ASSERT_TRUE (clickAt (knob, true));
        parkPointer();
        ASSERT_TRUE (turnUntil (dimmed, 3000)) << "Ctrl + click on the knob opened no modulation editor";
        turnFor (2000);
        ASSERT_TRUE (dimmed()) << "the modulation editor closed by itself within two seconds";

        ASSERT_TRUE (saveScreen ("modulation-editor"));
        auto box = probeCallOut (shot, knob, scale);
        ASSERT_EQ (box.count ("content"), 1u) << "the probe found nothing: is python3 with ImageMagick installed?";
        ASSERT_NE (box["content"][0], "none") << "no call-out box below the knob";
        EXPECT_EQ (box["margin-black"][0], "0") << box["margin-black"].joinIntoString (" of ") << " pixels of the box's margin are black";
        EXPECT_EQ (box["arrow"][0], "1") << "the box shows no arrow pointing at the knob";

        if (closer == "Escape")
            ASSERT_TRUE (testutil::x11::pressEscape());
        else if (closer == "a click outside")
            ASSERT_TRUE (clickAt (design (1300, 500)));
        else
            ASSERT_TRUE (clickAt ({ box["close"][0].getIntValue(), box["close"][1].getIntValue() }));

        parkPointer();
        EXPECT_TRUE (turnUntil ([&] { return ! dimmed(); }, 2000)) << "the modulation editor did not close";
    }
}

// The theme editor, opened by its hidden gesture, is a window of the plug-in's own: it lies inside
// the screen's usable area with whatever frame it gets, and its close button closes it.
TEST_P (PluginDesktop, TheThemeEditorLiesInsideTheScreenAndCloses)
{
    // A double click with the right button, Ctrl and Alt held, on the spot at (1145, 18).
    const auto spot = design (1153, 26);
    ASSERT_TRUE (testutil::x11::clickWith (spot.x, spot.y, 3, 2, { XK_Control_L, XK_Alt_L }));
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Theme Editor") != 0; }, 5000)) << "the hidden gesture opened no theme editor";

    const auto window = hosttest::windowNamed ("Theme Editor");
    const auto framed = [window] { return hosttest::screenRectOf (window, true); };
    settle (framed);
    turnFor (2500);   // fitted again once a window manager has framed it
    settle (framed);
    EXPECT_TRUE (screen.contains (framed())) << "the theme editor at " << framed().toString() << " leaves the usable area "
                                             << screen.toString();
    EXPECT_GE (framed().getHeight(), 400) << "the window's smallest height";
    EXPECT_TRUE (saveScreen ("theme-editor"));

    // The close button at the right end of the title bar (a window manager's, or the framework's
    // own where none runs).
    const auto outer = framed();
    ASSERT_TRUE (clickAt ({ outer.getRight() - 12, outer.getY() + 10 }));
    EXPECT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Theme Editor") == 0; }, 3000)) << "the close button did not close it";
}

// The first scale and every scale of the settings panel's "UI Scale:", chosen with real clicks:
// the editor never moves the host's window, so it takes the scale when the window then still fits
// the usable area from where it stands, and otherwise the largest scale that does.
TEST_P (PluginDesktop, EveryScaleChoiceKeepsTheHostWindowOnTheScreen)
{
    const auto menu = [] { return hosttest::windowNamed ("menu"); };
    const auto framed = [this] { return hosttest::screenRectOf (editor->hostWindow(), true); };

    // Where the host's window stands is the host's choice; from there it reaches no further right
    // or down than the usable area, and the editor lies inside it.
    const auto expectInside = [&]
    {
        const auto outer = framed();
        const auto area = editor->editorArea();
        EXPECT_TRUE (outer.getRight() <= screen.getRight() && outer.getBottom() <= screen.getBottom())
            << "the host window at " << outer.toString() << " leaves " << screen.toString();
        EXPECT_TRUE (screen.contains (area)) << "the editor at " << area.toString();
        EXPECT_NEAR ((double) area.getHeight(), area.getWidth() * (double) designHeight / designWidth, 1.0) << "the design's aspect ratio";
    };

    {
        SCOPED_TRACE ("the first scale");
        expectInside();
    }

    for (const auto percent : { 50, 75, 100, 125, 150, 200 })
    {
        SCOPED_TRACE (juce::String (percent) + " %");
        const auto item = percent == 50 ? 0 : percent == 75 ? 1 : percent == 100 ? 2 : percent == 125 ? 3 : percent == 150 ? 4 : 5;
        const auto settings = design (658, 21);
        ASSERT_TRUE (clickAt (settings));
        turnFor (500);
        const auto box = design (750, 536);
        ASSERT_TRUE (clickAt (box));
        ASSERT_TRUE (turnUntil ([&] { return menu() != 0; }, 5000)) << "the UI Scale box opened no list";

        // Six items of equal height; the left part of each, clear of a tooltip at the right.
        const auto list = hosttest::screenRectOf (menu(), false);
        ASSERT_TRUE (clickAt ({ list.getX() + 20, list.getY() + list.getHeight() * (2 * item + 1) / 12 }));
        ASSERT_TRUE (turnUntil ([&] { return menu() == 0; }, 3000)) << "the list stayed open";
        turnFor (1500);   // the window is checked against the screen again after a second
        settle ([this] { return editor->editorArea(); });
        const auto outside = design (200, 850);
        ASSERT_TRUE (clickAt (outside));
        turnFor (500);

        expectInside();
        const auto outer = framed();
        const auto area = editor->editorArea();

        // What the window adds on the right and below stays; the editor's top-left corner too.
        const auto wanted = designWidth * percent / 100;
        const auto fits = area.getX() + wanted + (outer.getRight() - area.getRight()) <= screen.getRight()
                          && area.getY() + designHeight * percent / 100 + (outer.getBottom() - area.getBottom()) <= screen.getBottom();

        if (fits)
            EXPECT_EQ (area.getWidth(), wanted) << "the scale fits but was not taken";
        else
            EXPECT_TRUE (area.getWidth() < wanted && (outer.getRight() >= screen.getRight() - 3 || outer.getBottom() >= screen.getBottom() - 3))
                << "the editor at " << area.toString() << " is not the largest that fits";

        if (percent == 200)
            EXPECT_TRUE (saveScreen ("scale-200"));
    }
}

// Tooltips keep out of the way: none over an open drop-down list, a press on a control hides its
// tip until the mouse has left it, and none over a file dialog. A preset saved in that dialog
// under a bare name gets its extension, so the load dialog lists it.
TEST_P (PluginDesktop, TooltipsKeepOutOfTheWayAndAPresetKeepsItsExtension)
{
    // The pitch shifter's algorithm list: its tip, then the list open without it.
    const auto list = design (603, 370);
    ASSERT_TRUE (testutil::x11::move (list.x, list.y));
    ASSERT_TRUE (turnUntil ([] { return hosttest::tooltipsShowing() == 1; }, 5000)) << "no tooltip over the list";
    ASSERT_TRUE (clickAt (list));
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("menu") != 0; }, 3000)) << "the list did not open";
    EXPECT_TRUE (turnUntil ([] { return hosttest::tooltipsShowing() == 0; }, 1000)) << "the tooltip stayed over the open list";
    EXPECT_TRUE (noTooltipFor (1500)) << "a tooltip showed over the open list";
    EXPECT_TRUE (saveScreen ("list-open"));
    ASSERT_TRUE (testutil::x11::pressEscape());
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("menu") == 0; }, 3000)) << "Escape did not close the list";

    // "undo": pressing it hides its tip, which stays away while the mouse stays.
    const auto undo = design (390, 44);
    ASSERT_TRUE (testutil::x11::move (undo.x, undo.y));
    ASSERT_TRUE (turnUntil ([] { return hosttest::tooltipsShowing() == 1; }, 5000)) << "no tooltip over \"undo\"";
    ASSERT_TRUE (testutil::x11::button (1, true));
    EXPECT_TRUE (turnUntil ([] { return hosttest::tooltipsShowing() == 0; }, 1000)) << "pressing \"undo\" left its tooltip showing";
    ASSERT_TRUE (testutil::x11::button (1, false));
    EXPECT_TRUE (noTooltipFor (1500)) << "the tooltip came back over the pressed button";

    // "save": a file dialog with no tooltip over it; "p1" typed into its name field.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto preset = home.getChildFile ("p1.vellicor2preset");
    preset.deleteFile();
    ASSERT_FALSE (home.getChildFile ("Documents").exists()) << "the test's home folder has no documents folder";
    const auto save = design (531, 21);
    ASSERT_TRUE (clickAt (save));
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Save Preset") != 0; }, 5000)) << "\"save\" opened no dialog";
    const auto dialogArea = [] (const char* title) { return hosttest::screenRectOf (hosttest::windowNamed (title), false); };
    settle ([&] { return dialogArea ("Save Preset"); });
    const auto dialog = dialogArea ("Save Preset");

    for (const auto& spot : { juce::Point<int> (dialog.getRight() - 45, dialog.getY() + 62), dialog.getCentre() })
    {
        ASSERT_TRUE (testutil::x11::move (spot.x, spot.y));
        EXPECT_TRUE (noTooltipFor (1200)) << "a tooltip showed over the file dialog (mouse at " << spot.toString() << ")";
    }

    // The name field runs along the dialog's bottom above its buttons; the proposed name in it is
    // selected as it takes the focus, so typing replaces it.
    ASSERT_TRUE (clickAt ({ dialog.getCentreX(), dialog.getBottom() - 63 }));
    turnFor (300);
    ASSERT_TRUE (testutil::x11::typeText ("p1"));
    turnFor (300);
    EXPECT_TRUE (saveScreen ("save-dialog-bare-name"));
    ASSERT_TRUE (testutil::x11::pressKey (XK_Return));
    EXPECT_TRUE (turnUntil ([&] { return preset.existsAsFile(); }, 5000)) << "saving \"p1\" wrote no p1.vellicor2preset";
    EXPECT_FALSE (home.getChildFile ("p1").exists()) << "a file named \"p1\" was written";
    EXPECT_FALSE (home.getChildFile ("Documents").exists()) << "a file named \"Documents\" was written";
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Save Preset") == 0; }, 3000)) << "the save dialog stayed open";

    // "load" opens where the preset was saved and lists it (a picture to look at), then "Cancel".
    const auto load = design (596, 21);
    ASSERT_TRUE (clickAt (load));
    ASSERT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Load Preset") != 0; }, 5000)) << "\"load\" opened no dialog";
    settle ([&] { return dialogArea ("Load Preset"); });
    turnFor (1000);   // the dialog's own thread lists the folder
    EXPECT_TRUE (saveScreen ("load-dialog"));
    const auto loadDialog = dialogArea ("Load Preset");
    ASSERT_TRUE (clickAt ({ loadDialog.getRight() - 140, loadDialog.getBottom() - 24 }));
    EXPECT_TRUE (turnUntil ([] { return hosttest::windowNamed ("Load Preset") == 0; }, 3000)) << "\"Cancel\" did not close the dialog";
    preset.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginDesktop, ::testing::Values ("VST3", "CLAP"),
                          [] (const ::testing::TestParamInfo<const char*>& info) { return std::string (info.param); });
