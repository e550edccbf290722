#include "EffectChain.h"

#include "blocks/ParameterIds.h"
#include "SettingsManager.h"

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace bo
{

namespace
{
    // Longest loop of the simple looper and of each advanced-looper slot.
    constexpr double maximumLoopSeconds = 199.0;

    // Record capacity of the test player.
    constexpr double testPlayerRecordSeconds = 999.0;
}

EffectChain::EffectChain() = default;
EffectChain::~EffectChain() = default;

void EffectChain::attach (juce::AudioProcessorValueTreeState* newTree)
{
    tree = newTree;

    if (tree == nullptr)
        return;

    // Effects attach here, in the preparation order.
    noiseGate.attach (tree);
    compressor.attach (tree, ids::prefix::comp);
    pitchShifter.attach (tree, ids::prefix::ps);
    flanger.attach (tree, ids::prefix::flanger);
    phaser.attach (tree, ids::prefix::phaser);
    wah.attach (tree, ids::prefix::wah);

    filter1.attach (tree, ids::prefix::flt1);
    graphicEQ1.attach (tree, ids::prefix::geq1, ids::prefix::eq1);
    parametricEQ1.attach (tree, ids::prefix::peq1, ids::prefix::eq1);
    saturator.attach (tree);
    filter2.attach (tree, ids::prefix::flt2);
    parametricEQ2.attach (tree, ids::prefix::peq2, ids::prefix::eq2);
    graphicEQ2.attach (tree, ids::prefix::geq2, ids::prefix::eq2);
    cabinet.attach (tree);

    compressor2.attach (tree, ids::prefix::comp2);
    flanger2.attach (tree, ids::prefix::flanger2);
    phaser2.attach (tree, ids::prefix::phaser2);
    wah2.attach (tree, ids::prefix::wah2);
    tremolo.attach (tree);

    reverb.attach (tree);
    delay.attach (tree);
    looper.attach (tree);
    advancedLooper.attach (tree);
    limiter.attach (tree);
    testPlayer.attach (tree);
    testGenerator.attach (tree);

    testPlayerGain.attach (tree, ids::testPlayerGain);
    testGenGain.attach (tree, ids::testGenGain);
    testGenFrequency.attach (tree, ids::testGenFrequency);

    eq1Mode = tree->getRawParameterValue (ids::eq1Mode);
    eq2Mode = tree->getRawParameterValue (ids::eq2Mode);
    looperLimiterSwapped = tree->getRawParameterValue (ids::looperLimiterSwapped);
    testPlayerEnabled = tree->getRawParameterValue (ids::testPlayerEnabled);
    testGenEnabled = tree->getRawParameterValue (ids::testGenEnabled);
    testGenType = tree->getRawParameterValue (ids::testGenType);
}

void EffectChain::prepare (double newSampleRate, int newMaximumBlockSize)
{
    sampleRate = newSampleRate;
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);
    scratch.setSize (1, maximumBlockSize);

    reprepare();

    // The loopers, the test player and the test generator are prepared here only, so their
    // recordings and files survive a state load.
    looper.prepare (sampleRate, maximumLoopSeconds);
    advancedLooper.prepare (sampleRate, maximumLoopSeconds, maximumBlockSize);
    testPlayer.prepare (sampleRate, maximumBlockSize, testPlayerRecordSeconds);
    testGenerator.prepare (sampleRate);

    feedback.setSize (2, maximumBlockSize);
    feedback.clear();
    feedbackPending = false;
}

void EffectChain::reprepare()
{
    // Effects prepare here, in the preparation order.
    noiseGate.prepare (sampleRate, maximumBlockSize);
    compressor.prepare (sampleRate, maximumBlockSize);
    pitchShifter.prepare (sampleRate, maximumBlockSize);
    flanger.prepare (sampleRate, maximumBlockSize);
    phaser.prepare (sampleRate, maximumBlockSize);
    wah.prepare (sampleRate, maximumBlockSize);

    filter1.prepare (sampleRate, maximumBlockSize, 2);
    graphicEQ1.prepare (sampleRate, maximumBlockSize, 2);
    parametricEQ1.prepare (sampleRate, maximumBlockSize, 2);
    saturator.prepare (sampleRate, maximumBlockSize, 2);
    filter2.prepare (sampleRate, maximumBlockSize, 2);
    parametricEQ2.prepare (sampleRate, maximumBlockSize, 2);
    graphicEQ2.prepare (sampleRate, maximumBlockSize, 2);
    cabinet.prepare (sampleRate, maximumBlockSize, 2);

    compressor2.prepare (sampleRate, maximumBlockSize);
    flanger2.prepare (sampleRate, maximumBlockSize);
    phaser2.prepare (sampleRate, maximumBlockSize);
    wah2.prepare (sampleRate, maximumBlockSize);
    tremolo.prepare (sampleRate, maximumBlockSize);

    reverb.prepare (sampleRate, maximumBlockSize, 2);
    delay.prepare (sampleRate, maximumBlockSize);
    limiter.prepare (sampleRate, maximumBlockSize);

    if (auto* engine = publishedEngine.load (std::memory_order_acquire))
        engine->prepare (sampleRate, maximumBlockSize);
}

void EffectChain::setTempo (double bpm) noexcept
{
    // Only the pre-section flanger and phaser follow the host; their post-section twins keep
    // their own tempo. The tremolo's synced rates and the delay's synced times follow the host too.
    flanger.setTempo (bpm);
    phaser.setTempo (bpm);
    tremolo.setTempo (bpm);
    delay.setTempo (bpm);
}

void EffectChain::setActiveSlot (int slotIndex) noexcept
{
    // Audio thread, while the slot switch holds the output silent. Indices outside 0..5 change nothing.
    if (slotIndex < 0 || slotIndex > 5)
        return;

    reverb.switchSlot (slotIndex);
    delay.switchSlot (slotIndex);
}

void EffectChain::resetToneSection() noexcept
{
    filter1.reset();
    filter2.reset();
    graphicEQ1.reset();
    graphicEQ2.reset();
    parametricEQ1.reset();
    parametricEQ2.reset();
    saturator.reset();
    cabinet.reset();
}

int EffectChain::getLatencySamples() const noexcept
{
    // The sum of the delays of the effects that have one. Each of them delays its signal by the
    // same amount whether it is on, off or fading, so this is the true delay of the chain.
    return saturator.getLatencySamples() + pitchShifter.getLatencySamples() + limiter.getLatencySamples();
}

void EffectChain::addFeedback (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    if (! feedbackPending)
        return;

    // Only the samples the last block sent: a shorter block than an earlier one leaves older
    // audio further on in the buffer, which must not be heard again.
    const auto channels = juce::jmin (feedback.getNumChannels(), m);
    const auto count = juce::jmin (feedbackSamples, n);

    for (int ch = 0; ch < channels; ++ch)
        buffer.addFrom (ch, 0, feedback, ch, 0, count);

    feedbackPending = false;
}

void EffectChain::addTestSources (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = m >= 2 ? buffer.getWritePointer (1) : left;   // a mono bus receives both additions

    if (rawValue (testPlayerEnabled, 0.0f) > 0.5f && testPlayer.fileLoader.loadedSamples.load (std::memory_order_acquire) > 0)
    {
        testPlayerGain.pullRawValueFromTree();
        testPlayer.process (left, right, n, testPlayerGain.getModulatedValue());
    }

    auto* engine = publishedEngine.load (std::memory_order_acquire);

    if (engine != nullptr && engine->anyEnvelopeActive())
    {
        if (m >= 2)
        {
            auto* mix = scratch.getWritePointer (0);

            for (int i = 0; i < n; ++i)
                mix[i] = (left[i] + right[i]) * 0.5f;

            engine->pushPlayerSamples (mix, n);
        }
        else
        {
            engine->pushPlayerSamples (left, n);
        }
    }

    const auto generatorType = rawValue (testGenType, 0.0f);

    if (rawValue (testGenEnabled, 0.0f) > 0.5f && std::isfinite (generatorType) && (int) generatorType != 0)
    {
        testGenGain.pullRawValueFromTree();
        testGenFrequency.pullRawValueFromTree();
        testGenerator.render (left, right, n, testGenGain.getModulatedValue(), testGenFrequency.getModulatedValue());
    }
}

void EffectChain::processPreSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    run (noiseGate, buffer, m, n);
    run (compressor, buffer, m, n);
    run (pitchShifter, buffer, m, n);
    run (flanger, buffer, m, n);
    run (phaser, buffer, m, n);
    run (wah, buffer, m, n);
}

void EffectChain::runEqualiserSlot (std::atomic<float>* mode, bo::dsp::GraphicEQ& graphic, bo::dsp::ParametricEQ& parametric,
                                    juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    if ((int) rawValue (mode, 0.0f) == 0)
        run (graphic, buffer, m, n);
    else
        run (parametric, buffer, m, n);
}

void EffectChain::processToneSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    runEqualiserSlot (eq1Mode, graphicEQ1, parametricEQ1, buffer, m, n);
    run (filter1, buffer, m, n);
    run (saturator, buffer, m, n);
    run (filter2, buffer, m, n);
    runEqualiserSlot (eq2Mode, graphicEQ2, parametricEQ2, buffer, m, n);
    run (cabinet, buffer, m, n);
}

void EffectChain::processPostSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    run (compressor2, buffer, m, n);
    run (flanger2, buffer, m, n);
    run (phaser2, buffer, m, n);
    run (wah2, buffer, m, n);
    run (tremolo, buffer, m, n);
}

void EffectChain::processSpace (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    run (reverb, buffer, m, n);

    // The delay has one entry; on a mono bus the one channel is both its left and its right.
    auto* left = buffer.getWritePointer (0);
    delay.process (left, m >= 2 ? buffer.getWritePointer (1) : left, n);
}

void EffectChain::processLooperAndLimiter (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    // "looperLimiterSwapped" puts the limiter before the looper step, else after it.
    const bool limiterFirst = rawValue (looperLimiterSwapped, 0.0f) > 0.5f;

    if (limiterFirst)
        run (limiter, buffer, m, n);

    processLooperStep (buffer, m, n);

    if (! limiterFirst)
        run (limiter, buffer, m, n);
}

void EffectChain::processLooperStep (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    // The process-wide mode decides, not the instance's own setting: switching one instance to the
    // simple looper switches every instance of the process at its next block.
    if (SettingsManager::getInstance().getLooperMode() != LooperMode::advancedLooper)
    {
        run (looper, buffer, m, n);
        return;
    }

    run (advancedLooper, buffer, m, n);

    // A slot sent to the input: its audio of this block reaches the input of the next one.
    if (advancedLooper.isFeedbackReady())
    {
        const auto& sent = advancedLooper.getFeedbackBuffer();
        const auto k = juce::jmin (sent.getNumSamples(), n);

        if (feedback.getNumSamples() < k)
            feedback.setSize (2, k, false, false, true); // only for a host exceeding its block size

        for (int ch = 0; ch < juce::jmin (sent.getNumChannels(), m, feedback.getNumChannels()); ++ch)
            feedback.copyFrom (ch, 0, sent, ch, 0, k);

        feedbackSamples = k;
        feedbackPending = true;
    }
}

void EffectChain::removeNonFinite (juce::AudioBuffer<float>& buffer, int m, int n) noexcept
{
    for (int ch = 0; ch < m; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        int i = 0;

       #if defined (__SSE2__)
        // Four samples at a time: a lane whose exponent bits are all ones is masked to +0.
        const auto exponentBits = _mm_set1_epi32 (0x7f800000);

        for (; i + 4 <= n; i += 4)
        {
            const auto v = _mm_loadu_ps (data + i);
            const auto nonFinite = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (v), exponentBits), exponentBits);
            _mm_storeu_ps (data + i, _mm_andnot_ps (_mm_castsi128_ps (nonFinite), v));
        }
       #endif

        for (; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));

            if ((bits & 0x7f800000u) == 0x7f800000u)
                data[i] = 0.0f;
        }
    }
}

} // namespace bo
