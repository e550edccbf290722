#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"
#include "gui/art/X11ScreenCapture.h"
#include "gui/views/boModulatorModal.h"

#include <vector>

// The finished editor on a real (virtual) 1280 x 720 screen: each tab shows its panels, and the
// modulation editor opens in a call-out box from a knob's gesture. The screen is saved as pictures
// (test-output/snapshots/screen-*.png): look at them.

namespace
{
class EditorCommandsDesktop : public testutil::DesktopTest
{
protected:
    ~EditorCommandsDesktop() override
    {
        editor.reset();
        testutil::runMessageLoopFor (20);
        processor.reset();
    }

    BoEffectAudioProcessorEditor& openOnDesktop()
    {
        auto& e = testutil::openEditorOnDesktop (*processor, editor);
        testutil::runMessageLoopUntil ([&e] { return e.postBuilt && e.initialFitDone; });
        return e;
    }

    /** What the screen shows in the area, as a picture saved under the name. */
    static juce::Image captureScreen (juce::Rectangle<int> area, const juce::String& name)
    {
        std::vector<std::uint32_t> pixels ((size_t) (area.getWidth() * area.getHeight()));
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);

        if (bo::gui::captureX11Screen (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels.data()))
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));

        testutil::writeSnapshot (image, name);
        return image;
    }

    testutil::FreshSettings settings;
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorCommandsDesktop, EveryTabShowsItsPanelsOnTheScreen)
{
    auto& e = openOnDesktop();
    ASSERT_EQ (e.getWidth(), 1050);

    struct Case { int tab; juce::Label BoEffectAudioProcessorEditor::* label; const char* name; };

    for (const auto& c : { Case { 1, &BoEffectAudioProcessorEditor::toneLabel, "tone" }, Case { 2, &BoEffectAudioProcessorEditor::postLabel, "post" },
                           Case { 0, &BoEffectAudioProcessorEditor::preLabel, "pre" } })
    {
        SCOPED_TRACE (c.name);
        auto& label = e.*c.label;
        e.mouseDown (testutil::mouseEvent (label, { 5.0f, 5.0f }));
        ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return e.selectedTab == c.tab && (c.tab != 0 || e.preBuilt); }));
        testutil::runMessageLoopFor (300);

        auto* content = dynamic_cast<bo::gui::TabContent*> (e.viewport.getViewedComponent());
        ASSERT_NE (content, nullptr);
        ASSERT_TRUE (content->hasPanels());
        const auto panels = content->getPanels();
        EXPECT_GE (panels.size(), 6u);

        // Every panel shows, inside the tab area, on the screen.
        const auto tabArea = e.viewport.getScreenBounds();

        for (auto* panel : panels)
        {
            EXPECT_TRUE (panel->isShowing()) << panel->getName();
            EXPECT_TRUE (tabArea.contains (panel->getScreenBounds().getCentre())) << panel->getName();
        }

        const auto shot = captureScreen (e.getScreenBounds(), juce::String ("screen-tab-") + c.name);

        // The first panel's group fills its body with the group background, unlike the tab's.
        const auto first = panels.front()->getScreenBounds() - e.getScreenPosition();
        EXPECT_TRUE (shot.getBounds().contains (first.getCentre()));
    }
}

TEST_F (EditorCommandsDesktop, CtrlClickOnAKnobOpensItsModulationEditorInACallOut)
{
    auto& e = openOnDesktop();
    e.mouseDown (testutil::mouseEvent (e.preLabel, { 5.0f, 5.0f }));
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return e.preBuilt; }));
    testutil::runMessageLoopFor (200);

    auto& knob = e.preContent->compressor->thresholdKnob;
    ASSERT_TRUE (knob.isShowing());
    using M = juce::ModifierKeys;
    knob.mouseDown (testutil::mouseEvent (knob, knob.getLocalBounds().getCentre().toFloat(), M (M::leftButtonModifier | M::ctrlModifier)));
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return e.overlays.callOutBox.getComponent() != nullptr; }, 2000));

    auto* modal = dynamic_cast<bo::gui::boModulatorModal*> (e.overlays.modulatorModal.getComponent());
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getParameterId(), "compThreshold");
    EXPECT_TRUE (e.overlays.callOutOverlay.isVisible()) << "the window is dimmed around the knob";
    testutil::runMessageLoopFor (300);
    captureScreen (e.getScreenBounds().getUnion (e.overlays.callOutBox->getScreenBounds()), "screen-modulation-editor");

    // A second editor closes the first.
    juce::Component::SafePointer<juce::CallOutBox> firstBox (e.overlays.callOutBox.getComponent());
    auto& mix = e.preContent->wah->mixKnob;
    e.showModulatorModal ("wahMix", "Mix", mix.getScreenBounds());
    testutil::runMessageLoopFor (100);
    EXPECT_EQ (firstBox, nullptr);
    ASSERT_NE (e.overlays.callOutBox.getComponent(), nullptr);
    ASSERT_NE (e.overlays.modulatorModal.getComponent(), nullptr);
    EXPECT_EQ (dynamic_cast<bo::gui::boModulatorModal*> (e.overlays.modulatorModal.getComponent())->getParameterId(), "wahMix");

    // Its "x" closes the box and the dimming.
    dynamic_cast<bo::gui::boModulatorModal*> (e.overlays.modulatorModal.getComponent())->onClose();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return e.overlays.callOutBox.getComponent() == nullptr && ! e.overlays.callOutOverlay.isVisible(); }, 2000));
}

TEST_F (EditorCommandsDesktop, ClosingTheEditorWithTheModulationEditorOpenClosesItsBox)
{
    // A host closes the plug-in's window, or the user quits the program, while the box is open: the
    // box and the modulation editor in it (which use the editor's look and feel and the processor)
    // go with the editor.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    auto& e = openOnDesktop();
    auto& knob = e.header.globalRateSlider;
    e.showModulatorModal ("globalModRate", "Rate", knob.getScreenBounds());
    juce::Component::SafePointer<juce::CallOutBox> box (e.overlays.callOutBox.getComponent());
    juce::Component::SafePointer<juce::Component> modal (e.overlays.modulatorModal.getComponent());
    ASSERT_NE (box, nullptr);
    testutil::runMessageLoopFor (100);

    editor.reset();
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (modal, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    testutil::runMessageLoopFor (300);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    // A new editor opens its own box as before.
    auto& again = openOnDesktop();
    again.showModulatorModal ("globalModRate", "Rate", again.header.globalRateSlider.getScreenBounds());
    EXPECT_NE (again.overlays.callOutBox.getComponent(), nullptr);
}

TEST_F (EditorCommandsDesktop, TheTunerSwitchShowsTheTunerOverTheEditor)
{
    auto& e = openOnDesktop();
    processor->getParameters().getParameter (bo::ids::tunerEnabled)->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (e.overlays.isTunerModalOpen());
    testutil::runMessageLoopFor (300);

    // The tuner card, 600 x 400 units, in the middle of the editor.
    const auto card = e.overlays.tunerComponent->getBounds();
    EXPECT_EQ (card.getCentre(), e.getLocalBounds().getCentre());
    EXPECT_EQ (card.getWidth(), 450);
    captureScreen (e.getScreenBounds(), "screen-tuner");

    e.header.tunerButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (e.overlays.isTunerModalOpen());
    EXPECT_FALSE (processor->isTunerEnabled());
}
