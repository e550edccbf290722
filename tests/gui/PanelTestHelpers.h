#pragma once

#include "ControlTestHelpers.h"
#include "TestHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "gui/panels/CompressorComponent.h"
#include "gui/panels/FlangerComponent.h"
#include "gui/panels/HpLpComponent.h"
#include "gui/panels/MultibandSaturatorComponent.h"
#include "gui/panels/NoiseGateComponent.h"
#include "gui/panels/PhaserComponent.h"
#include "gui/panels/PitchShifterComponent.h"
#include "gui/panels/TestAudioGeneratorComponent.h"
#include "gui/panels/WahComponent.h"

#include <functional>
#include <map>

/** Effect panels bound to a real, prepared processor, built the way the tab contents build them:
    construct, attach, title, configureControls, setRandomization. */
namespace testutil
{

/** One panel of the first set as the tabs place it: its name (also the snapshot's), its size at
    scale 1, and how to build and bind it. */
struct PanelCase
{
    juce::String name;
    int width, height;
    std::function<std::unique_ptr<bo::gui::EffectPanel> (boCustomLookAndFeel&, BoEffectAudioProcessor&)> bind;
};

template <typename Panel, typename Attach>
std::unique_ptr<bo::gui::EffectPanel> makePanel (boCustomLookAndFeel& lnf, BoEffectAudioProcessor& processor, const juce::String& title,
                                                 Attach&& attach)
{
    auto panel = std::make_unique<Panel> (lnf);
    attach (*panel, processor.getEffectChain(), processor.getParameters());

    if (title.isNotEmpty())
        panel->group.setText (title);

    panel->parameterStore = &processor.getParameterRandomizableStore();
    panel->configureControls();
    panel->setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
    panel->setModulationManager (&processor.getModulationManager());
    return panel;
}

/** Every panel of the first set, twins included. */
inline const std::vector<PanelCase>& allPanels()
{
    using namespace bo::gui;
    using Chain = bo::EffectChain;
    using Tree = juce::AudioProcessorValueTreeState;

    static const std::vector<PanelCase> cases {
        { "noise-gate", 125, 135, [] (auto& lnf, auto& p) {
              return makePanel<NoiseGateComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getNoiseGate(), t); }); } },
        { "compressor-pre", 350, 135, [] (auto& lnf, auto& p) {
              return makePanel<CompressorComponent> (lnf, p, "pre compressor", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getCompressor (0), t, "comp"); }); } },
        { "compressor-post", 350, 135, [] (auto& lnf, auto& p) {
              return makePanel<CompressorComponent> (lnf, p, "post compressor", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getCompressor (1), t, "comp2"); }); } },
        { "pitch-shifter", 475, 135, [] (auto& lnf, auto& p) {
              return makePanel<PitchShifterComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getPitchShifter(), t); }); } },
        { "flanger-pre", 370, 135, [] (auto& lnf, auto& p) {
              return makePanel<FlangerComponent> (lnf, p, "pre flanger", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getFlanger (0), t, "flanger"); }); } },
        { "flanger-post", 370, 135, [] (auto& lnf, auto& p) {
              return makePanel<FlangerComponent> (lnf, p, "post flanger", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getFlanger (1), t, "flanger2"); }); } },
        { "phaser-pre", 415, 135, [] (auto& lnf, auto& p) {
              return makePanel<PhaserComponent> (lnf, p, "pre phaser", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getPhaser (0), t, "phaser"); }); } },
        { "phaser-post", 415, 135, [] (auto& lnf, auto& p) {
              return makePanel<PhaserComponent> (lnf, p, "post phaser", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getPhaser (1), t, "phaser2"); }); } },
        { "wah-pre", 320, 135, [] (auto& lnf, auto& p) {
              return makePanel<WahComponent> (lnf, p, "pre wah", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getWah (0), t, "wah"); }); } },
        { "wah-post", 320, 135, [] (auto& lnf, auto& p) {
              return makePanel<WahComponent> (lnf, p, "post wah", [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getWah (1), t, "wah2"); }); } },
        { "signal-generator", 250, 135, [] (auto& lnf, auto& p) {
              return makePanel<TestAudioGeneratorComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getTestGenerator(), t); }); } },
        { "filter-1", 175, 140, [] (auto& lnf, auto& p) {
              return makePanel<HpLpComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getFilter1(), t, "flt1"); }); } },
        { "filter-2", 175, 140, [] (auto& lnf, auto& p) {
              return makePanel<HpLpComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getFilter2(), t, "flt2"); }); } },
        { "saturator", 1300, 135, [] (auto& lnf, auto& p) {
              return makePanel<MultibandSaturatorComponent> (lnf, p, {}, [] (auto& panel, Chain& c, Tree& t) { panel.attach (c.getSaturator(), t); }); } },
    };

    return cases;
}

inline const PanelCase& panelCase (const juce::String& name)
{
    for (const auto& c : allPanels())
        if (c.name == name)
            return c;

    throw std::runtime_error ("no panel case " + name.toStdString());
}

/** Plain values of every parameter of the tree, by id. */
inline std::map<juce::String, float> parameterValues (juce::AudioProcessorValueTreeState& tree)
{
    std::map<juce::String, float> values;

    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());

    return values;
}

/** Ids whose value differs between two readings. */
inline juce::StringArray changedIds (const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
{
    juce::StringArray ids;

    for (const auto& [id, value] : after)
        if (before.count (id) != 0 && std::abs (before.at (id) - value) > 1.0e-6f)
            ids.add (id);

    return ids;
}

/** One second of a sine at -6 dBFS (220 Hz unless given) on both channels through the processor,
    in blocks of 256. */
inline juce::AudioBuffer<float> toneThrough (BoEffectAudioProcessor& processor, double frequency = 220.0)
{
    juce::AudioBuffer<float> buffer (2, 48000);
    const auto tone = sine (frequency, 48000.0, 48000, 0.5f);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, tone.data(), 48000);

    processInBlocks (processor, buffer, 256);
    return buffer;
}

/** The same tone through two processors set up alike but for one control: the energy of the
    difference of their outputs over the energy of the reference's, both channels. */
inline double relativeDifference (BoEffectAudioProcessor& reference, BoEffectAudioProcessor& changed, double frequency = 220.0)
{
    const auto a = toneThrough (reference, frequency);
    const auto b = toneThrough (changed, frequency);
    double difference = 0.0, level = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            difference += std::pow (a.getSample (ch, i) - b.getSample (ch, i), 2.0);
            level += std::pow (a.getSample (ch, i), 2.0);
        }

    return level > 0.0 ? difference / level : difference;
}

/** A child of a panel and where it must be at scale 1. */
struct Placement
{
    const char* what;
    std::function<juce::Component& (bo::gui::EffectPanel&)> child;
    juce::Rectangle<int> bounds;
};

/** The child of a panel of the given class, as a Placement finds it. */
template <typename Panel, typename Member>
std::function<juce::Component& (bo::gui::EffectPanel&)> child (Member Panel::* member)
{
    return [member] (bo::gui::EffectPanel& p) -> juce::Component& { return dynamic_cast<Panel&> (p).*member; };
}

/** Moves every parameter of restored and kept off its default (far enough for ranges to cross
    their other end), runs the panel's reset, and expects restored at their defaults and kept
    unchanged; then puts them all back to their defaults. */
inline void expectResetRestoresDefaults (bo::gui::EffectPanel& panel, juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                         const juce::StringArray& restored, const juce::StringArray& kept)
{
    juce::StringArray all (restored);
    all.addArray (kept);

    for (const auto& id : all)
    {
        auto* p = tree.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.93f : 0.07f);
    }

    runMessageLoopFor (20);
    const auto before = parameterValues (tree);
    panel.resetToDefaults();

    // The controls pass the reset on through asynchronous notifications, in their own time on a
    // busy machine: the loop runs until every value to restore is back (or the time is up).
    const auto allRestored = [&] {
        for (const auto& id : restored)
            if (std::abs (tree.getParameter (id)->getValue() - tree.getParameter (id)->getDefaultValue()) > 1.0e-3f)
                return false;

        return true;
    };
    runMessageLoopUntil (allRestored);

    for (const auto& id : restored)
    {
        auto* p = tree.getParameter (id);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-3f) << name << ": " << id << " was not reset";
    }

    const auto after = parameterValues (tree);

    for (const auto& id : kept)
        EXPECT_EQ (after.at (id), before.at (id)) << name << ": " << id << " was reset";

    for (const auto& id : all)
        bo::gui::resetParameterToDefault (id, &tree);
}

/** Base of the panel tests: a prepared processor (48 kHz, blocks of 256) and the look and feel. */
class PanelTest : public GuiTest
{
protected:
    PanelTest() : processor (makeProcessor (48000.0, 256)) {}

    BoEffectAudioProcessor& proc() { return *processor; }
    juce::AudioProcessorValueTreeState& tree() { return processor->getParameters(); }

    std::unique_ptr<bo::gui::EffectPanel> build (const juce::String& name)
    {
        return panelCase (name).bind (*lnf, *processor);
    }

    /** Runs blocks of a 220 Hz sine at -6 dBFS through the processor; returns the output of the last. */
    juce::AudioBuffer<float> play (int blocks, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            const auto s = sine (220.0, 48000.0, blockSize, 0.5f, juce::MathConstants<double>::twoPi * 220.0 * (double) phase / 48000.0);
            phase += blockSize;

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, s.data(), blockSize);

            processor->processBlock (buffer, midi);
        }

        return buffer;
    }

    /** Switches the effect on, lets it settle, presses the strip's "rnd" at its left edge (which
        changes nothing) and expects the effect's fader to fade to the dry signal; then off again. */
    void expectStripFadesToDry (bo::gui::EffectPanel& panel, bo::dsp::BypassFader& fader, const juce::String& enabledId,
                                const juce::String& name)
    {
        setParam (tree(), enabledId, 1.0f);
        play (4);
        ASSERT_EQ (fader.getMix(), 1.0f) << name;

        click (panel.strip.gradientButton, mods::left, { 0.0f, 5.0f });
        play (1, 64);
        EXPECT_EQ (fader.getFadeState(), 2) << name << ": no fade to the dry signal";
        EXPECT_LT (fader.getMix(), 1.0f) << name;
        setParam (tree(), enabledId, 0.0f);
    }

    std::unique_ptr<BoEffectAudioProcessor> processor;
    juce::int64 phase = 0;
};

} // namespace testutil
