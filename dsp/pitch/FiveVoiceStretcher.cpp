#include "FiveVoiceStretcher.h"
#include "FastMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace bo::dsp::pitch
{

namespace
{
    constexpr int noBlockYet = INT_MAX;
}

FiveVoiceStretcher::FiveVoiceStretcher()
    : random (std::random_device{}())
{
}

void FiveVoiceStretcher::configure (int newChannels, int block, int interval, bool splitComputation)
{
    channels = std::max (1, newChannels);
    split = splitComputation;

    analysis.configure (channels, block, interval, interval + 1);

    // The six transforms run one after another on the audio thread: the voices' share the
    // analysis transform's FFT, windows and frame scratch.
    for (auto& v : voices)
        v.synthesis.configureLike (analysis, channels, 0);

    fftSize = analysis.getFftSize();
    bins = analysis.getBins();
    longStep = (int) std::lround ((double) fftSize / analysis.getInterval());
    turnStride = bins / 8 + 2 + longStep;
    nearTurns.assign ((size_t) channels * (size_t) turnStride, {});
    nearPositions.assign ((size_t) turnStride, {});
    sourcePositions.assign ((size_t) bins, {});
    sourceTurns.assign ((size_t) bins, {});
    mainLobe = analysis.getMainLobeBins();
    farPositions.assign ((size_t) turnStride, {});
    farTurns.assign ((size_t) channels * (size_t) turnStride, {});
    const auto size = (size_t) channels * (size_t) bins;

    input.assign (size, {});
    previousInput.assign (size, {});
    inputEnergy.assign (size, 0.0f);
    energy.assign ((size_t) bins, 0.0f);
    smoothedEnergy.assign ((size_t) bins, 0.0f);
    envelope.assign ((size_t) bins + 2, 0.0f);
    peaks.clear();
    peaks.reserve ((size_t) bins / 2 + 1);
    peakSources.clear();
    peakSources.reserve ((size_t) bins / 2 + 1);

    // Phase advance of each bin's centre frequency over one interval.
    rotation.resize ((size_t) bins);

    for (int b = 0; b < bins; ++b)
        rotation[(size_t) b] = std::polar (1.0f, (float) (juce::MathConstants<double>::twoPi * (b + 0.5) * analysis.getInterval() / fftSize));

    for (auto& v : voices)
    {
        v.output.assign (size, {});
        v.predictionInput.assign (size, {});
        v.inputEnergy.assign (size, 0.0f);
        v.predictionEnergy.assign (size, 0.0f);
        v.map.assign ((size_t) bins, {});
    }

    resetScheduling();
}

void FiveVoiceStretcher::resetScheduling() noexcept
{
    samplesSinceBlock = noBlockYet;
    totalSteps = step = 0;
    newSpectrum = reanalysePrevious = mappedFrequencies = processFormants = false;
}

void FiveVoiceStretcher::clearBins() noexcept
{
    std::fill (input.begin(), input.end(), Complex());
    std::fill (previousInput.begin(), previousInput.end(), Complex());
    std::fill (inputEnergy.begin(), inputEnergy.end(), 0.0f);
    std::fill (energy.begin(), energy.end(), 0.0f);
    std::fill (smoothedEnergy.begin(), smoothedEnergy.end(), 0.0f);

    for (auto& v : voices)
    {
        std::fill (v.output.begin(), v.output.end(), Complex());
        std::fill (v.predictionInput.begin(), v.predictionInput.end(), Complex());
        std::fill (v.inputEnergy.begin(), v.inputEnergy.end(), 0.0f);
        std::fill (v.predictionEnergy.begin(), v.predictionEnergy.end(), 0.0f);
    }
}

void FiveVoiceStretcher::reset() noexcept
{
    analysis.reset();

    for (auto& v : voices)
    {
        v.synthesis.reset();
        v.readsThisBlock = 0;
    }

    clearBins();
    previousInputOffset = -1;
    silenceCounter = 0;
    resetScheduling();
    weightedEstimate = averageWeight = 0.0f;
}

//==================================================================================================
void FiveVoiceStretcher::process (const float* const* in, int n, float* const* const* out) noexcept
{
    const int interval = analysis.getInterval();

    double sum = 0.0;

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            sum += (double) in[ch][i] * in[ch][i];

    if (sum < 1.0e-15)
    {
        if (silenceCounter >= 2L * analysis.getBlock())
        {
            // Long silence: the voices pass the (silent) input and the spectral work stops; the
            // first loud call starts a fresh block at once.
            if (firstSilence)
            {
                firstSilence = false;
                resetScheduling();
                clearBins();
            }

            for (int v = 0; v < numVoices; ++v)
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        out[v][ch][i] = voiceSettings[(size_t) v].active ? in[ch][i] : 0.0f;

            analysis.writeInput (in, 0, n);
            previousInputOffset = std::max (previousInputOffset - n, -1000000000);
            return;
        }

        silenceCounter += n;
    }
    else
    {
        silenceCounter = 0;
        firstSilence = true;
    }

    inputWritten = 0;

    // In runs from a block start (or the start of the call) to the next block start (or the end
    // of the call). What a run reads from the voices does not depend on when, within the run,
    // the block's steps run: without split computation they all run at the block's first sample,
    // before its reads; with it, the syntheses add a whole interval ahead of the read position
    // (by the reads made so far), past everything this block still reads. So each run first runs
    // the steps that are due by its last sample, then reads its samples in one go.
    for (int o = 0; o < n;)
    {
        if (samplesSinceBlock >= interval)
            startBlock (in, o);

        const int run = std::min (n - o, interval - samplesSinceBlock);
        int target = totalSteps;

        if (split)
            target = std::min (totalSteps, (int) std::floor ((double) (samplesSinceBlock + run) / interval * (totalSteps + 0.999)));

        while (step < target)
            runStep (step++);

        samplesSinceBlock += run;

        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = voices[(size_t) v];

            if (voiceSettings[(size_t) v].active)
            {
                voice.synthesis.readOutputs (out[v], o, run);
                voice.readsThisBlock += run;
            }
            else
            {
                for (int ch = 0; ch < channels; ++ch)
                    std::fill (out[v][ch] + o, out[v][ch] + o + run, 0.0f);
            }
        }

        o += run;
    }

    analysis.writeInput (in, inputWritten, n - inputWritten);
    inputWritten = n;
    previousInputOffset = std::max (previousInputOffset - n, -1000000000);
}

void FiveVoiceStretcher::startBlock (const float* const* in, int offset) noexcept
{
    const int interval = analysis.getInterval();

    samplesSinceBlock = 0;
    step = totalSteps = 0;

    const int inputInterval = offset - previousInputOffset;
    previousInputOffset = offset;

    analysis.writeInput (in, inputWritten, offset - inputWritten);
    inputWritten = offset;
    analysis.stashInput();

    for (auto& v : voices)
        v.readsThisBlock = 0;

    newSpectrum = inputInterval > 0;
    mappedFrequencies = std::any_of (voiceSettings.begin(), voiceSettings.end(), [] (const Voice& v) { return v.ratio != 1.0f; });
    reanalysePrevious = newSpectrum && std::abs (inputInterval - interval) > 1;
    processFormants = formantFactor != 1.0f || (formantCompensation && mappedFrequencies);
    timeFactor = (float) interval / (float) std::max (1, inputInterval);

    activeCount = 0;

    for (int v = 0; v < numVoices; ++v)
        if (voiceSettings[(size_t) v].active)
            activeList[(size_t) activeCount++] = v;

    if (reanalysePrevious)  totalSteps += channels + 1;
    if (newSpectrum)        totalSteps += channels + 1 + 1;              // analysis, copy, final copy
    totalSteps += 4 + activeCount;                                        // energy, peaks and map
    if (processFormants)    totalSteps += 3 * activeCount;
    totalSteps += activeCount * channels + 8 * activeCount;              // prediction, re-prediction
    totalSteps += 1 + channels;                                           // spectra to the syntheses, synthesis
}

void FiveVoiceStretcher::runStep (int s) noexcept
{
    // Walks the block's step list in order; each section knows its own length.
    auto section = [&s] (int length) { if (s < length) return true; s -= length; return false; };

    // The analyses write straight into the shared bins, and the syntheses read the voices' bins
    // where they are, so the steps that would copy them between the transforms and the bins have
    // nothing left to do; they stay in the list, so that split computation spreads the work as
    // before.
    if (reanalysePrevious)
    {
        if (section (channels))
        {
            analysis.analyse (s, analysis.getInterval(), previousInput.data() + (size_t) s * (size_t) bins);
            return;
        }

        if (section (1))
            return;
    }

    if (newSpectrum)
    {
        if (section (channels))
        {
            analysis.analyse (s, 0, input.data() + (size_t) s * (size_t) bins);
            return;
        }

        if (section (1))
            return;
    }

    if (section (4)) { energyStep (s); return; }
    if (section (activeCount)) { peaksAndMap (activeList[(size_t) s]); return; }

    if (processFormants && section (3 * activeCount)) { formantStep (activeList[(size_t) (s / 3)], s % 3); return; }

    if (section (activeCount * channels)) { predict (activeList[(size_t) (s / channels)], s % channels); return; }
    if (section (8 * activeCount)) { rePredict (activeList[(size_t) (s / 8)], s % 8); return; }

    if (newSpectrum && section (1)) { std::copy (input.begin(), input.end(), previousInput.begin()); return; }

    if (section (1))
        return;

    if (section (channels))
    {
        for (int a = 0; a < activeCount; ++a)
        {
            auto& v = voices[(size_t) activeList[(size_t) a]];
            const int ahead = split ? std::max (0, analysis.getInterval() - v.readsThisBlock) : 0;
            v.synthesis.synthesise (s, ahead, v.output.data() + (size_t) s * (size_t) bins);
        }
    }
}

//==================================================================================================
void FiveVoiceStretcher::energyStep (int k) noexcept
{
    if (k == 0)
    {
        for (int b = 0; b < bins; ++b)
        {
            float e = 0.0f;

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto idx = (size_t) ch * (size_t) bins + (size_t) b;
                inputEnergy[idx] = std::norm (input[idx]);
                e += inputEnergy[idx];
            }

            energy[(size_t) b] = smoothedEnergy[(size_t) b] = e;
        }

        smoothingCarry = 0.0f;
        return;
    }

    if (k == 3)
    {
        findPeaks();
        return;
    }

    // A two-way one-pole smoothing across frequency (about half a hop's worth of bins wide):
    // bins above it are peak candidates.
    const float s = 1.0f / (1.0f + 0.5f * (float) fftSize / (float) analysis.getInterval());

    for (int b = bins - 1; b >= 0; --b)
    {
        smoothingCarry += (smoothedEnergy[(size_t) b] - smoothingCarry) * s;
        smoothedEnergy[(size_t) b] = smoothingCarry;
    }

    for (int b = 0; b < bins; ++b)
    {
        smoothingCarry += (smoothedEnergy[(size_t) b] - smoothingCarry) * s;
        smoothedEnergy[(size_t) b] = smoothingCarry;
    }
}

void FiveVoiceStretcher::findPeaks() noexcept
{
    // Each maximal run of bins above the smoothed energy is one peak, shared by every voice.
    peakSources.clear();

    for (int b = 0; b < bins;)
    {
        if (! (energy[(size_t) b] > smoothedEnergy[(size_t) b]))
        {
            ++b;
            continue;
        }

        double weighted = 0.0, total = 0.0;
        int strongest = b;

        for (; b < bins && energy[(size_t) b] > smoothedEnergy[(size_t) b]; ++b)
        {
            weighted += (double) b * energy[(size_t) b];
            total += energy[(size_t) b];

            if (energy[(size_t) b] > energy[(size_t) strongest])
                strongest = b;
        }

        if (peakSources.size() < peakSources.capacity())
            peakSources.push_back (peakSource (strongest, (float) (weighted / total)));
    }
}

float FiveVoiceStretcher::peakSource (int strongest, float centroid) const noexcept
{
    // A peak's energy-weighted centre is off by up to half a bin, and the map moves the partial by
    // (ratio - 1) times its position, so a voice would play out of tune by that much for as long
    // as the note lasts. The phase advance of the strongest bin over the interval, less that of
    // the bin's own centre frequency, gives the partial's true distance from the bin instead.
    // Without a new spectrum, or when the advance points outside the bin's neighbours (no single
    // steady partial there), the centre is kept.
    if (! newSpectrum)
        return centroid;

    Complex change;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto idx = (size_t) ch * (size_t) bins + (size_t) strongest;
        change += multiplyConjugate (input[idx], previousInput[idx]);
    }

    change = multiplyConjugate (change, rotation[(size_t) strongest]);

    if (! (std::norm (change) > 0.0f))
        return centroid;

    const auto binsPerRadian = (float) fftSize / ((float) juce::MathConstants<double>::twoPi * (float) analysis.getInterval());
    const auto offset = angleOf (change) * binsPerRadian;
    return std::abs (offset) <= 1.0f ? (float) strongest + offset : centroid;
}

void FiveVoiceStretcher::peaksAndMap (int v) noexcept
{
    const auto& settings = voiceSettings[(size_t) v];
    auto& map = voices[(size_t) v].map;
    const float F = (float) fftSize;
    const float limit = settings.tonalityLimit, ratio = settings.ratio;

    // Each peak mapped to its transposed position (a constant offset above the tonality limit).
    peaks.clear();

    for (const auto p : peakSources)
    {
        const auto f = (p + 0.5f) / F;
        const auto mapped = f > limit ? (ratio - 1.0f) * limit + f : ratio * f;
        peaks.push_back ({ p, mapped * F - 0.5f });
    }

    if (peaks.empty())
    {
        for (int b = 0; b < bins; ++b)
            map[(size_t) b] = { (float) b, 1.0f };

        return;
    }

    // Below the first peak and above the last: constant offsets; between two peaks: a smooth
    // (cubic) blend of their offsets, with its slope as the frequency gradient. The blend leaves
    // each peak's main lobe at its own offset (where two lobes overlap, up to the midpoint), so
    // every bin of a partial turns at the partial's mapped frequency: bins of one partial turning
    // at different rates would beat against each other and pull the pitch.
    const auto& first = peaks.front();

    for (int b = 0; b < std::min (bins, (int) std::ceil (first.target)); ++b)
        map[(size_t) b] = { (float) b + first.source - first.target, 1.0f };

    for (size_t j = 0; j + 1 < peaks.size(); ++j)
    {
        const auto& lo = peaks[j];
        const auto& hi = peaks[j + 1];
        const auto span = hi.target - lo.target;
        const auto d = (hi.source - hi.target) - (lo.source - lo.target);
        const auto kept = std::min (mainLobe, 0.5f * span);
        const auto start = lo.target + kept, blend = span - 2.0f * kept;

        for (int b = std::max (0, (int) std::ceil (lo.target)); b < std::min (bins, (int) std::ceil (hi.target)); ++b)
        {
            const auto x = (float) b - start;
            const auto r = blend > 0.0f ? juce::jlimit (0.0f, 1.0f, x / blend) : (x < 0.0f ? 0.0f : 1.0f);
            const auto h = r * r * (3.0f - 2.0f * r);
            const auto slope = blend > 0.0f ? 6.0f * r * (1.0f - r) * d / blend : 0.0f;
            map[(size_t) b] = { (float) b + (lo.source - lo.target) + h * d, 1.0f + slope };
        }
    }

    const auto& last = peaks.back();

    for (int b = std::max (0, (int) last.target); b < bins; ++b)
        map[(size_t) b] = { (float) b + last.source - last.target, 1.0f };
}

void FiveVoiceStretcher::formantStep (int v, int k) noexcept
{
    const float F = (float) fftSize;

    if (k == 0)
    {
        for (int b = 0; b < bins; ++b)
        {
            float e = 0.0f;

            for (int ch = 0; ch < channels; ++ch)
                e += inputEnergy[(size_t) ch * (size_t) bins + (size_t) b];

            envelope[(size_t) b] = e;
        }

        envelope[(size_t) bins] = envelope[(size_t) bins + 1] = 0.0f;

        if (formantBase > 0.0f)
        {
            frequencyEstimate = formantBase * F - 0.5f;
            return;
        }

        // The fundamental (in bins) from the three strongest local maxima: a strong second or
        // third peak at a sensible distance replaces the estimate by its remainder.
        int p1 = 0, p2 = 0, p3 = 0;

        for (int b = 1; b < bins - 1; ++b)
        {
            const auto e = envelope[(size_t) b];

            if (! (e >= envelope[(size_t) b - 1] && e > envelope[(size_t) b + 1]))
                continue;

            if (e > envelope[(size_t) p1])       { p3 = p2; p2 = p1; p1 = b; }
            else if (e > envelope[(size_t) p2])  { p3 = p2; p2 = b; }
            else if (e > envelope[(size_t) p3])  { p3 = b; }
        }

        int estimate = p1;

        auto refine = [&] (int other, float share)
        {
            if (envelope[(size_t) other] > share * envelope[(size_t) p1])
            {
                const int d = std::abs (other - estimate);

                if (d > estimate / 8 && d < 7 * estimate / 8 && d > 0)
                    estimate %= d;
            }
        };

        refine (p2, 0.1f);
        refine (p3, 0.01f);

        const auto weight = envelope[(size_t) p1];
        weightedEstimate += ((float) estimate * weight - weightedEstimate) * 0.25f;
        averageWeight += (weight - averageWeight) * 0.25f;
        frequencyEstimate = weightedEstimate / (averageWeight + 1.0e-30f);
        return;
    }

    if (k == 1)
    {
        // Envelope: peak-hold passes with a decay per bin set by the fundamental, then the same
        // from below, so the envelope follows the partials' tops without their gaps.
        // An estimate of 0 (a silent spectrum) gives no decay; kept just above 0 so that its
        // reciprocal in the lower passes stays finite (0 x infinity would fill the envelope, and
        // from there the voices, with NaN).
        float decay = std::max (std::numeric_limits<float>::min(), 1.0f - 1.0f / (frequencyEstimate * 0.5f + 1.0f));
        float carry = 0.0f;

        for (int pass = 0; pass < 8; ++pass)
        {
            if (pass == 4)
                decay = 1.0f / decay;

            const bool down = (pass % 2) == 0;

            for (int i = 0; i < bins; ++i)
            {
                const int b = down ? bins - 1 - i : i;
                auto& e = envelope[(size_t) b];
                carry = pass < 4 ? std::max (carry * decay, e) : std::min (carry * decay, e);
                e = carry;
            }
        }

        return;
    }

    const auto& settings = voiceSettings[(size_t) v];
    const float limit = settings.tonalityLimit, ratio = settings.ratio;
    auto& voiceEnergy = voices[(size_t) v].inputEnergy;

    for (int b = 0; b < bins; ++b)
    {
        auto f = ((float) b + 0.5f) / F;

        if (formantCompensation)
            f = f > limit ? (ratio - 1.0f) * limit + f : ratio * f;

        auto g = f * formantFactorInverse;

        if (g > limit)
            g = (1.0f - formantFactor) * limit + f;

        const auto x = g * F - 0.5f;
        float value = 0.0f;

        if (x >= 0.0f)
        {
            const auto position = std::min (x, (float) bins);
            const auto j = (int) position;
            const auto u = position - (float) j;
            value = envelope[(size_t) j] * (1.0f - u) + envelope[(size_t) std::min (j + 1, bins + 1)] * u;
        }

        const auto scale = value / (envelope[(size_t) b] + 1.0e-30f);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto idx = (size_t) ch * (size_t) bins + (size_t) b;
            voiceEnergy[idx] = scale * inputEnergy[idx];
        }
    }
}

void FiveVoiceStretcher::placeSources (int v) noexcept
{
    const auto* map = voices[(size_t) v].map.data();
    auto* positions = sourcePositions.data();
    auto* turns = sourceTurns.data();

    for (int b = 0; b < bins; ++b)
        positions[b] = BinPosition::of (map[b].source);

    // The phase advance over the interval that moves a partial from its source position to bin b.
    // Its whole turns are dropped in double precision, so that far-moved bins keep their fraction
    // of a turn exactly. Both loops are straight, so the compiler runs them several bins at a time
    // (the turns are written as pairs of floats: it does not do that for complex stores).
    if (! newSpectrum)
    {
        std::fill (turns, turns + bins, Complex (1.0f));
        return;
    }

    const auto turnsPerBin = (double) analysis.getInterval() / (double) fftSize;
    auto* parts = reinterpret_cast<float*> (turns);

    for (int b = 0; b < bins; ++b)
    {
        const auto t = ((double) b - (double) map[b].source) * turnsPerBin;
        const auto turn = phasor ((float) (t - (double) (int) t));
        parts[2 * b] = turn.real();
        parts[2 * b + 1] = turn.imag();
    }
}

void FiveVoiceStretcher::predict (int v, int ch) noexcept
{
    // The voice's steps run channel after channel: the first one places the map's sources and
    // their turns for the others.
    if (ch == 0)
        placeSources (v);

    auto& voice = voices[(size_t) v];
    const auto offset = (size_t) ch * (size_t) bins;
    const auto* energySource = (processFormants ? voice.inputEnergy.data() : inputEnergy.data()) + offset;
    const auto* in = input.data() + offset;
    const auto* prev = previousInput.data() + offset;
    const auto* map = voice.map.data();
    auto* predictionEnergy = voice.predictionEnergy.data() + offset;
    auto* predictionInput = voice.predictionInput.data() + offset;
    auto* out = voice.output.data() + offset;
    const auto* positions = sourcePositions.data();
    const auto* turns = sourceTurns.data();

    for (int b = 0; b < bins; ++b)
    {
        const auto at = positions[b];
        const auto turn = turns[b];

        const auto e = std::max (0.0f, map[b].gradient) * at.sample (energySource, bins);
        const auto e0 = predictionEnergy[b];
        predictionEnergy[b] = e;

        const auto current = at.sample (in, bins);
        const auto previous = at.sample (prev, bins);
        predictionInput[b] = current;

        // Advance the voice's previous output by the source's phase change over the interval,
        // turned on by the distance from the source position to the bin.
        const auto change = multiply (multiplyConjugate (current, previous), turn);
        out[b] = multiply (out[b], change) * (1.0f / (std::max (e, e0) + 1.0e-15f));
    }
}

float FiveVoiceStretcher::nextTimeFactor() noexcept
{
    const auto t = std::max (0.5f, timeFactor);

    if (t <= 2.0f)
        return t;

    return (float) (random() >> 8) * 5.9604645e-8f * (2.0f * t - 4.0f) + (4.0f - t);
}

FiveVoiceStretcher::Complex FiveVoiceStretcher::normalised (Complex phase, float e, Complex fallback) noexcept
{
    auto norm = std::norm (phase);

    if (norm <= 1.0e-15f)
    {
        phase = fallback;
        norm = std::norm (fallback) + 1.0e-15f;
    }

    return phase * std::sqrt (e / norm);
}

int FiveVoiceStretcher::mainChannel (const VoiceState& voice, int b) const noexcept
{
    // The channel with the largest prediction energy (the first wins ties), chosen without
    // branches: it changes unpredictably from bin to bin.
    const auto* energies = voice.predictionEnergy.data() + b;
    int main = 0;
    float largest = energies[0];

    for (int ch = 1; ch < channels; ++ch)
    {
        const auto e = energies[(size_t) ch * (size_t) bins];
        main ^= (main ^ ch) & -(int) (e > largest);
        largest = std::max (largest, e);
    }

    return main;
}

void FiveVoiceStretcher::setOutputs (VoiceState& voice, int b, int main, Complex phase) noexcept
{
    // The main channel takes the phase at its predicted energy; every other channel keeps its
    // phase difference to the main channel's prediction input.
    const auto mainIndex = (size_t) main * (size_t) bins + (size_t) b;
    const auto pb = voice.predictionInput[mainIndex];
    const auto mainOutput = normalised (phase, voice.predictionEnergy[mainIndex], pb);
    voice.output[mainIndex] = mainOutput;

    for (int i = 1; i < channels; ++i)
    {
        const int ch = main + i < channels ? main + i : main + i - channels;
        const auto idx = (size_t) ch * (size_t) bins + (size_t) b;
        const auto own = voice.predictionInput[idx];
        voice.output[idx] = normalised (multiply (mainOutput, multiplyConjugate (own, pb)), voice.predictionEnergy[idx], own);
    }
}

// Re-prediction: each bin's phase comes from its neighbours (one bin and one "long step" of bins
// away on each side): every neighbour's output turned by the input's phase difference between the
// two positions, which is the main channel's prediction input times the conjugate input at the
// neighbour's source position moved back by the time factor (once or a long step of times).
void FiveVoiceStretcher::rePredict (int v, int k) noexcept
{
    if (std::max (0.5f, timeFactor) > 2.0f)
    {
        rePredictDrawn (v, k);
        return;
    }

    auto& voice = voices[(size_t) v];
    const int from = bins * k / 8, to = bins * (k + 1) / 8;
    prepareTurns (voice, from, std::min (bins, to + longStep));

    for (int b = from; b < to; ++b)
    {
        const int main = mainChannel (voice, b);
        const auto* y = voice.output.data() + (size_t) main * (size_t) bins;
        const auto turn = (size_t) main * (size_t) turnStride + (size_t) (b - from);
        const auto* near = nearTurns.data() + turn;
        const auto* far = farTurns.data() + turn;
        Complex phase;

        if (b >= 1)
        {
            phase += multiply (y[b - 1], near[0]);

            if (b >= longStep)
                phase += multiply (y[b - longStep], far[0]);
        }

        if (b < bins - 1)
        {
            phase += multiplyConjugate (y[b + 1], near[1]);

            if (b < bins - longStep)
                phase += multiplyConjugate (y[b + longStep], far[longStep]);
        }

        setOutputs (voice, b, main, phase);
    }
}

void FiveVoiceStretcher::prepareTurns (const VoiceState& voice, int from, int end) noexcept
{
    // With one time factor for all bins, a bin's turn towards its lower neighbours is the
    // conjugate of the turn its upper neighbours use towards it: both are worked out once per bin
    // and channel, before the serial pass over the bins, for the pass's bins and a long step beyond.
    const auto t = std::max (0.5f, timeFactor), longTime = (float) longStep * t;
    const auto* map = voice.map.data() + from;
    const int count = end - from;
    auto* nearAt = nearPositions.data();
    auto* farAt = farPositions.data();

    for (int i = 0; i < count; ++i)
    {
        nearAt[i] = BinPosition::of (map[i].source - t);
        farAt[i] = BinPosition::of (map[i].source - longTime);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = input.data() + (size_t) ch * (size_t) bins;
        const auto* p = voice.predictionInput.data() + (size_t) ch * (size_t) bins + from;
        auto* near = nearTurns.data() + (size_t) ch * (size_t) turnStride;
        auto* far = farTurns.data() + (size_t) ch * (size_t) turnStride;

        for (int i = 0; i < count; ++i)
        {
            near[i] = multiplyConjugate (p[i], nearAt[i].sample (in, bins));
            far[i] = multiplyConjugate (p[i], farAt[i].sample (in, bins));
        }
    }
}

void FiveVoiceStretcher::rePredictDrawn (int v, int k) noexcept
{
    // Every bin draws its own time factors (in bin order: the lower neighbours' draw first).
    auto& voice = voices[(size_t) v];
    const auto* map = voice.map.data();

    for (int b = bins * k / 8; b < bins * (k + 1) / 8; ++b)
    {
        const int main = mainChannel (voice, b);
        const auto offset = (size_t) main * (size_t) bins;
        const auto* y = voice.output.data() + offset;
        const auto* p = voice.predictionInput.data() + offset;
        const auto* in = input.data() + offset;
        const auto pb = p[b];
        Complex phase;

        if (b >= 1)
        {
            const auto t1 = nextTimeFactor();
            phase += multiply (y[b - 1], multiplyConjugate (pb, BinPosition::of (map[b].source - t1).sample (in, bins)));

            if (b >= longStep)
                phase += multiply (y[b - longStep], multiplyConjugate (pb, BinPosition::of (map[b].source - (float) longStep * t1).sample (in, bins)));
        }

        if (b < bins - 1)
        {
            const auto t2 = nextTimeFactor();
            phase += multiplyConjugate (y[b + 1], multiplyConjugate (p[b + 1], BinPosition::of (map[b + 1].source - t2).sample (in, bins)));

            if (b < bins - longStep)
                phase += multiplyConjugate (y[b + longStep], multiplyConjugate (p[b + longStep], BinPosition::of (map[b + longStep].source - (float) longStep * t2).sample (in, bins)));
        }

        setOutputs (voice, b, main, phase);
    }
}

} // namespace bo::dsp::pitch
