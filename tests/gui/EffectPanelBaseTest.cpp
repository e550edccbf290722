#include "ControlTestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/controls/HpLpControl.h"
#include "gui/bindings/RandomizableEffectComponent.h"
#include "gui/controls/RandomizableToggleButton.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"
#include "gui/bindings/boRandomizationControlStrip.h"

using namespace testutil;

namespace
{

/** A panel built on the base the way the effect panels are (the shape of the filter panel): a
    framed group with an enable toggle and strip, the high-pass / low-pass control (whose knobs sit
    inside the control, a plain container) and two meters, bound to the real "flt1" parameters. */
class DemoPanel : public bo::gui::RandomizableEffectComponent
{
public:
    explicit DemoPanel (boCustomLookAndFeel& lnf) : control (lnf), lookAndFeel (lnf)
    {
        group.setText ("filter");
        group.setTextLabelPosition (juce::Justification::centred);
        addAndMakeVisible (group);
        enableToggle.setTooltip ("Enable/disable HP/LP filter");
        addAndMakeVisible (enableToggle);
        strip.setCustomLookAndFeel (&lnf);
        strip.setTags ({ "filter" });
        addAndMakeVisible (strip);
        addAndMakeVisible (control);
        addAndMakeVisible (inputMeter);
        addAndMakeVisible (outputMeter);
    }

    void attach (juce::AudioProcessorValueTreeState& tree)
    {
        parameters = &tree;
        enableAttachment = std::make_unique<juce::ButtonParameterAttachment> (*tree.getParameter ("flt1Enabled"), enableToggle);
        control.attach (tree, "flt1");
    }

    void randomise() override
    {
        if (registry != nullptr)
            registry->randomise (getRandomizationTags(), 1.0f);
    }

    void resetToDefaults() override
    {
        bo::gui::resetToDefault (enableToggle, "flt1Enabled", parameters);
        control.resetToDefaults();
    }

    juce::StringArray getRandomizationTags() const override { return { "global", "filter" }; }

    void configureControls() override
    {
        registerSlider (&control.qSlider, "flt1FilterQ");
        registerButton (&enableToggle, "flt1Enabled");
        control.qSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    }

    void setRandomization (bo::RandomizableMap* newLockMap, bo::RandomizationRegistry* newRegistry) override
    {
        RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

        if (lockMap == nullptr || registry == nullptr)
            return;

        strip.setRegistry (registry);
        prepareControl (control.qSlider, "flt1FilterQ", getRandomizationTags(), parameters);
        prepareControl (control.rangeSlider, "flt1HPFFreq", "flt1HPFFreq", "flt1LPFFreq", getRandomizationTags(), parameters);
        prepareControl (enableToggle, "flt1Enabled", { "global" }, parameters);
        strip.setTags ({ "filter" });

        registerControl (control.qSlider);
        registerControl (control.rangeSlider);
        registerControl (enableToggle);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        if (! enableToggle.getToggleState())
            lookAndFeel.fillDisabledOverlay (g, getLocalBounds());
    }

    void resized() override
    {
        const auto s = lookAndFeel.uiScale;
        const auto n = [s] (float v) { return (int) (v * s); };
        group.setBounds (getLocalBounds());
        enableToggle.setBounds (n (5) + n (4), n (4), n (22), n (22));
        strip.setBounds (n (22) + n (5) + n (4) + n (4), n (4), strip.getPreferredWidth(), n (22));
        control.setBounds (bo::HpLpControl::getPreferredBounds (lookAndFeel).withPosition (2 * n (5), n (40)));
        inputMeter.setBounds (n (5), n (40), n (3), n (60));
        outputMeter.setBounds (getWidth() - n (5) - n (3), n (40), n (3), n (60));
    }

    juce::GroupComponent group;
    boRandomizableButton enableToggle;
    bo::boRandomizationControlStrip strip;
    bo::HpLpControl control;
    bo::boLevelMeter inputMeter, outputMeter;

private:
    boCustomLookAndFeel& lookAndFeel;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::unique_ptr<juce::ButtonParameterAttachment> enableAttachment;
};

class EffectPanelBase : public GuiTest
{
protected:
    EffectPanelBase() { processor.prepareToPlay (48000.0, 256); }

    BoEffectAudioProcessor processor;
};

} // namespace

// The parameter-menu function reaches every randomisable control below the panel, through plain
// containers and nested panels (whose own stored function stays as it was); an empty function is
// stored and handed to no control.
TEST_F (EffectPanelBase, ParameterMenuFunctionReachesEveryControl)
{
    DemoPanel panel (*lnf);
    DemoPanel nested (*lnf);
    panel.addAndMakeVisible (nested);

    juce::Component container;
    boRandomizableComboBox box;
    bo::gui::RandomizableToggleButton toggle;
    nested.addAndMakeVisible (container);
    container.addAndMakeVisible (box);
    nested.addAndMakeVisible (toggle);

    panel.setParameterMenuCallback ({});
    EXPECT_FALSE (panel.control.qSlider.onParameterMenu) << "an empty function changes no control";

    juce::StringArray asked;
    panel.setParameterMenuCallback ([&] (const juce::String& id, juce::Point<int>) { asked.add (id); });
    EXPECT_TRUE (panel.parameterMenuCallback);
    EXPECT_FALSE (nested.parameterMenuCallback) << "a nested panel's own function is left alone";

    for (auto* function : { &panel.enableToggle.onParameterMenu, &panel.control.rangeSlider.onParameterMenu, &panel.control.qSlider.onParameterMenu,
                            &nested.control.qSlider.onParameterMenu, &box.onParameterMenu, &toggle.onParameterMenu })
        EXPECT_TRUE (*function);

    auto& knob = panel.control.qSlider;
    knob.parameterId = "flt1FilterQ";
    knob.mouseDown (mouseEvent (knob, { 5.0f, 5.0f }, mods::altLeft));
    EXPECT_EQ (asked, juce::StringArray ({ "flt1FilterQ" }));
}

// setRandomization through the base's helpers: lock map, ids, defaults from the real parameters,
// tags and registration; the panel's randomise skips locked controls, its reset restores them, and
// the range reaches both defaults whatever its order before.
TEST_F (EffectPanelBase, RandomisationSetUpAndReset)
{
    DemoPanel panel (*lnf);
    panel.setSize (300, 135);
    auto& tree = processor.getParameters();
    auto& registry = processor.getRandomizationRegistry();
    auto& locks = processor.getRandomizableMap();
    locks.clear();

    panel.attach (tree);
    panel.setRandomization (&locks, &registry);

    auto& q = panel.control.qSlider;
    EXPECT_EQ (q.parameterId, "flt1FilterQ");
    const auto qDefault = *bo::gui::parameterDefault (&tree, "flt1FilterQ");
    EXPECT_EQ (q.defaultValue, qDefault);
    EXPECT_EQ (q.tags, juce::StringArray ({ "global", "filter" }));
    EXPECT_TRUE ((bool) q.getProperties()["randomizable"]);
    EXPECT_EQ (panel.control.rangeSlider.groupId, "flt1HPFFreq");
    EXPECT_EQ (panel.control.rangeSlider.defaultLow, 20.0);
    EXPECT_EQ (panel.control.rangeSlider.defaultHigh, 20000.0);
    EXPECT_FALSE (panel.enableToggle.defaultValue);
    EXPECT_EQ (panel.strip.registry, &registry);
    EXPECT_EQ (panel.strip.modulationManager, &processor.getModulationManager());
    EXPECT_EQ (registry.collectParameterIds ({ "filter" }, false), juce::StringArray ({ "flt1FilterQ", "flt1HPFFreq", "flt1LPFFreq" }));

    // The range is locked: the panel's randomise leaves it and moves the knob.
    locks.toggle ("flt1HPFFreq");
    panel.control.rangeSlider.updateRandomizableProperty();
    panel.control.rangeSlider.setMinAndMaxValues (300.0, 600.0, juce::sendNotification);
    // A draw can land on the knob's old step; a few more draws cannot all do so.
    const auto qBefore = q.getValue();
    panel.randomise();
    for (int draw = 0; draw < 8 && q.getValue() == qBefore; ++draw)
        panel.randomise();
    EXPECT_EQ (panel.control.rangeSlider.lowValue, 300.0);
    EXPECT_EQ (panel.control.rangeSlider.highValue, 600.0);
    EXPECT_NE (q.getValue(), qBefore);

    // Reset restores the locked range too.
    panel.resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_EQ (panel.control.rangeSlider.lowValue, 20.0);
    EXPECT_EQ (panel.control.rangeSlider.highValue, 20000.0);
    EXPECT_NEAR (q.getValue(), qDefault, 1.0e-6);

    auto* hp = tree.getParameter ("flt1HPFFreq");
    auto* lp = tree.getParameter ("flt1LPFFreq");
    EXPECT_NEAR (hp->convertFrom0to1 (hp->getValue()), 20.0f, 0.5f);
    EXPECT_NEAR (lp->convertFrom0to1 (lp->getValue()), 20000.0f, 0.5f);
}

// A range reset lands on both defaults from anywhere; setting one end at a time would let a range
// lying below the low default exchange its ends on the way and stop short (0..0.5 ends at 0.5..5).
TEST_F (EffectPanelBase, RangeResetReachesBothDefaultsFromAnyOrder)
{
    auto& tree = processor.getParameters();
    bo::gui::TwoValueRotarySlider slider;
    bo::gui::TwoValueRotarySliderAttachment attachment (tree, "flangerMinDelay", "flangerMaxDelay", slider);

    struct Row { double low, high; };
    for (const auto& row : { Row { 30.0, 40.0 }, Row { 0.0, 0.5 }, Row { 2.0, 3.0 } })
    {
        slider.setMinAndMaxValues (row.low, row.high, juce::sendNotification);
        bo::gui::resetToDefault (slider, "flangerMinDelay", "flangerMaxDelay", &tree);
        EXPECT_NEAR (slider.lowValue, 1.0, 1.0e-5) << row.low;
        EXPECT_NEAR (slider.highValue, 5.0, 1.0e-5) << row.low;
    }

    bo::gui::resetToDefault (slider, "flangerMinDelay", "noSuchParameter", &tree);
    EXPECT_NEAR (slider.lowValue, 1.0, 1.0e-5) << "a missing parameter is skipped";
}

// The panel at scale 1 and 0.5, as a picture to look at.
TEST_F (EffectPanelBase, DemoPanelSnapshots)
{
    for (auto scale : { 1.0f, 0.5f })
    {
        lnf->uiScale = scale;
        lnf->invalidateFonts();

        DemoPanel panel (*lnf);
        panel.setLookAndFeel (lnf.get());
        panel.attach (processor.getParameters());
        panel.configureControls();
        panel.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
        panel.inputMeter.setLevel (-12.0f);
        panel.outputMeter.setLevel (-3.0f);
        panel.setSize ((int) (190 * scale), (int) (145 * scale));
        panel.enableToggle.setToggleState (scale == 1.0f, juce::sendNotificationSync);

        EXPECT_EQ (panel.control.getBounds().getWidth(), (int) (60 * scale) + (int) (100 * scale));
        EXPECT_EQ (panel.control.rangeSlider.getBounds(), juce::Rectangle<int> (0, 0, (int) (100 * scale), (int) (90 * scale)));
        EXPECT_EQ (panel.control.qSlider.getBounds(), juce::Rectangle<int> ((int) (100 * scale), 0, (int) (60 * scale), (int) (60 * scale)));

        snapshot (panel, "EffectPanelBase-demo-scale-" + juce::String (scale) + (scale == 1.0f ? "-enabled" : "-disabled"));
        panel.setLookAndFeel (nullptr);
    }

    lnf->uiScale = 1.0f;
    lnf->invalidateFonts();
}
