#pragma once

/*  The editor's test set-up. Every editor test uses it.

    Two tiers, one program (vellicor2_gui_tests):

    - Tier A, no display (ctest label "gui", also run under AddressSanitizer and
      UndefinedBehaviorSanitizer by .ci/run). Derive the fixture from testutil::GuiTest: create
      components, lay them out, paint them into images (testutil::snapshot), check layout numbers
      as numbers and colours at sample points away from text (text is drawn by FreeType and must
      never be compared as pixels). Drive gestures with testutil::mouseEvent and timers by calling
      their callbacks through a test seam, never by sleeping.

    - Tier B, real desktop windows (tooltips, call-out boxes, alert windows). Derive from
      testutil::DesktopTest and end the suite's name in "Desktop" (TooltipDesktop, ...): ctest runs
      those suites in one process under `xvfb-run -a -s "-screen 0 1280x720x24"` (label
      "gui-desktop"). Without a display they are skipped, except under ctest, where a missing
      display fails them. testutil::runMessageLoopUntil lets windows and timers work.

    Every test gets its own temporary HOME and XDG_CONFIG_HOME (so the default theme file and the
    settings file are its own) and starts from the default theme with no change callback. The
    first theme access of the process also happens inside such a home (see GuiTestMain.cpp).

    Every panel, view or widget test writes a snapshot PNG with testutil::writeSnapshot into
    tests/test-output/snapshots/ of the build tree. Open the pictures and look at them. */

#include "UniqueTempFolder.h"
#include "gui/Theme.h"
#include "gui/boCustomLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace testutil
{

/** Points HOME and XDG_CONFIG_HOME at a new temporary folder for its lifetime. */
class TemporaryHome
{
public:
    TemporaryHome()
        : previousHome (std::getenv ("HOME")),
          previousConfig (std::getenv ("XDG_CONFIG_HOME")),
          folder (makeUniqueTempFolder ("vellicor2-gui-test-home"))
    {
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::String previousHome, previousConfig;
    juce::File folder;
};

/** Folder of the snapshot pictures in the build tree. */
inline juce::File snapshotFolder()
{
    return juce::File (VELLICOR_SNAPSHOT_DIR);
}

/** Writes the image as <name>.png into the snapshot folder and returns the file. */
inline juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = snapshotFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << "could not write " << file.getFullPathName();
    return file;
}

/** Paints the component (without a display) into an image at the given scale. */
inline juce::Image paint (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** Paints the component over an opaque background (so sample points in gaps read the background). */
inline juce::Image paintOver (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

/** Paints the component, writes it as a snapshot named name, and returns the image. */
inline juce::Image snapshot (juce::Component& component, const juce::String& name, float scale = 1.0f)
{
    auto image = paint (component, scale);
    writeSnapshot (image, name);
    return image;
}

/** Places components side by side on a background and snapshots the whole row: one picture
    showing several widgets. */
inline juce::Image snapshotRow (std::initializer_list<juce::Component*> components, juce::Colour background,
                                const juce::String& name, int gap = 10)
{
    juce::Component row;
    int x = gap, height = 0;

    for (auto* c : components)
    {
        row.addAndMakeVisible (c);
        c->setTopLeftPosition (x, gap);
        x += c->getWidth() + gap;
        height = juce::jmax (height, c->getHeight());
    }

    row.setSize (x, height + 2 * gap);

    juce::Image image (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        row.paintEntireComponent (g, true);
    }

    for (auto* c : components)
        row.removeChildComponent (c);

    writeSnapshot (image, name);
    return image;
}

/** A synthetic mouse event on the component at a local position. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             clicks, false);
}

/** Success when two colours differ by at most tolerance in every channel; the failure names both. */
inline ::testing::AssertionResult closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 8)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess() << "colour " << actual.toDisplayString (true) << " is close to "
                                             << expected.toDisplayString (true);

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

/** Runs the message loop until the predicate holds or the time is up; returns the predicate. */
inline bool runMessageLoopUntil (std::function<bool()> predicate, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Runs the message loop for the given time (lets asynchronous messages and timers run). */
inline void runMessageLoopFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Base of every Tier A editor test: its own temporary home, the default theme, and a look and
    feel built from it (scale 1). */
class GuiTest : public ::testing::Test
{
protected:
    GuiTest()
    {
        auto& theme = bo::Theme::getInstance();
        theme.resetToDefaults();
        theme.onChange = nullptr;
        lnf = std::make_unique<boCustomLookAndFeel>();
    }

    ~GuiTest() override
    {
        // Nothing may keep the look and feel as its default beyond the test.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == lnf.get())
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        bo::Theme::getInstance().resetToDefaults();
    }

    TemporaryHome home;
    std::unique_ptr<boCustomLookAndFeel> lnf;
};

/** Base of every Tier B test (suite names end in "Desktop"): needs a display. */
class DesktopTest : public GuiTest
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            if (std::getenv ("VELLICOR_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display: the desktop tests run under xvfb-run";
            else
                GTEST_SKIP() << "no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"";
        }
    }
};

} // namespace testutil
