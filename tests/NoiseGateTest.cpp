#include "DynamicsTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/NoiseGate.h"

#include <gtest/gtest.h>

using namespace testutil;
using namespace dyntest;
namespace gid = bo::ids::denoise;

namespace
{

constexpr float noiseLevel = 0.001f; // about -63 dBFS RMS: hum and hiss of a quiet rig

bo::dsp::NoiseGate& gateOf (BoEffectAudioProcessor& p) { return p.getEffectChain().getNoiseGate(); }

/** Learns the floor from `seconds` of the given noise (the gate may be on or off). */
void learnFrom (BoEffectAudioProcessor& p, const std::vector<float>& noiseSignal, int channels, int blockSize)
{
    gateOf (p).startNoiseLearning();
    auto b = onAllChannels (noiseSignal, channels);
    processInBlocks (p, b, blockSize);
    ASSERT_FALSE (gateOf (p).isLearningNoise()) << "learning did not end within the noise given";
}

} // namespace

// A run learns exactly int (sample rate) samples, counted from the first block after the request,
// whatever the block size, and mutes every block it spans, also with the gate switched off. A
// spike on the last learned sample raises the floors; on the sample after it, it does not.
TEST (NoiseGate, LearningTakesExactlyOneSecondAndMutes)
{
    struct Case { double rate; int block; int channels; };
    const Case cases[] = { { 48000.0, 512, 2 }, { 44100.0, 100, 2 }, { 48000.0, 333, 1 }, { 32000.0, 64, 2 } };

    for (const auto& c : cases)
    {
        const auto length = (int) c.rate;

        for (const int spikeAt : { length - 1, length })
        {
            auto p = makeProcessorWith ({}, c.rate, c.block, c.channels);
            auto& gate = gateOf (*p);
            ASSERT_EQ (gate.getDenoiser()->getLearnLength(), length);
            EXPECT_FLOAT_EQ (gate.getDenoiser()->getFloor (0, 31), 0.001f) << "floor before any learning";

            auto signal = noise (length + 3 * c.block, noiseLevel);
            signal[(size_t) spikeAt] = 0.9f;
            auto buffer = onAllChannels (signal, c.channels);

            gate.startNoiseLearning();
            EXPECT_TRUE (gate.isLearningNoise());

            const auto blocksSpanned = (length + c.block - 1) / c.block;
            juce::MidiBuffer midi;

            for (int b = 0; b * c.block < buffer.getNumSamples(); ++b)
            {
                const auto n = std::min (c.block, buffer.getNumSamples() - b * c.block);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), c.channels, b * c.block, n);
                p->processBlock (view, midi);

                const bool spanned = b < blocksSpanned;
                EXPECT_EQ (gate.isLearningNoise(), b + 1 < blocksSpanned) << c.rate << " Hz, block " << b;

                for (int ch = 0; spanned && ch < c.channels; ++ch)
                    ASSERT_EQ (view.getMagnitude (ch, 0, n), 0.0f) << "block " << b << " of the run is not silent";
            }

            const auto topFloor = gate.getDenoiser()->getFloor (0, 31);

            if (spikeAt < length)
                EXPECT_GT (topFloor, 0.03f) << c.rate << " Hz: the last sample of the second was not learned";
            else
                EXPECT_LT (topFloor, 0.005f) << c.rate << " Hz: a sample after the second was learned";

            if (c.channels == 1)
            {
                EXPECT_FLOAT_EQ (gate.getDenoiser()->getFloor (1, 31), 0.000001f) << "the silent second channel";
            }

            // The floors are not kept across a new prepare (a host restart or a state load).
            p->prepareToPlay (c.rate, c.block);
            EXPECT_FLOAT_EQ (gate.getDenoiser()->getFloor (0, 31), 0.001f);
        }
    }
}

// Starting again during a run restarts it from zero: the run ends one full second after the
// second request.
TEST (NoiseGate, LearningRestartsOnASecondRequest)
{
    auto p = makeProcessorWith ({}, 48000.0, 480);
    auto& gate = gateOf (*p);
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    int blocks = 0;

    gate.startNoiseLearning();

    for (int b = 0; b < 50; ++b, ++blocks)
    {
        block.clear();
        p->processBlock (block, midi);
    }

    gate.startNoiseLearning();

    for (blocks = 0; gate.isLearningNoise() && blocks < 1000; ++blocks)
    {
        block.clear();
        p->processBlock (block, midi);
    }

    EXPECT_EQ (blocks, 100);
    EXPECT_FLOAT_EQ (gate.getDenoiser()->getFloor (0, 0), 0.000001f) << "silence learns the smallest floor";
}

// After learning a noise, the switched-on gate takes that noise down by far more than 30 dB,
// while a guitar played over the same noise keeps the level it has through the fully open gate
// (one that learned digital silence; the sum of the bands is not the input itself), on stereo
// and mono buses.
TEST (NoiseGate, RemovesLearnedNoiseAndPassesGuitar)
{
    const auto notes = guitar ("open-strings.wav", 0.5f, 4 * 48000);
    ASSERT_FALSE (notes.empty());
    const auto hiss = noise (48000, noiseLevel, 2u);
    auto mixed = notes;

    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] += hiss[i % hiss.size()];

    for (const int channels : { 2, 1 })
    {
        // Guitar over noise through a gate that learned the noise and one that learned silence.
        juce::AudioBuffer<float> played[2];
        int latency = 0;

        for (const bool learnNoise : { true, false })
        {
            auto p = makeProcessorWith ({ { gid::enabled, 1.0f } }, 48000.0, 256, channels);
            learnFrom (*p, noise (48000 + 256, learnNoise ? noiseLevel : 0.0f, 1u), channels, 256);

            if (learnNoise)
            {
                // The same kind of noise (another stretch of it) alone.
                auto quiet = onAllChannels (hiss, channels);
                processInBlocks (*p, quiet, 256);
                const auto residual = rms (quiet.getReadPointer (0) + 24000, 24000);
                EXPECT_LT (dbOf (residual / rms (hiss.data() + 24000, 24000)), -30.0f) << channels << " ch: noise not removed";
            }

            played[learnNoise ? 0 : 1] = onAllChannels (mixed, channels);
            processInBlocks (*p, played[learnNoise ? 0 : 1], 256);
            latency = p->getLatencySamples();
        }

        // The first 1.5 s of each note.
        for (const int noteStart : { 0, 2 * 48000 })
        {
            const auto from = noteStart + 2400 + latency, n = 72000 - 2400;
            const auto gated = rms (played[0].getReadPointer (channels - 1) + from, n);
            const auto open = rms (played[1].getReadPointer (channels - 1) + from, n);
            EXPECT_NEAR (dbOf (gated / open), 0.0f, 0.5f) << channels << " ch, note at " << noteStart;
        }
    }
}

// A learning run started while the gate is off still mutes, then the gate stays off: the signal
// passes untouched (and late by the processor's latency only).
TEST (NoiseGate, SwitchedOffGatePassesSignalAfterLearning)
{
    auto p = makeProcessorWith ({}, 48000.0, 512);
    learnFrom (*p, noise (48000 + 512, noiseLevel), 2, 512);

    const auto s = sine (440.0, 48000.0, 4096, 0.3f);
    auto b = onAllChannels (s, 2);
    processInBlocks (*p, b, 512);
    const auto latency = p->getLatencySamples();

    for (int i = latency; i < 4096; ++i)
        ASSERT_NEAR (b.getSample (0, i), s[(size_t) (i - latency)], 1.0e-6f) << "sample " << i;
}

namespace
{

/** A guitar riff over hiss, loud enough between the notes that bands sit above, near and below
    their limits with the threshold used below. */
std::vector<float> riffOverHiss()
{
    auto notes = guitar ("clean-riff.wav", 0.5f, 3 * 48000);
    const auto hiss = noise ((int) notes.size(), 0.003f, 3u);

    for (size_t i = 0; i < notes.size(); ++i)
        notes[i] += hiss[i];

    return notes;
}

/** The riff through a switched-on gate (threshold 30 dB above the initial floors) at the given
    ratio, in 128-sample blocks, the right channel quieter than the left. */
juce::AudioBuffer<float> gated (const std::vector<float>& input, float ratio)
{
    bo::dsp::NoiseGate gate;
    gate.attach (nullptr);
    gate.parameterChanged (gid::filterBandThreshold, 30.0f);
    gate.parameterChanged (gid::ratio, ratio);
    gate.parameterChanged (gid::enabled, 1.0f);
    gate.prepare (48000.0, 128);

    auto b = onAllChannels (input, 2);
    juce::FloatVectorOperations::multiply (b.getWritePointer (1), 0.7f, b.getNumSamples());

    for (int start = 0; start + 128 <= b.getNumSamples(); start += 128)
        gate.processStereo (b.getWritePointer (0, start), b.getWritePointer (1, start), 128);

    return b;
}

} // namespace

// The band loop runs in a baseline and an AVX2 version (the processor picks); both give the same
// samples, bit for bit, with bands above, near and below their limits (ratio and threshold high
// enough that the expansion acts between the notes of a guitar over noise), for a whole ratio
// (raised by multiplications) and a fractional one (the general power).
TEST (NoiseGate, VectorVersionsGiveIdenticalOutput)
{
    const auto notes = riffOverHiss();
    ASSERT_FALSE (notes.empty());

    for (const auto ratio : { 4.0f, 4.5f })
    {
        SCOPED_TRACE (ratio);
        expectVectorVersionsIdentical ([&] { return gated (notes, ratio); });
    }
}

// A whole ratio is raised by multiplications, any other one by the general power: the two meet.
// The ratio one step of float above a whole one takes the general power with practically the
// same exponent, so both outputs agree within a millionth across the whole range of ratios.
TEST (NoiseGate, WholeRatiosAgreeWithTheGeneralPower)
{
    const auto notes = riffOverHiss();
    ASSERT_FALSE (notes.empty());

    for (const auto ratio : { 1.0f, 2.0f, 3.0f, 10.0f, 37.0f, 100.0f })
    {
        const auto whole = gated (notes, ratio);
        const auto general = gated (notes, std::nextafter (ratio, 1000.0f));
        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < whole.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (whole.getSample (ch, i) - general.getSample (ch, i)));

        EXPECT_LT (worst, 1.0e-6f) << "ratio " << ratio;
    }
}
