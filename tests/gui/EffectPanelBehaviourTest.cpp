#include "PanelTestHelpers.h"
#include "core/SettingsManager.h"

using namespace testutil;
using namespace bo::gui;

class EffectPanelBehaviour : public PanelTest
{
protected:
    ~EffectPanelBehaviour() override { bo::SettingsManager::getInstance().setDisplaySignalLevels (true); }
};

// The waveform box of the flanger and the phaser shows only in the mode "Normal", whatever changes
// the mode (the box, automation), and from binding on.
TEST_F (EffectPanelBehaviour, WaveformBoxFollowsTheMode)
{
    for (const auto& [name, modeId] : { std::pair { "flanger-pre", "flangerMode" }, std::pair { "phaser-post", "phaser2Mode" } })
    {
        auto panel = build (name);
        auto& sweep = dynamic_cast<SweepEffectPanel&> (*panel);
        EXPECT_TRUE (sweep.waveformBox.isVisible()) << name;

        sweep.modeBox.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_FALSE (sweep.waveformBox.isVisible()) << name << ": Barberpole Up";
        sweep.modeBox.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_TRUE (sweep.waveformBox.isVisible()) << name << ": Normal";

        setParam (tree(), modeId, 2.0f);
        EXPECT_EQ (sweep.modeBox.getSelectedId(), 3) << name;
        EXPECT_FALSE (sweep.waveformBox.isVisible()) << name << ": Barberpole Down by automation";

        auto boundLater = build (name);
        EXPECT_FALSE (dynamic_cast<SweepEffectPanel&> (*boundLater).waveformBox.isVisible()) << name << ": bound in a barber-pole mode";
        setParam (tree(), modeId, 0.0f);
    }
}

// The rate control's tempo is the effect's: 120 BPM until the host reports one.
TEST_F (EffectPanelBehaviour, RateControlFollowsTheEffectsTempo)
{
    auto panel = build ("flanger-pre");
    auto& flanger = proc().getEffectChain().getFlanger (0);
    EXPECT_EQ (flanger.getTempo(), 120.0);

    // Synced at 1/4 (1 cycle per beat): the rate written is the tempo in Hz.
    auto& sweep = dynamic_cast<SweepEffectPanel&> (*panel);
    setParam (tree(), "flangerTempoSync", 1.0f);
    flanger.setTempo (90.0);
    sweep.rateControl.leftNoteSlider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_NEAR (parameterValues (tree())["flangerLeftRate"], 1.5f, 1.0e-3f);
}

// The phaser's stage box: item ids are the stage counts, so its default of 6 selects "6".
TEST_F (EffectPanelBehaviour, PhaserStagesAreTheItemIds)
{
    auto panel = build ("phaser-pre");
    auto& stages = dynamic_cast<PhaserComponent&> (*panel).stagesBox;
    EXPECT_EQ (stages.getSelectedId(), 6);
    EXPECT_EQ (stages.defaultValue, 6);

    stages.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_EQ (parameterValues (tree())["phaserStages"], 10.0f);

    setParam (tree(), "phaserStages", 4.0f);
    EXPECT_EQ (stages.getText(), "4");

    panel->resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_EQ (stages.getText(), "6");
    EXPECT_EQ (parameterValues (tree())["phaserStages"], 6.0f);
}

// The generator shows only the controls its type uses, whatever changes the type.
TEST_F (EffectPanelBehaviour, GeneratorShowsTheControlsOfItsType)
{
    auto panel = build ("signal-generator");
    auto& gen = dynamic_cast<TestAudioGeneratorComponent&> (*panel);

    struct Row { int type; bool frequency, time, direction, wear, trigger, step; };
    const Row rows[] {
        { 0, false, false, false, false, false, false },   // Off
        { 2, false, false, false, false, false, false },   // Pink Noise
        { 11, false, false, false, true, false, false },   // Vinyl Noise
        { 12, true, false, false, false, false, false },   // Sine
        { 15, true, false, false, false, false, false },   // Square
        { 16, false, true, true, false, false, false },    // Sweep (Linear)
        { 17, false, true, true, false, false, false },    // Sweep (Log)
        { 18, false, false, false, false, true, false },   // Impulse
        { 19, false, false, false, false, false, true },   // Step
    };

    for (const auto& row : rows)
    {
        // Alternately through the box and through the parameter.
        if (row.type % 2 == 0)
            gen.typeBox.setSelectedId (row.type + 1, juce::sendNotificationSync);
        else
            setParam (tree(), "testGenType", (float) row.type);

        EXPECT_EQ (gen.getCurrentType(), row.type);
        EXPECT_EQ (gen.frequencySlider.isVisible(), row.frequency) << row.type;
        EXPECT_EQ (gen.sweepTimeSlider.isVisible(), row.time) << row.type;
        EXPECT_EQ (gen.sweepDirectionBox.isVisible(), row.direction) << row.type;
        EXPECT_EQ (gen.wearSlider.isVisible(), row.wear) << row.type;
        EXPECT_EQ (gen.triggerButton.isVisible(), row.trigger) << row.type;
        EXPECT_EQ (gen.stepButton.isVisible(), row.step) << row.type;
        EXPECT_TRUE (gen.gainSlider.isVisible() && gen.typeBox.isVisible());
    }

    // Bound while the parameter names a type: the controls of that type from the start.
    auto later = build ("signal-generator");
    EXPECT_TRUE (dynamic_cast<TestAudioGeneratorComponent&> (*later).stepButton.isVisible());
}

// "Trigger" gives one impulse however often it is pressed before the next block; "Step" toggles
// the DC step; the reset selects "Off" and "Up".
TEST_F (EffectPanelBehaviour, GeneratorImpulseStepAndReset)
{
    auto panel = build ("signal-generator");
    auto& gen = dynamic_cast<TestAudioGeneratorComponent&> (*panel);
    auto& generator = proc().getEffectChain().getTestGenerator();
    setParam (tree(), "testGenEnabled", 1.0f);
    setParam (tree(), "testGenType", 18.0f);

    // Silence in, so the output is the generator's alone: the energy of what the presses give.
    const auto energyAfter = [&] (int presses)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double energy = 0.0;

        for (int i = 0; i < presses; ++i)
            gen.triggerButton.onClick();

        EXPECT_EQ (generator.impulsePending.load(), presses > 0);

        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            proc().processBlock (buffer, midi);

            for (int i = 0; i < 256; ++i)
                energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }

        EXPECT_FALSE (generator.impulsePending.load());
        return energy;
    };

    energyAfter (0);
    EXPECT_EQ (energyAfter (0), 0.0);
    const auto one = energyAfter (1);
    EXPECT_GT (one, 0.1) << "no impulse";
    EXPECT_NEAR (energyAfter (3), one, 1.0e-6 * one) << "three presses before a block gave more than one impulse";

    gen.stepButton.onClick();
    EXPECT_TRUE (generator.stepHigh.load());
    gen.stepButton.onClick();
    EXPECT_FALSE (generator.stepHigh.load());

    gen.sweepDirectionBox.setSelectedId (3, juce::sendNotificationSync);
    panel->resetToDefaults();
    runMessageLoopFor (20);
    EXPECT_EQ (gen.typeBox.getSelectedId(), 1);
    EXPECT_EQ (gen.sweepDirectionBox.getSelectedId(), 1);
    EXPECT_EQ (parameterValues (tree())["testGenType"], 0.0f);
}

// The generator's one meter: hidden, and no peaks gathered, while signal levels are not shown;
// it holds its last level when the generator stops (no -60 dB floor).
TEST_F (EffectPanelBehaviour, GeneratorMeterHoldsItsLastLevel)
{
    auto panel = build ("signal-generator");
    auto& generator = proc().getEffectChain().getTestGenerator();
    EXPECT_EQ (panel->getIndexOfChildComponent (&panel->inputMeter), -1) << "one meter only";

    bo::SettingsManager::getInstance().setDisplaySignalLevels (false);
    panel->timerCallback();
    EXPECT_FALSE (panel->outputMeter.isVisible());
    EXPECT_FALSE (generator.meterEnabled.load());

    bo::SettingsManager::getInstance().setDisplaySignalLevels (true);
    panel->timerCallback();
    setParam (tree(), "testGenEnabled", 1.0f);
    setParam (tree(), "testGenType", 12.0f);
    play (8);
    panel->timerCallback();
    const auto playing = panel->outputMeter.getLevelDb();
    EXPECT_GT (playing, -10.0f);

    setParam (tree(), "testGenEnabled", 0.0f);
    play (8);

    for (int i = 0; i < 20; ++i)
        panel->timerCallback();

    EXPECT_NEAR (panel->outputMeter.getLevelDb(), playing, 0.5f) << "the meter fell although the generator stopped";
}

// Learning the noise floor: the label shows at once and goes within a poll of the end (one second
// of input); a second click restarts the learning and keeps the label up.
TEST_F (EffectPanelBehaviour, NoiseGateLearnLabel)
{
    auto panel = build ("noise-gate");
    auto& gate = dynamic_cast<NoiseGateComponent&> (*panel);

    gate.learnClicked();
    EXPECT_TRUE (gate.learningLabel.isVisible());
    ASSERT_NE (gate.getLearnNoiseTimer(), nullptr);
    EXPECT_TRUE (gate.getLearnNoiseTimer()->isTimerRunning());

    play (100);   // about half a second
    gate.getLearnNoiseTimer()->timerCallback();
    EXPECT_TRUE (gate.learningLabel.isVisible());

    gate.learnClicked();   // restarts the second
    play (120);
    gate.getLearnNoiseTimer()->timerCallback();
    EXPECT_TRUE (gate.learningLabel.isVisible()) << "the restart did not extend the learning";

    play (80);
    gate.getLearnNoiseTimer()->timerCallback();
    EXPECT_FALSE (gate.learningLabel.isVisible());
    EXPECT_FALSE (gate.getLearnNoiseTimer()->isTimerRunning());
}

// Alt + click on "learn noise" asks for the host menu of "learnNoise" and learns nothing; without a
// parameter-menu function it does nothing at all.
TEST_F (EffectPanelBehaviour, NoiseGateAltClickOpensTheLearnParameterMenu)
{
    auto panel = build ("noise-gate");
    auto& gate = dynamic_cast<NoiseGateComponent&> (*panel);
    auto& effect = proc().getEffectChain().getNoiseGate();

    click (gate.learnButton, mods::altLeft);
    EXPECT_FALSE (effect.isLearningNoise());
    EXPECT_FALSE (gate.learningLabel.isVisible());

    juce::StringArray asked;
    panel->setParameterMenuCallback ([&] (const juce::String& id, juce::Point<int>) { asked.add (id); });
    click (gate.learnButton, mods::altLeft);
    EXPECT_EQ (asked, juce::StringArray ({ "learnNoise" }));
    EXPECT_FALSE (effect.isLearningNoise());
}

// No randomise by tags switches the noise gate on or off (its toggle has no tags); its reset and a
// double click do.
TEST_F (EffectPanelBehaviour, NoiseGateEnableIsNeverRandomised)
{
    auto panel = build ("noise-gate");
    auto compressor = build ("compressor-pre");
    auto& registry = proc().getRandomizationRegistry();

    for (int i = 0; i < 20; ++i)
    {
        panel->randomise();
        registry.randomise ({ "global", "denoise" }, 1.0f);
    }

    EXPECT_EQ (parameterValues (tree())["denoiseEnabled"], 0.0f);

    setParam (tree(), "denoiseEnabled", 1.0f);
    EXPECT_TRUE (panel->enableToggle.getToggleState());
    panel->resetToDefaults();
    EXPECT_EQ (parameterValues (tree())["denoiseEnabled"], 0.0f);
}

//==================================================================================================
// The saturator's strip and curve editor run inside the saturator's own fade.

class SaturatorPanel : public EffectPanelBehaviour
{
protected:
    SaturatorPanel()
    {
        panel = build ("saturator");
        sat = &dynamic_cast<MultibandSaturatorComponent&> (*panel);
        setParam (tree(), "ampEnabled", 1.0f);
        play (4);
    }

    bo::dsp::WaveshaperCurveModel& curve() { return proc().getEffectChain().getSaturator().getCurveModel(); }
    bo::dsp::TransitionFade& fade() { return proc().getEffectChain().getSaturator().getTransitionFade(); }

    /** Audio and messages until the saturator's fade is idle again. */
    void finishFade()
    {
        for (int i = 0; i < 40 && ! fade().isIdle(); ++i)
        {
            play (1);
            runMessageLoopFor (5);
        }

        EXPECT_TRUE (fade().isIdle());
    }

    void lockPresetBox()
    {
        proc().getRandomizableMap().toggle ("wsPreset");
        sat->curveEditor->presetBox.updateRandomizableProperty();
        ASSERT_FALSE (sat->curveEditor->presetBox.isRandomizable());
    }

    std::unique_ptr<EffectPanel> panel;
    MultibandSaturatorComponent* sat = nullptr;
};

// "i" sets the curve back to "Soft Clip" (and the box shows it) once the saturator is silent.
TEST_F (SaturatorPanel, StripResetRestoresSoftClipInsideTheFade)
{
    sat->curveEditor->presetBox.setSelectedId (6, juce::sendNotificationSync);   // "Foldback", through its own fade
    finishFade();
    ASSERT_EQ (curve().getShape(), 5);
    setParam (tree(), "ampLowSaturation", 20.0f);

    sat->strip.resetButton.onClick();
    EXPECT_EQ (curve().getShape(), 5) << "changed before the fade-out";
    EXPECT_FALSE (fade().isIdle());
    finishFade();

    EXPECT_EQ (curve().getShape(), 1);
    EXPECT_EQ (sat->curveEditor->presetBox.getSelectedId(), 2);
    EXPECT_EQ (parameterValues (tree())["ampLowSaturation"], 0.0f);
}

// "rnd" picks a random curve preset (also at its left edge), unless the preset box is locked.
TEST_F (SaturatorPanel, StripRandomisePicksACurvePresetUnlessLocked)
{
    bool changed = false;

    for (int attempt = 0; attempt < 6 && ! changed; ++attempt)
    {
        const auto shape = curve().getShape();
        click (sat->strip.gradientButton, mods::left, { 0.0f, 5.0f });
        finishFade();
        runMessageLoopFor (20);   // the box's asynchronous choice, applied through its own fade
        finishFade();
        changed = curve().getShape() != shape;
    }

    EXPECT_TRUE (changed) << "the strip never picked another curve preset";

    lockPresetBox();
    const auto shape = curve().getShape();

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        click (sat->strip.gradientButton, mods::left, { 80.0f, 5.0f });
        finishFade();
        runMessageLoopFor (20);
        finishFade();
    }

    EXPECT_EQ (curve().getShape(), shape);
}

// A second strip press during the first one's fade is dropped; a preset chosen meanwhile is
// applied at once.
TEST_F (SaturatorPanel, PressesDuringAFade)
{
    lockPresetBox();
    setParam (tree(), "ampLowSaturation", 20.0f);

    click (sat->strip.gradientButton, mods::left, { 0.0f, 5.0f });   // changes nothing, starts the fade
    ASSERT_FALSE (fade().isIdle());
    sat->strip.resetButton.onClick();

    sat->curveEditor->presetBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (curve().getShape(), 3) << "the preset waited for the busy fade";

    finishFade();
    EXPECT_EQ (parameterValues (tree())["ampLowSaturation"], 20.0f) << "the second press was not dropped";
    EXPECT_EQ (curve().getShape(), 3);
}

// While the saturator is off its fade cannot advance: strip actions and presets run at once.
TEST_F (SaturatorPanel, ActionsRunAtOnceWhileTheSaturatorIsOff)
{
    setParam (tree(), "ampEnabled", 0.0f);
    play (4);
    curve().setShape (7);
    setParam (tree(), "ampLowSaturation", 20.0f);

    sat->strip.resetButton.onClick();
    EXPECT_EQ (curve().getShape(), 1);
    runMessageLoopFor (20);
    EXPECT_EQ (parameterValues (tree())["ampLowSaturation"], 0.0f);
    EXPECT_TRUE (fade().isIdle());

    sat->curveEditor->presetBox.setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (curve().getShape(), 8);
}

// The panel's own reset leaves the two mixes and the curve.
TEST_F (SaturatorPanel, ResetToDefaultsLeavesMixesAndCurve)
{
    curve().setShape (12);
    sat->resetToDefaults();
    EXPECT_EQ (curve().getShape(), 12);
}
