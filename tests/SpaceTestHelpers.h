#pragma once

#include "TestHelpers.h"

#include <algorithm>
#include <functional>
#include <vector>

/** Shared pieces of the reverb and delay tests: settings, set-up, guitar material and block-wise
    processing. */
namespace spacetest
{

/** numSamples of the clean guitar riff, from its first audible sample on (empty when the
    recording is missing). */
inline std::vector<float> guitar (int numSamples)
{
    const auto file = testutil::readAudioFile (testutil::recordingFile ("clean-riff.wav"));

    if (file.getNumSamples() == 0)
        return {};

    const auto* data = file.getReadPointer (0);
    int start = 0;

    while (start < file.getNumSamples() && std::abs (data[start]) < 0.01f)
        ++start;

    std::vector<float> out ((size_t) numSamples, 0.0f);
    const auto available = std::min (numSamples, file.getNumSamples() - start);
    std::copy (data + start, data + start + available, out.begin());
    return out;
}

/** What the reverb's and the delay's test settings share, at the effects' defaults: the voice's
    high-pass / low-pass pair, spillover and the on switch. */
struct VoiceSettings
{
    float hpf = 20.0f, lpf = 20000.0f, q = 0.707f;
    bool spillover = true, enabled = true;
};

/** The ids of those settings in one effect's id namespace. */
struct VoiceIds
{
    const char* hpfFreq;
    const char* lpfFreq;
    const char* filterQ;
    const char* spillover;
    const char* enabled;
};

/** Sends the shared settings to an effect's listener, as a tree would. */
template <typename Effect>
void applyVoice (Effect& effect, const VoiceSettings& s, const VoiceIds& ids)
{
    effect.parameterChanged (ids.hpfFreq, s.hpf);
    effect.parameterChanged (ids.lpfFreq, s.lpf);
    effect.parameterChanged (ids.filterQ, s.q);
    effect.parameterChanged (ids.spillover, s.spillover ? 1.0f : 0.0f);
    effect.parameterChanged (ids.enabled, s.enabled ? 1.0f : 0.0f);
}

/** An effect with the given settings, prepared. It is attached without a tree and takes its
    settings through the test's own apply (effect, settings), which calls the listener directly. */
template <typename Effect, typename Settings>
void setUp (Effect& effect, const Settings& s, double sampleRate, int blockSize)
{
    effect.attach (nullptr);
    apply (effect, s);
    effect.prepare (sampleRate, blockSize);
}

/** Calls process (left, right, start, n) for consecutive blocks of the given size. */
inline void inBlocks (int total, int blockSize, const std::function<void (int start, int n)>& process)
{
    for (int start = 0; start < total; start += blockSize)
        process (start, std::min (blockSize, total - start));
}

inline float peakOf (const std::vector<float>& x, int from, int to)
{
    return testutil::peak (x.data() + from, to - from);
}

inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    float d = 0.0f;

    for (int i = from; i < to; ++i)
        d = std::max (d, std::abs (a[(size_t) i] - b[(size_t) i]));

    return d;
}

} // namespace spacetest
