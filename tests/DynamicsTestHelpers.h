#pragma once

#include "TestHelpers.h"

#include <initializer_list>
#include <random>
#include <utility>

/** Shared pieces of the noise gate, compressor and limiter tests: a processor prepared with given
    parameter values (so no ramp or bypass fade is running when the test starts) and signals. */
namespace dyntest
{

using Settings = std::initializer_list<std::pair<juce::String, float>>;

/** Sets the values, then prepares the processor again, so that they hold from the next sample on
    (ramps and faders start at them) and every effect starts from its reset state. */
inline void resetWith (BoEffectAudioProcessor& p, Settings settings)
{
    for (const auto& [id, value] : settings)
        testutil::setParam (p.getParameters(), id, value);

    p.prepareToPlay (p.getSampleRate(), p.getBlockSize());
}

/** A processor without oversampling whose parameters hold the given values from the first sample. */
inline std::unique_ptr<BoEffectAudioProcessor> makeProcessorWith (Settings settings, double sampleRate = 48000.0,
                                                                  int blockSize = 512, int channels = 2)
{
    auto p = testutil::makeProcessor (sampleRate, blockSize, channels);
    p->setOversamplingFactor (0);
    resetWith (*p, settings);
    return p;
}

/** The same mono signal on every channel of a new buffer. */
inline juce::AudioBuffer<float> onAllChannels (const std::vector<float>& s, int channels)
{
    juce::AudioBuffer<float> b (channels, (int) s.size());

    for (int ch = 0; ch < channels; ++ch)
        b.copyFrom (ch, 0, s.data(), (int) s.size());

    return b;
}

/** White noise, uniform in [-amplitude, amplitude]. */
inline std::vector<float> noise (int numSamples, float amplitude, unsigned seed = 7u)
{
    std::minstd_rand rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = d (rng);

    return out;
}

/** Constant level with a step: `before` up to (not including) sample `at`, `after` from there on. */
inline std::vector<float> step (int numSamples, int at, float before, float after)
{
    std::vector<float> out ((size_t) numSamples, before);
    std::fill (out.begin() + at, out.end(), after);
    return out;
}

/** The first channel of a recording from the shared folder, scaled to the given peak; the test
    fails (and gets an empty vector) when the recording is missing. */
inline std::vector<float> guitar (const char* name, float peakLevel, int maxSamples = 1 << 30)
{
    auto b = testutil::readAudioFile (testutil::recordingFile (name));

    if (b.getNumSamples() == 0)
        return {};

    const auto n = std::min (maxSamples, b.getNumSamples());
    std::vector<float> out (b.getReadPointer (0), b.getReadPointer (0) + n);
    const auto p = testutil::peak (out.data(), n);

    for (auto& x : out)
        x *= peakLevel / p;

    return out;
}

/** Index of the first sample whose magnitude exceeds a small level, or -1. */
inline int firstSound (const float* data, int n, float level = 1.0e-6f)
{
    for (int i = 0; i < n; ++i)
        if (std::abs (data[i]) > level)
            return i;

    return -1;
}

inline float dbOf (float ratio) { return testutil::gainToDb (ratio); }

} // namespace dyntest
