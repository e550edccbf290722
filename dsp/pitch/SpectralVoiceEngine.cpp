#include "SpectralVoiceEngine.h"

#include <cmath>

namespace bo::dsp::pitch
{

/** One background thread per process that builds new spectral configurations. */
struct SpectralVoiceEngine::Worker : public juce::TimeSliceThread
{
    Worker() : juce::TimeSliceThread ("Spectral pitch setup") { startThread(); }
    ~Worker() override { stopThread (4000); }
};

namespace
{
    constexpr float silentLevel = 1.0e-4f;

    /** Releases a spin lock that was taken with tryEnter. */
    struct SpinLockRelease
    {
        juce::SpinLock& lock;
        ~SpinLockRelease() { lock.exit(); }
    };
}

SpectralVoiceEngine::SpectralVoiceEngine()
{
    const float initial[] = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    for (size_t v = 0; v < levels.size(); ++v)
        levels[v].store (initial[v]);

    worker->addTimeSliceClient (this);
}

SpectralVoiceEngine::~SpectralVoiceEngine()
{
    worker->removeTimeSliceClient (this);
}

std::pair<int, int> SpectralVoiceEngine::blockAndInterval (int b, int i, double rate) noexcept
{
    if (b > 0 && i > 0)
    {
        if (i > b)
            i = std::max (16, b / 4);

        return { std::max (64, b), std::max (16, i) };
    }

    if (b > 0)
    {
        const int block = std::max (64, b);
        return { block, std::max (16, block / 4) };
    }

    if (i > 0)
    {
        const int interval = std::max (16, i);
        return { 4 * interval, interval };
    }

    const auto sr = (float) rate;
    return { (int) (sr * 0.12f), (int) (sr * 0.03f) };
}

void SpectralVoiceEngine::updateLatency() noexcept
{
    const auto [block, interval] = blockAndInterval (blockSamples.load(), intervalSamples.load(), sampleRate.load());
    latency.store (block + (splitComputation.load() ? interval : 0));
}

std::unique_ptr<SpectralVoiceEngine::Configuration> SpectralVoiceEngine::build (juce::uint32 generation) const
{
    auto c = std::make_unique<Configuration>();
    const auto [block, interval] = blockAndInterval (blockSamples.load(), intervalSamples.load(), sampleRate.load());

    c->block = block;
    c->interval = interval;
    c->split = splitComputation.load();
    c->generation = generation;
    c->stretcher.configure (2, block, interval, c->split);
    c->stretcher.reset();
    applySettings (c->stretcher);
    c->latency = c->stretcher.getLatency();
    c->dryRing.setSize (2, c->latency + maximumBlockSize.load());
    c->dryRing.clear();
    return c;
}

void SpectralVoiceEngine::install (std::unique_ptr<Configuration> fresh)
{
    const auto generation = fresh->generation;

    {
        // A build that finished after the same or a newer one was installed is dropped: a
        // generation swapped in twice would restart the running stretcher mid-stream, and one
        // overtaken by a newer request would undo it.
        const juce::SpinLock::ScopedLockType sl (lock);

        if (current != nullptr && current->generation >= generation)
            return;

        std::swap (current, fresh);
        installedGeneration.store (generation);
    }

    // The old configuration is destroyed here, off the audio thread and outside the lock.
}

bool SpectralVoiceEngine::isConfigurationCurrent() const noexcept
{
    return installedGeneration.load() == requestedGeneration.load();
}

void SpectralVoiceEngine::requestConfiguration()
{
    const auto generation = ++requestedGeneration;
    updateLatency();

    // On the message thread the new configuration is built at once; from any other thread (a
    // host automating from its audio thread) the background worker builds it. The worker takes
    // only the requests handed to it, so it never builds a second copy of one being built here.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (prepared.load())
            install (build (generation));
    }
    else
    {
        workerGeneration.store (generation);
    }
}

int SpectralVoiceEngine::useTimeSlice()
{
    if (prepared.load())
    {
        const auto generation = workerGeneration.load();

        // Only the latest request is built; one that a later request (from any thread) or a
        // prepare has overtaken is left alone.
        if (generation != 0 && requestedGeneration.load() == generation && installedGeneration.load() != generation)
        {
            auto fresh = build (generation);

            // A newer request made meanwhile is built on the next slice.
            if (requestedGeneration.load() == generation)
                install (std::move (fresh));

            return 0;
        }
    }

    // Requests from other threads are looked for ten times a second. A request only records a
    // number (the thread that makes it may be a host's audio thread, which must not take the
    // worker's lock to wake it), and the old configuration plays on until the new one is built, so
    // a shorter wait would only wake the process more often while nothing changes.
    return 100;
}

void SpectralVoiceEngine::setBlockSamples (int samples)
{
    if (blockSamples.exchange (samples) == samples && prepared.load())
        return;

    requestConfiguration();
}

void SpectralVoiceEngine::setIntervalSamples (int samples)
{
    if (intervalSamples.exchange (samples) == samples && prepared.load())
        return;

    requestConfiguration();
}

void SpectralVoiceEngine::setSplitComputation (bool on)
{
    if (splitComputation.exchange (on) == on && prepared.load())
        return;

    requestConfiguration();
}

void SpectralVoiceEngine::applySettings (FiveVoiceStretcher& s) const noexcept
{
    const auto rate = (float) sampleRate.load (std::memory_order_relaxed);
    const auto shift = semitones.load (std::memory_order_relaxed);
    const auto limit = tonalityLimit.load (std::memory_order_relaxed) / rate;

    for (int k = 0; k < FiveVoiceStretcher::numVoices; ++k)
    {
        auto& voice = s.voiceSettings[(size_t) k];
        voice.ratio = std::pow (2.0f, (shift + 12.0f * (float) (k - 2)) / 12.0f);
        voice.tonalityLimit = limit > 0.0f ? limit / std::sqrt (voice.ratio) : 1.0f;
    }

    const auto factor = formantFactor.load (std::memory_order_relaxed);
    s.formantFactor = factor;
    s.formantFactorInverse = 1.0f / factor;
    s.formantCompensation = formantCompensate.load (std::memory_order_relaxed);
    s.formantBase = formantBase.load (std::memory_order_relaxed) / rate;
}

void SpectralVoiceEngine::prepare (double newSampleRate, int newMaximumBlockSize)
{
    newMaximumBlockSize = std::max (1, newMaximumBlockSize);
    const bool sameFormat = prepared.load() && newSampleRate == sampleRate.load() && newMaximumBlockSize == maximumBlockSize.load();

    sampleRate.store (newSampleRate);
    maximumBlockSize.store (newMaximumBlockSize);
    fadeStep = 1.0f / ((float) newSampleRate * 0.0058f);
    voiceBuffers.setSize (2 * FiveVoiceStretcher::numVoices, newMaximumBlockSize);
    updateLatency();

    if (sameFormat)
    {
        // A reset with the same format (also after a state load, on the audio thread): the
        // configuration in use starts again from silence without allocating; a configuration
        // requested meanwhile is being built elsewhere.
        const juce::SpinLock::ScopedLockType sl (lock);

        if (current != nullptr)
        {
            current->stretcher.reset();
            current->dryRing.clear();
            current->ringIndex = 0;
        }
    }
    else
    {
        install (build (++requestedGeneration));
        prepared.store (true);
    }

    for (size_t v = 0; v < levels.size(); ++v)
        fades[v] = targets[v] = levels[v].load() >= silentLevel ? 1.0f : 0.0f;
}

void SpectralVoiceEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (! lock.tryEnter())
        return; // being reconfigured: the block passes unchanged

    const SpinLockRelease release { lock };
    auto* config = current.get();

    if (config == nullptr)
        return;

    auto& stretcher = config->stretcher;
    applySettings (stretcher);
    const int n = std::min (numSamples, voiceBuffers.getNumSamples());

    bool anyActive = false;
    std::array<float, 5> level {};

    for (size_t v = 0; v < levels.size(); ++v)
    {
        level[v] = levels[v].load (std::memory_order_relaxed);
        targets[v] = level[v] >= silentLevel ? 1.0f : 0.0f;
        const bool active = level[v] >= silentLevel || fades[v] > silentLevel;
        stretcher.voiceSettings[v].active = active;
        anyActive = anyActive || active;
    }

    const auto dry = dryLevel.load (std::memory_order_relaxed);
    const bool delayed = delayDry.load (std::memory_order_relaxed) && config->latency > 0;
    auto& ring = config->dryRing;
    const int ringLength = ring.getNumSamples();

    if (! anyActive && ! delayed)
    {
        // No voices and an undelayed dry: a gain on the input. The dry ring still takes the input,
        // so a voice or the delay switched on later reads real history.
        for (int i = 0; i < n; ++i)
        {
            ring.setSample (0, config->ringIndex, left[i]);
            ring.setSample (1, config->ringIndex, right[i]);
            config->ringIndex = config->ringIndex + 1 == ringLength ? 0 : config->ringIndex + 1;
        }

        if (dry < silentLevel)
        {
            juce::FloatVectorOperations::clear (left, n);
            juce::FloatVectorOperations::clear (right, n);
        }
        else if (dry < 0.9999f)
        {
            juce::FloatVectorOperations::multiply (left, dry, n);
            juce::FloatVectorOperations::multiply (right, dry, n);
        }

        return;
    }

    if (anyActive)
    {
        voiceBuffers.clear (0, n);
        const float* in[] = { left, right };
        float* channelsOf[FiveVoiceStretcher::numVoices][2];
        float* const* outs[FiveVoiceStretcher::numVoices];

        for (int v = 0; v < FiveVoiceStretcher::numVoices; ++v)
        {
            channelsOf[v][0] = voiceBuffers.getWritePointer (2 * v);
            channelsOf[v][1] = voiceBuffers.getWritePointer (2 * v + 1);
            outs[v] = channelsOf[v];
        }

        stretcher.process (in, n, outs);
    }

    for (int i = 0; i < n; ++i)
    {
        const int index = config->ringIndex;
        ring.setSample (0, index, left[i]);
        ring.setSample (1, index, right[i]);

        float sumLeft = 0.0f, sumRight = 0.0f;

        for (int v = 0; v < FiveVoiceStretcher::numVoices; ++v)
        {
            auto& fade = fades[(size_t) v];
            const auto target = targets[(size_t) v];
            fade = target > fade ? std::min (target, fade + fadeStep) : std::max (target, fade - fadeStep);
            const auto g = fade * level[(size_t) v];

            if (anyActive && g >= silentLevel)
            {
                sumLeft += g * voiceBuffers.getSample (2 * v, i);
                sumRight += g * voiceBuffers.getSample (2 * v + 1, i);
            }
        }

        float dryLeft = left[i], dryRight = right[i];

        if (delayed)
        {
            const int read = (index - config->latency + ringLength) % ringLength;
            dryLeft = ring.getSample (0, read);
            dryRight = ring.getSample (1, read);
        }

        left[i] = dryLeft * dry + sumLeft;
        right[i] = dryRight * dry + sumRight;
        config->ringIndex = index + 1 == ringLength ? 0 : index + 1;
    }
}

} // namespace bo::dsp::pitch
