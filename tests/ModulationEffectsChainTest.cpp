#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{

juce::AudioBuffer<float> constantStereo (int numSamples, float value)
{
    juce::AudioBuffer<float> b (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);

    return b;
}

} // namespace

// The host tempo reaches the pre-section flanger and phaser and the tremolo; the post-section
// flanger and phaser keep 120 BPM.
TEST (ModulationEffectsInTheChain, HostTempoReachesOnlyThePreSectionSweepsAndTheTremolo)
{
    auto p = makeProcessor (48000.0, 256);
    FixedTempoPlayHead head (93.0);
    p->setPlayHead (&head);

    auto buffer = constantStereo (256, 0.0f);
    processInBlocks (*p, buffer, 256);

    auto& chain = p->getEffectChain();
    EXPECT_DOUBLE_EQ (chain.getFlanger (0).getTempo(), 93.0);
    EXPECT_DOUBLE_EQ (chain.getPhaser (0).getTempo(), 93.0);
    EXPECT_DOUBLE_EQ (chain.getTremolo().getTempo(), 93.0);
    EXPECT_DOUBLE_EQ (chain.getFlanger (1).getTempo(), 120.0);
    EXPECT_DOUBLE_EQ (chain.getPhaser (1).getTempo(), 120.0);
}

// With tempo sync on, the tremolo's rate is the note value's cycles per beat x host BPM / 60:
// a constant input comes out as the gain curve, whose period is measured.
TEST (ModulationEffectsInTheChain, TremoloFollowsNoteValuesAtTheHostTempo)
{
    namespace t = bo::ids::tremolo;
    struct Case { const char* note; double bpm; double expectedHz; };
    const Case cases[] = { { "1/4", 90.0, 1.5 }, { "1/8", 150.0, 5.0 }, { "1/16T", 100.0, 10.0 }, { "1/2", 120.0, 1.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.bpm) + " BPM");
        auto p = makeProcessor (48000.0, 512);
        FixedTempoPlayHead head (c.bpm);
        p->setPlayHead (&head);

        auto& tree = p->getParameters();
        const auto noteIndex = (float) bo::NoteValues::names().indexOf (c.note);
        ASSERT_GE (noteIndex, 0.0f);
        setParam (tree, t::enabled, 1.0f);
        setParam (tree, t::depth, 1.0f);
        setParam (tree, t::leftRate, 17.0f); // the free rate must not be used
        setParam (tree, t::tempoSync, 1.0f);
        setParam (tree, t::leftNoteValue, noteIndex);
        setParam (tree, t::rightNoteValue, noteIndex);

        const int n = 48000 * 4;
        auto buffer = constantStereo (n, 0.5f);
        processInBlocks (*p, buffer, 512);

        // Upward crossings of the middle of the gain curve (0.25 at this input), after 0.2 s.
        const auto* out = buffer.getReadPointer (0);
        std::vector<int> ups;

        for (int i = 9600; i < n; ++i)
            if (out[i - 1] < 0.25f && out[i] >= 0.25f)
                ups.push_back (i);

        ASSERT_GE (ups.size(), 2u);
        const auto period = (double) (ups.back() - ups.front()) / (double) (ups.size() - 1);
        EXPECT_NEAR (period, 48000.0 / c.expectedHz, 48000.0 / c.expectedHz * 0.002);
    }
}

// Settings of the post-section wah do not reach the pre-section wah: with the first wah centred
// at 400 Hz a 400 Hz tone passes at full level while the second wah (off) is set to 2500 Hz.
TEST (ModulationEffectsInTheChain, TwinWahsAreIndependent)
{
    auto p = makeProcessor (48000.0, 512);
    p->setOversamplingFactor (0);
    auto& tree = p->getParameters();
    const juce::String first (bo::ids::prefix::wah), second (bo::ids::prefix::wah2);
    namespace w = bo::ids::wah;

    setParam (tree, first + w::enabled, 1.0f);
    setParam (tree, first + w::position, 0.0f);
    setParam (tree, first + w::minFreq, 400.0f);
    setParam (tree, second + w::position, 1.0f);
    setParam (tree, second + w::minFreq, 3000.0f);
    setParam (tree, second + w::maxFreq, 2500.0f);

    const auto tone = sine (400.0, 48000.0, 24000);
    juce::AudioBuffer<float> buffer (2, 24000);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, tone.data(), 24000);

    processInBlocks (*p, buffer, 512);
    EXPECT_NEAR (rms (buffer.getReadPointer (0) + 12000, 12000) / rms (tone.data() + 12000, 12000), 1.0f, 0.02f);
    EXPECT_NEAR (p->getEffectChain().getWah (0).getCentreFrequency(), 400.0f, 1.0f);
}

// Hosts deliver automation on the audio thread, where the effects' parameter listeners then run:
// handing any parameter of the layout to the modulation and tone effects allocates nothing.
TEST (ModulationEffectsInTheChain, ParameterChangesAllocateNothing)
{
    auto p = makeProcessor (48000.0, 512);
    auto& chain = p->getEffectChain();
    std::vector<std::pair<juce::String, float>> values;

    for (auto* parameter : p->getParameters().processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.emplace_back (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getValue()));

    juce::AudioProcessorValueTreeState::Listener* effects[] = {
        &chain.getFlanger (0), &chain.getFlanger (1), &chain.getPhaser (0), &chain.getPhaser (1),
        &chain.getWah (0), &chain.getWah (1), &chain.getTremolo(), &chain.getFilter1(), &chain.getFilter2(),
        &chain.getSaturator(), &chain.getCabinet() };

    testutil::AllocationCounter counter;

    for (auto* effect : effects)
        for (const auto& [id, value] : values)
            effect->parameterChanged (id, value);

    EXPECT_EQ (counter.count(), 0u);
}
