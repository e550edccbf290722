#include "core/BoEffectAudioProcessor.h"
#include "core/ModulationManager.h"
#include "gui/bindings/RandomizationRegistry.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/TwoValueRotarySliderAttachment.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"

#include <gtest/gtest.h>


namespace
{

/** Lets asynchronous notifications (slider attachments, posted updates) arrive. */
void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** A slider that counts the value changes it is told about (synchronously, inside setValue). */
struct CountingSlider : boRandomizableSlider
{
    int changes = 0;
    void valueChanged() override { ++changes; }
};

/** A two-value slider that counts its change notifications, around the attachment's write-back. */
struct CountedRange
{
    explicit CountedRange (bo::gui::TwoValueRotarySlider& s) : slider (s)
    {
        const auto writeBack = slider.onValueChange;
        slider.onValueChange = [this, writeBack]
        {
            ++notifications;
            lowAtEachNotification.push_back (slider.lowValue);

            if (writeBack)
                writeBack();
        };
    }

    bo::gui::TwoValueRotarySlider& slider;
    int notifications = 0;
    std::vector<double> lowAtEachNotification;
};

/** The controls of one flanger panel, bound to the real processor's parameters the way a panel
    binds them: ids, defaults from the parameters, tags {"global", "flanger"}, the lock map and
    registration. */
struct FlangerControls
{
    explicit FlangerControls (BoEffectAudioProcessor& p) : processor (p)
    {
        auto& tree = p.getParameters();
        auto& registry = p.getRandomizationRegistry();

        setUp (mix, "flangerMix");
        setUp (feedback, "flangerFeedback");
        mixAttachment = std::make_unique<juce::SliderParameterAttachment> (*tree.getParameter ("flangerMix"), mix);
        feedbackAttachment = std::make_unique<juce::SliderParameterAttachment> (*tree.getParameter ("flangerFeedback"), feedback);
        mix.defaultValue = defaultOf ("flangerMix");
        feedback.defaultValue = defaultOf ("flangerFeedback");

        setUp (waveform, "flangerWaveform");
        waveform.addItemList (dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("flangerWaveform"))->choices, 1);
        waveformAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*tree.getParameter ("flangerWaveform"), waveform);
        waveform.defaultValue = (int) defaultOf ("flangerWaveform") + 1;

        setUp (enable, "flangerEnabled");
        enableAttachment = std::make_unique<juce::ButtonParameterAttachment> (*tree.getParameter ("flangerEnabled"), enable);
        enable.defaultValue = defaultOf ("flangerEnabled") >= 0.5f;

        delayRange.groupId = "flangerMinDelay";
        delayRange.lockMap = &p.getRandomizableMap();
        delayRange.tags = { "global", "flanger" };
        delayRange.setVisible (true);
        delayRangeAttachment = std::make_unique<bo::gui::TwoValueRotarySliderAttachment> (tree, "flangerMinDelay", "flangerMaxDelay", delayRange);
        delayRange.defaultLow = defaultOf ("flangerMinDelay");
        delayRange.defaultHigh = defaultOf ("flangerMaxDelay");

        registry.registerTwoValueRotarySlider (&delayRange);
        registry.registerSlider (&mix);
        registry.registerSlider (&feedback);
        registry.registerComboBox (&waveform);
        registry.registerButton (&enable);
    }

    template <typename Control>
    void setUp (Control& control, const juce::String& id)
    {
        control.parameterId = id;
        control.lockMap = &processor.getRandomizableMap();
        control.tags = { "global", "flanger" };
        control.setVisible (true);
        control.updateRandomizableProperty();
    }

    float defaultOf (const juce::String& id) const
    {
        auto* parameter = processor.getParameters().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    float parameterValue (const juce::String& id) const
    {
        auto* parameter = processor.getParameters().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** Every value the registry may change, read from the controls. */
    std::vector<double> snapshot() const
    {
        return { mix.getValue(), feedback.getValue(), (double) waveform.getSelectedId(), enable.getToggleState() ? 1.0 : 0.0,
                 delayRange.lowValue, delayRange.highValue };
    }

    BoEffectAudioProcessor& processor;
    CountingSlider mix, feedback;
    boRandomizableComboBox waveform;
    boRandomizableButton enable;
    bo::gui::TwoValueRotarySlider delayRange;
    std::unique_ptr<juce::SliderParameterAttachment> mixAttachment, feedbackAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> waveformAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> enableAttachment;
    std::unique_ptr<bo::gui::TwoValueRotarySliderAttachment> delayRangeAttachment;
};

class RandomizationRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 256); // the registry gets the modulation manager
        processor.getRandomizableMap().clear();
    }

    BoEffectAudioProcessor processor;
    bo::RandomizationRegistry& registry = processor.getRandomizationRegistry();
};

} // namespace

// Amount 0 changes nothing (but custom entries still hear it); amount 1 moves every kind of
// control, and the attachments carry the new values into the parameters.
TEST_F (RandomizationRegistryTest, AmountsZeroAndOne)
{
    FlangerControls panel (processor);
    std::vector<float> customAmounts;
    registry.registerCustomEntry ({ "flanger" }, [] { return true; }, [&] (float x) { customAmounts.push_back (x); }, {});

    const auto before = panel.snapshot();
    registry.randomise ({ "flanger" }, 0.0f);
    EXPECT_EQ (panel.snapshot(), before);
    EXPECT_EQ (customAmounts, std::vector<float> { 0.0f });

    // At 1, each button and box changes with probability 1 and draws a fresh state (which can be the
    // state it had), so runs go on until every control has moved at least once; a control that never
    // moves fails after 64 runs (a fair button stays put that long with probability 2^-64).
    std::vector<bool> moved (before.size(), false);

    for (int run = 0; run < 64 && moved != std::vector<bool> (before.size(), true); ++run)
    {
        const auto start = panel.snapshot();
        registry.randomise ({ "flanger" }, 1.0f);
        const auto after = panel.snapshot();

        for (size_t i = 0; i < after.size(); ++i)
            moved[i] = moved[i] || after[i] != start[i];
    }

    EXPECT_EQ (moved, std::vector<bool> (before.size(), true));

    runMessageLoop();
    EXPECT_NEAR (panel.parameterValue ("flangerMix"), panel.mix.getValue(), 1.0e-6);
    EXPECT_NEAR (panel.parameterValue ("flangerFeedback"), panel.feedback.getValue(), 1.0e-6);
    EXPECT_NEAR (panel.parameterValue ("flangerMinDelay"), panel.delayRange.lowValue, 1.0e-4);
    EXPECT_NEAR (panel.parameterValue ("flangerMaxDelay"), panel.delayRange.highValue, 1.0e-4);
    EXPECT_EQ ((int) panel.parameterValue ("flangerWaveform") + 1, panel.waveform.getSelectedId());
}

// At amount 1 a slider's new value is uniform over its proportional (skewed) travel, whatever its
// current value: a filter frequency lands in the lower half of the knob's travel about half the
// time, not in the lower half of its 20..20000 Hz range.
TEST_F (RandomizationRegistryTest, FullAmountIsUniformOverTheSkewedTravel)
{
    boRandomizableSlider cutoff;
    cutoff.parameterId = "flt1HPFFreq";
    cutoff.tags = { "tone" };
    cutoff.setVisible (true);
    juce::SliderParameterAttachment attachment (*processor.getParameters().getParameter ("flt1HPFFreq"), cutoff);
    registry.registerSlider (&cutoff);

    constexpr int runs = 2000;
    int lowerHalf = 0;
    double sum = 0.0;

    for (int i = 0; i < runs; ++i)
    {
        registry.randomise ({ "tone" }, 1.0f);
        const auto p = cutoff.valueToProportionOfLength (cutoff.getValue());
        lowerHalf += p < 0.5 ? 1 : 0;
        sum += p;
    }

    EXPECT_NEAR ((double) lowerHalf / runs, 0.5, 0.05);
    EXPECT_NEAR (sum / runs, 0.5, 0.03);
}

// Locked and hidden controls are left alone by randomise; reset restores them all the same.
TEST_F (RandomizationRegistryTest, LocksAndVisibility)
{
    FlangerControls panel (processor);
    auto& locks = processor.getRandomizableMap();

    for (auto* id : { "flangerMix", "flangerEnabled", "flangerWaveform", "flangerMinDelay" })
        locks.toggle (id);

    panel.feedback.setVisible (false);
    panel.mix.setValue (0.9, juce::dontSendNotification);
    panel.feedback.setValue (0.3, juce::dontSendNotification);

    const auto before = panel.snapshot();
    for (int i = 0; i < 5; ++i)
        registry.randomise ({ "global" }, 1.0f);
    EXPECT_EQ (panel.snapshot(), before) << "locked (mix, enable, waveform, range) and hidden (feedback) controls changed";

    registry.resetToDefaults ({ "flanger" });
    const auto after = panel.snapshot();
    const std::vector<double> defaults { panel.defaultOf ("flangerMix"), panel.defaultOf ("flangerFeedback"),
                                         panel.defaultOf ("flangerWaveform") + 1.0, panel.defaultOf ("flangerEnabled"),
                                         panel.defaultOf ("flangerMinDelay"), panel.defaultOf ("flangerMaxDelay") };

    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR (after[i], defaults[i], 1.0e-4) << "control " << i << " was not reset";
}

// A control (or entry) whose tags match two of the requested tags acts once; tags match exactly.
TEST_F (RandomizationRegistryTest, TagsMatchOnceAndExactly)
{
    FlangerControls panel (processor);
    int customCalls = 0;
    registry.registerCustomEntry ({ "global", "flanger" }, [] { return true; }, [&] (float) { ++customCalls; }, {});

    // A fresh draw can land on the knob's current step, which changes nothing: draw again until the
    // knob moves, then it must have moved exactly once.
    int runs = 0;

    do
    {
        panel.mix.changes = 0;
        registry.randomise ({ "global", "flanger" }, 1.0f);
        ++runs;
    } while (panel.mix.changes == 0 && runs < 32);

    EXPECT_EQ (panel.mix.changes, 1);
    EXPECT_EQ (customCalls, runs);

    panel.mix.changes = 0;
    registry.randomise ({ "Flanger", "flanger2", "" }, 1.0f);
    registry.randomise ({}, 1.0f);
    EXPECT_EQ (panel.mix.changes, 0) << "tags are compared exactly, and no tags match nothing";
    EXPECT_EQ (customCalls, runs);
}

// The two-value range is randomised in one step (the thumbs never cross on the way, and both
// parameters are written once); combo boxes are randomised by index, so a box whose item ids are
// not 1..n still always lands on one of its items.
TEST_F (RandomizationRegistryTest, RangeInOneStepAndChoicesByIndex)
{
    FlangerControls panel (processor);
    CountedRange counted (panel.delayRange);

    boRandomizableComboBox sparse;
    sparse.addItem ("ten", 10);
    sparse.addItem ("twenty", 20);
    sparse.addItem ("thirty", 30);
    sparse.setSelectedId (20);
    sparse.tags = { "flanger" };
    sparse.setVisible (true);
    registry.registerComboBox (&sparse);

    for (int i = 0; i < 50; ++i)
    {
        counted.notifications = 0;
        registry.randomise ({ "flanger" }, 1.0f);
        EXPECT_LE (counted.notifications, 1);
        EXPECT_LE (panel.delayRange.lowValue, panel.delayRange.highValue);
        EXPECT_TRUE (sparse.getSelectedId() == 10 || sparse.getSelectedId() == 20 || sparse.getSelectedId() == 30)
            << "selected id " << sparse.getSelectedId();
    }

    runMessageLoop();
    EXPECT_NEAR (panel.parameterValue ("flangerMinDelay"), panel.delayRange.lowValue, 1.0e-4);
    EXPECT_NEAR (panel.parameterValue ("flangerMaxDelay"), panel.delayRange.highValue, 1.0e-4);

    counted.notifications = 0;
    registry.resetToDefaults ({ "flanger" });
    EXPECT_EQ (counted.notifications, 1) << "reset sets both ends in one step";
}

// Ids of sliders first, then of two-value sliders (low, high), without empty ids or duplicates;
// locked controls only when asked for.
TEST_F (RandomizationRegistryTest, CollectParameterIdsInOrder)
{
    FlangerControls panel (processor);
    boRandomizableSlider duplicate, unbound;
    duplicate.parameterId = "flangerMix";
    duplicate.tags = unbound.tags = { "flanger" };
    duplicate.lockMap = &processor.getRandomizableMap();
    registry.registerSlider (&duplicate);
    registry.registerSlider (&unbound);

    EXPECT_EQ (registry.collectParameterIds ({ "flanger" }, false),
               juce::StringArray ({ "flangerMix", "flangerFeedback", "flangerMinDelay", "flangerMaxDelay" }));

    processor.getRandomizableMap().toggle ("flangerMix");
    processor.getRandomizableMap().toggle ("flangerMinDelay");
    EXPECT_EQ (registry.collectParameterIds ({ "flanger" }, true), juce::StringArray ({ "flangerFeedback" }));

    EXPECT_EQ (registry.collectParameterIds ({ "flanger" }, false).size(), 4);
}

// Registration is once per control, dead references go at the next randomise or reset, and custom
// entries keep their ids (a running counter, never reused).
TEST_F (RandomizationRegistryTest, RegistrationPurgeAndCustomEntries)
{
    const auto baseline = registry.getNumRegistered();

    auto kept = std::make_unique<boRandomizableButton>();
    registry.registerButton (kept.get());
    registry.registerButton (kept.get());
    registry.registerButton (nullptr);
    EXPECT_EQ (registry.getNumRegistered(), baseline + 1);

    {
        boRandomizableSlider gone;
        registry.registerSlider (&gone);
        EXPECT_EQ (registry.getNumRegistered(), baseline + 2);
    }

    EXPECT_EQ (registry.getNumRegistered(), baseline + 2) << "a dead reference stays until the next purge";
    registry.resetToDefaults ({ "nothing" });
    EXPECT_EQ (registry.getNumRegistered(), baseline + 1);

    int resets = 0, randomises = 0;
    const auto a = registry.registerCustomEntry ({ "cab" }, {}, [&] (float) { ++randomises; }, [&] { ++resets; });
    const auto b = registry.registerCustomEntry ({ "cab" }, [] { return false; }, [&] (float) { ++randomises; }, [&] { ++resets; });
    EXPECT_EQ (b, a + 1);

    registry.randomise ({ "cab" }, 1.0f);
    EXPECT_EQ (randomises, 0) << "without isRandomizable, or when it says no, an entry is not randomised";
    registry.resetToDefaults ({ "cab" });
    EXPECT_EQ (resets, 2) << "reset asks no question";

    registry.unregisterCustomEntry (a);
    registry.unregisterCustomEntry (12345);
    EXPECT_EQ (registry.getNumCustomEntries(), 1u);
    EXPECT_EQ (registry.registerCustomEntry ({}, {}, {}, {}), b + 1) << "ids are never reused";
}

// Modulation randomisation: at amount 0 the two first draws are made, nothing is switched on and
// the settings are stored back unchanged; at amount 1 a switched-on LFO and envelope get values
// inside their ranges.
TEST_F (RandomizationRegistryTest, ModulationRandomisation)
{
    auto& manager = processor.getModulationManager();
    const juce::String id = "flangerMix";

    juce::Random quiet (42);
    bo::RandomizationRegistry::randomiseModulation (manager, id, 0.0f, quiet);
    EXPECT_TRUE (manager.getModulation (id) == boModulationManager::ModulationSettings());
    juce::Random reference (42);
    reference.nextFloat();
    reference.nextFloat();
    EXPECT_EQ (quiet.nextInt(), reference.nextInt()) << "exactly two draws at amount 0";

    int lfoOn = 0, envOn = 0;
    juce::Random random (1234);

    for (int run = 0; run < 200; ++run)
    {
        manager.removeModulation (id);
        bo::RandomizationRegistry::randomiseModulation (manager, id, 1.0f, random);
        const auto s = manager.getModulation (id);
        lfoOn += s.lfoEnabled ? 1 : 0;
        envOn += s.envEnabled ? 1 : 0;

        if (s.lfoEnabled)
        {
            EXPECT_TRUE (s.waveform >= 0 && s.waveform < 9);
            EXPECT_TRUE (s.rate >= 0.0f && s.rate <= 1.0f);
        }

        if (s.envEnabled)
        {
            EXPECT_TRUE (s.envAttackMs >= 1.0f && s.envAttackMs <= 100.0f) << s.envAttackMs;
            EXPECT_TRUE (s.envReleaseMs >= 10.0f && s.envReleaseMs <= 1000.0f) << s.envReleaseMs;
            EXPECT_TRUE (s.envAmount >= 0.0f && s.envAmount <= 9.0f) << s.envAmount;
        }
    }

    EXPECT_NEAR (lfoOn / 200.0, 0.8, 0.08) << "an LFO comes on with probability 0.8 at amount 1";
    EXPECT_NEAR (envOn / 200.0, 0.4, 0.08) << "an envelope comes on with probability 0.4 at amount 1";
}
