/*
 * Adds one of nineteen test signals to a stereo or mono buffer: noises, a sine, band-limited
 * triangle, saw and square, sweeps, an impulse and a step. Each block, render reads the attached
 * raw parameter values, sets the targets of the gain and frequency ramps, and works through the
 * block in groups of laneCount samples. Triangle, saw and square compute a whole group at once by
 * summing weighted sines, while the other types make one sample at a time from state kept between
 * calls. The sine, harmonic and sweep types share one phase, counted in cycles from 0 to 1. The
 * weight tables depend on the sample rate, so prepare rebuilds them before it resets the running
 * state.
 */
#include "TestAudioGenerator.h"

#include "blocks/ParameterIds.h"

#include <cmath>

namespace bo::dsp
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Scales that bring each band-limited sum to the peak of its ideal waveform.
    constexpr double triangleScale = 0.8105694691387022; // 8 / pi^2
    // With alternating signs, the sum of sin (k x) / k tends to x / 2, which peaks at pi / 2; this
    // factor brings that to 1.
    constexpr double sawScale = 0.6366197723675814;      // 2 / pi
    // The odd sines over k level off at pi / 4. A finite sum still overshoots beside each edge, by
    // up to about 18 percent of the peak when there are many harmonics.
    constexpr double squareScale = 1.2732395447351628;   // 4 / pi

    // The harmonic sums dominate the generator's cost; where the processor has them, wider vector
    // units run eight lanes in two instructions instead of four. (Not in ThreadSanitizer builds:
    // the clone chooser runs while the program is loaded, before that checker's run-time exists.)
   #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
    #define VELLICOR_WIDE_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
   #else
    #define VELLICOR_WIDE_VECTOR_CLONES
   #endif

    /** Adds weights[k] x sin (k x) for k = 1, 1 + stride, ... up to each lane's limit, running
        the recurrence sin ((k + stride) x) = m sin (k x) - sin ((k - stride) x) in every lane. */
    // Four lanes in one value; the compiler maps it to one wide register or two narrow ones.
    typedef double Lanes4 __attribute__ ((vector_size (32)));

    // Each lane is one output sample with its own angle and harmonic limit, and all lanes step
    // through the same k together. The input and output arrays need one entry per lane, and
    // weights must be readable up to index highest.
    template <int lanes>
    VELLICOR_WIDE_VECTOR_CLONES
    void sumHarmonics (const double* weights, int highest, int stride, const int* limitIn,
                       const double* previousIn, const double* currentIn, const double* multiplierIn,
                       double* sumOut) noexcept
    {
        static_assert (lanes % 4 == 0);
        constexpr int groups = lanes / 4;
        Lanes4 previous[groups], current[groups], multiplier[groups], sum[groups], limit[groups];

        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < 4; ++i)
            {
                previous[g][i] = previousIn[4 * g + i];
                current[g][i] = currentIn[4 * g + i];
                multiplier[g][i] = multiplierIn[4 * g + i];
                // Kept as double so that the comparison with kd gives a mask as wide as the values
                // it selects.
                limit[g][i] = (double) limitIn[4 * g + i];
                sum[g][i] = 0.0;
            }

        for (int k = 1; k <= highest; k += stride)
        {
            const Lanes4 w = { weights[k], weights[k], weights[k], weights[k] };
            const Lanes4 kd = { (double) k, (double) k, (double) k, (double) k };
            const Lanes4 zero = {};

            for (int g = 0; g < groups; ++g)
            {
                // A lane past its own limit adds zero but keeps running its recurrence, so lanes
                // with different limits need no branch.
                sum[g] += (kd <= limit[g] ? w : zero) * current[g];
                const auto next = multiplier[g] * current[g] - previous[g];
                previous[g] = current[g];
                current[g] = next;
            }
        }

        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < 4; ++i)
                sumOut[4 * g + i] = sum[g][i];
    }

    // Cuts towards zero, so 11.9 gives 11. A missing parameter or a non-finite value gives the
    // fallback, because converting such a value to int is undefined.
    int truncatedValue (std::atomic<float>* raw, int fallback) noexcept
    {
        if (raw == nullptr)
            return fallback;

        const auto v = raw->load (std::memory_order_relaxed);
        return std::isfinite (v) ? (int) v : fallback;
    }
}

TestAudioGenerator::TestAudioGenerator()
{
    frequencyRamp.setCurrentAndTargetValue (440.0f);
    gainRamp.setCurrentAndTargetValue (1.0f);
    // Builds the tables here too, so the harmonic types have weights to read even before prepare
    // is called.
    prepareHarmonicWeights();
}

juce::StringArray TestAudioGenerator::getTypeName()
{
    // Off has to stay first, since render treats type 0 as no signal.
    return { "Off", "White Noise", "Pink Noise", "Blue Noise", "Brown Noise", "Violet Noise", "Grey Noise",
             "Green Noise", "Orange Noise", "Black Noise", "Velvet Noise", "Vinyl Noise", "Sine", "Triangle",
             "Saw", "Square", "Sweep (Linear)", "Sweep (Log)", "Impulse", "Step" };
}

juce::StringArray TestAudioGenerator::getSweepDirectionName()
{
    return { "Up", "Down", "Ping-Pong" };
}

// Caches the tree's atomics so that render needs no lookup by name. The pointers belong to the
// tree: call this with null before the tree goes away, which sends render back to its arguments
// and stored values.
void TestAudioGenerator::attach (juce::AudioProcessorValueTreeState* newTree)
{
    tree = newTree;

    if (tree == nullptr)
    {
        typeRaw = frequencyRaw = gainRaw = sweepTimeRaw = sweepDirRaw = vinylWearRaw = nullptr;
        return;
    }

    typeRaw = tree->getRawParameterValue (ids::testGenerator::type);
    frequencyRaw = tree->getRawParameterValue (ids::testGenerator::frequency);
    gainRaw = tree->getRawParameterValue (ids::testGenerator::gain);
    sweepTimeRaw = tree->getRawParameterValue (ids::testGenerator::sweepTime);
    sweepDirRaw = tree->getRawParameterValue (ids::testGenerator::sweepDir);
    vinylWearRaw = tree->getRawParameterValue (ids::testGenerator::vinylWear);
}

// Allocates through the weight tables, so it must not run alongside render. The sample rate is set
// first because the ramp lengths and tables are derived from it; at 44100 Hz the gain glides over
// 882 samples and the frequency over 441.
void TestAudioGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    gainRamp.reset ((int) std::floor (sampleRate * 0.02));
    frequencyRamp.reset ((int) std::floor (sampleRate * 0.01));
    prepareHarmonicWeights();
    reset();
}

void TestAudioGenerator::prepareHarmonicWeights()
{
    // The lowest frequency is 20 Hz, so no sum has more harmonics than this.
    const auto count = (size_t) std::ceil (sampleRate / 40.0) + 2;
    // Index k holds the weight of harmonic k, so entry 0 stays unused. At 48000 Hz there are 1202
    // entries, while a 20 Hz tone needs harmonics only up to 1199.
    sawWeights.assign (count, 0.0);
    squareWeights.assign (count, 0.0);
    triangleWeights.assign (count, 0.0);

    for (size_t k = 1; k < count; ++k)
    {
        const auto kd = (double) k;
        sawWeights[k] = ((k % 2) == 1 ? 1.0 : -1.0) / kd;

        // Even harmonics keep weight 0 in the square and triangle tables. The triangle signs
        // alternate along the odd ones: 1, -1/9, 1/25.
        if ((k % 2) == 1)
        {
            squareWeights[k] = 1.0 / kd;
            triangleWeights[k] = (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) / (kd * kd);
        }
    }
}

// The ramps jump to their values instead of gliding. A pending impulse and the step level are left
// as they are.
void TestAudioGenerator::reset() noexcept
{
    gainRamp.setCurrentAndTargetValue (1.0f);
    frequencyRamp.setCurrentAndTargetValue (frequency.load (std::memory_order_relaxed));
    sweepEnvelope = 1.0;
    phase = 0.0;
    // A downward sweep also starts from 0: its first step falls to 0 or below and wraps to 1, so
    // it runs from the top after one sample.
    sweepPosition = 0.0;
    pingPongRising = true;
    sweepFadingOut = false;

    // pinkSum is the running total of pinkRows, so the two must be cleared together.
    pinkRows.fill (0.0f);
    pinkCounter = 0;
    pinkSum = 0.0f;
    previousWhite = previousDifference = 0.0f;
    brown = 0.0f;
    grey1 = grey2 = grey3 = 0.0f;
    green1 = green2 = 0.0f;
    orangeRing.fill (0.0f);
    orangeIndex = 0;
    // A threshold of 0 makes the first black or velvet sample after a reset a pulse, which then
    // draws the first real interval.
    blackCounter = blackThreshold = 0;
    velvetCounter = velvetThreshold = 0;
    vinylHiss = vinylRumble = 0.0f;
    vinylClicks = {};
}

// Adds to the buffers and never clears them. For mono pass null as right; the same array given
// twice would receive the signal twice. A gainDb of -100 or below, or a frequencyHz of 0 or below,
// means that the parameter is used instead.
void TestAudioGenerator::render (float* left, float* right, int numSamples, float gainDb, float frequencyHz) noexcept
{
    if (typeRaw != nullptr)
    {
        signalType = truncatedValue (typeRaw, 0);

        if (sweepTimeRaw != nullptr)
        {
            const auto t = sweepTimeRaw->load (std::memory_order_relaxed);

            // advanceSweep divides by the sweep time, so zero, negative and non-finite values are
            // dropped and the previous time stays.
            if (std::isfinite (t) && t > 0.0f)
                sweepTime.store (t, std::memory_order_relaxed);
        }

        sweepDirection = truncatedValue (sweepDirRaw, sweepDirection);
    }

    float gain = 0.0f;

    if (gainDb > -100.0f)
        gain = gainDb;
    else if (gainRaw != nullptr)
        gain = gainRaw->load (std::memory_order_relaxed);

    float f = frequencyHz;

    // Written as a negated comparison so that NaN also falls through to the parameter.
    if (! (f > 0.0f))
        f = frequencyRaw != nullptr ? frequencyRaw->load (std::memory_order_relaxed) : frequency.load (std::memory_order_relaxed);

    if (! std::isfinite (f))
        f = frequency.load (std::memory_order_relaxed);

    // The 20 Hz floor is what the size of the weight tables relies on.
    f = juce::jlimit (20.0f, 20000.0f, f);
    frequency.store (f, std::memory_order_relaxed);

    if (signalType == 0 || left == nullptr || numSamples <= 0)
        return;

    // Decibels become a linear factor, for example -20 dB gives 0.1; -100 dB or below and
    // non-finite values fade to silence.
    gainRamp.setTargetValue (gain > -100.0f && std::isfinite (gain) ? std::pow (10.0f, gain / 20.0f) : 0.0f);
    frequencyRamp.setTargetValue (f);

    const bool harmonic = signalType == (int) TestSignalType::triangle
                       || signalType == (int) TestSignalType::saw
                       || signalType == (int) TestSignalType::square;

    float gains[laneCount], freqs[laneCount], samples[laneCount];

    for (int start = 0; start < numSamples; start += laneCount)
    {
        const auto count = juce::jmin (laneCount, numSamples - start);

        // Both ramps advance for every type, including those that ignore the frequency, so they
        // stay in step with the samples.
        for (int i = 0; i < count; ++i)
        {
            gains[i] = gainRamp.getNextValue();
            freqs[i] = frequencyRamp.getNextValue();
        }

        frequency.store (freqs[count - 1], std::memory_order_relaxed);

        if (harmonic)
        {
            renderHarmonicLanes (signalType, freqs, samples, count);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                switch (signalType)
                {
                    case (int) TestSignalType::sine:
                        samples[i] = (float) std::sin (twoPi * phase);
                        advancePhase (freqs[i]);
                        break;

                    case (int) TestSignalType::sweepLinear: samples[i] = nextSweepSample (false); break;
                    case (int) TestSignalType::sweepLog:    samples[i] = nextSweepSample (true); break;
                    // The exchange takes the flag and clears it in one step, so one request gives
                    // exactly one sample of 1.
                    case (int) TestSignalType::impulse:     samples[i] = impulsePending.exchange (false) ? 1.0f : 0.0f; break;
                    case (int) TestSignalType::step:        samples[i] = stepHigh.load (std::memory_order_relaxed) ? 1.0f : 0.0f; break;
                    default:                                samples[i] = nextNoiseSample (signalType); break;
                }
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const auto s = gains[i] * samples[i];
            left[start + i] += s;

            if (right != nullptr)
                right[start + i] += s;
        }
    }

    // Measures the buffers after mixing, so audio that was already in them counts as well. NaN
    // samples lose the comparison and are passed over; an infinite peak is not stored.
    if (meterEnabled.load (std::memory_order_relaxed))
    {
        float p = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            p = std::max (p, std::abs (left[i]));

            if (right != nullptr)
                p = std::max (p, std::abs (right[i]));
        }

        if (std::isfinite (p))
            outputPeak.store (p, std::memory_order_relaxed);
    }
}

void TestAudioGenerator::advancePhase (float f) noexcept
{
    // One subtraction is enough while the frequency is below the sample rate: at 48000 Hz a 20000
    // Hz tone moves 0.417 cycles, so 0.9 becomes 1.317 and then 0.317.
    phase += (double) f / sampleRate;

    if (phase >= 1.0)
        phase -= 1.0;
}

// Lane i is the i-th consecutive sample, so advancing the phase inside the lane loop gives each
// lane its own angle. Lanes beyond count keep a limit of 0 and zero terms, and their sums are not
// copied out.
void TestAudioGenerator::renderHarmonicLanes (int type, const float* freqs, float* out, int count) noexcept
{
    const double* weights = nullptr;
    double scale = 0.0;
    int stride = 1;

    switch (type)
    {
        case (int) TestSignalType::triangle: weights = triangleWeights.data(); scale = triangleScale; stride = 2; break;
        case (int) TestSignalType::saw:      weights = sawWeights.data();      scale = sawScale;      stride = 1; break;
        default:                             weights = squareWeights.data();   scale = squareScale;   stride = 2; break;
    }

    const auto nyquist = sampleRate * 0.5;
    const auto largestHarmonic = (int) sawWeights.size() - 1;

    // Per lane: the highest harmonic below half the sample rate (k x f in single precision), and
    // the recurrence's two previous terms sin ((k - stride) x) and sin (k x), starting at k = 1.
    double previous[laneCount], current[laneCount], multiplier[laneCount], sum[laneCount];
    int limit[laneCount];
    int highest = 0;

    for (int i = 0; i < laneCount; ++i)
    {
        previous[i] = current[i] = multiplier[i] = sum[i] = 0.0;
        limit[i] = 0;

        if (i >= count)
            continue;

        const auto f = freqs[i];
        const auto x = twoPi * phase;
        advancePhase (f);

        // A first estimate by division, capped so that no weight beyond the table is read. The two
        // loops below correct it against the single-precision test: at 48000 Hz, 1000 Hz estimates
        // 24, but 24000 is not below 24000, so 23 remains.
        int k = f > 0.0f ? (int) juce::jmin ((double) largestHarmonic, nyquist / (double) f) : 0;

        while (k > 0 && ! ((double) ((float) k * f) < nyquist))
            --k;

        while (k < largestHarmonic && (double) ((float) (k + 1) * f) < nyquist)
            ++k;

        limit[i] = k;
        // The lanes share one loop, which must run as far as the lane with the most harmonics.
        highest = juce::jmax (highest, k);

        const auto s = std::sin (x);
        current[i] = s;
        previous[i] = stride == 1 ? 0.0 : -s;                  // sin (0) or sin (-x)
        multiplier[i] = 2.0 * std::cos ((double) stride * x);
    }

    sumHarmonics<laneCount> (weights, highest, stride, limit, previous, current, multiplier, sum);

    for (int i = 0; i < count; ++i)
        out[i] = (float) (sum[i] * scale);
}

// The sine is taken at the present phase, then the phase moves by the frequency at the present
// sweep position. advanceSweep comes last because a wrap sets the phase to 0, and a later phase
// step would spoil that clean start.
float TestAudioGenerator::nextSweepSample (bool logarithmic) noexcept
{
    const auto x = std::sin (twoPi * phase);
    const auto position = (float) sweepPosition;
    // Position 0 is 20 Hz and 1 is 20000 Hz on both curves. Halfway, the linear sweep is at 10010
    // Hz and the logarithmic one at about 632 Hz.
    const float instantaneous = logarithmic
        ? std::exp (std::log (20.0f) + (std::log (20000.0f) - std::log (20.0f)) * position)
        : position * 19980.0f + 20.0f;

    phase += (double) instantaneous / sampleRate;
    phase -= std::floor (phase);

    advanceSweep();
    // Shapes the linear envelope into a raised cosine: 0 stays 0, 0.5 stays 0.5 and 1 stays 1,
    // with flat ends so the fade has no corners.
    return (float) (x * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * sweepEnvelope)));
}

void TestAudioGenerator::advanceSweep() noexcept
{
    const double seconds = sweepTime.load (std::memory_order_relaxed);
    const double d = 1.0 / (sampleRate * seconds);
    // The share of the sweep that lasts 5 ms. A 10 second sweep gives 0.0005, so at 48000 Hz the
    // fade starts about 240 samples before the wrap, as long as the envelope needs to reach 0.
    const double e = 0.005 / seconds;

    switch (sweepDirection)
    {
        case (int) SweepDirection::up:
            sweepPosition += d;

            if (sweepPosition >= 1.0 - e)
                sweepFadingOut = true;

            // Must follow the fade test: a position at the end passes that test too, and the wrap
            // has to clear the flag so the next pass fades in.
            if (sweepPosition >= 1.0)
            {
                phase = 0.0;
                sweepFadingOut = false;
                sweepPosition = 0.0;
            }
            break;

        case (int) SweepDirection::down:
            sweepPosition -= d;

            if (sweepPosition <= e)
                sweepFadingOut = true;

            // Same order as in the upward case: the wrap clears the flag that the fade test has
            // just set.
            if (sweepPosition <= 0.0)
            {
                sweepPosition = 1.0;
                phase = 0.0;
                sweepFadingOut = false;
            }
            break;

        case (int) SweepDirection::pingPong:
            // The frequency is the same on both sides of a turn, so the phase runs on instead of
            // restarting at 0.
            if (pingPongRising)
            {
                sweepPosition += d;

                if (sweepPosition >= 1.0)
                {
                    sweepPosition = 1.0;
                    pingPongRising = false;
                }
            }
            else
            {
                sweepPosition -= d;

                if (sweepPosition <= 0.0)
                {
                    sweepPosition = 0.0;
                    pingPongRising = true;
                }
            }
            break;

        default:
            break;
    }

    const double envelopeStep = 1.0 / (sampleRate * 0.005);

    if (sweepFadingOut)
        sweepEnvelope = std::max (0.0, sweepEnvelope - envelopeStep);
    else if (sweepEnvelope < 1.0)
        sweepEnvelope = std::min (1.0, sweepEnvelope + envelopeStep);
}

float TestAudioGenerator::nextNoiseSample (int type) noexcept
{
    switch (type)
    {
        case (int) TestSignalType::white:
            return nextWhite();

        case (int) TestSignalType::pink:
        {
            // Voss-McCartney: row k changes every 2^k samples.
            const auto w = nextWhite();
            int k = 0;

            // The row is the number of trailing zero bits in the counter: 1 gives row 0, 2 gives
            // row 1, 12 gives row 2. Row 0 is redrawn at odd counts; counts 0 and 64 both end at
            // row 6.
            while (k < 6 && ((pinkCounter >> k) & 1) == 0)
                ++k;

            pinkSum -= pinkRows[(size_t) k];
            pinkRows[(size_t) k] = w;
            pinkSum += w;
            pinkCounter = (pinkCounter + 1) % 128;
            // Seven rows plus one fresh value make eight, so the factor 0.125 averages them and
            // keeps the range of the white noise.
            return (nextWhite() + pinkSum) * 0.125f;
        }

        case (int) TestSignalType::blue:
        {
            const auto w = nextWhite();
            // A difference of two samples can swing twice as far as either, and the 0.5 brings it
            // back into range.
            const auto out = (w - previousWhite) * 0.5f;
            previousWhite = w;
            return out;
        }

        case (int) TestSignalType::brown:
            // A leaky running sum: the factor 0.998 stops it drifting without bound. A steady
            // input of 1 would still settle at 10, so the clamp is needed.
            brown = juce::jlimit (-1.0f, 1.0f, nextWhite() * 0.02f + brown * 0.998f);
            return brown;

        case (int) TestSignalType::violet:
        {
            const auto w = nextWhite();
            const auto d = w - previousWhite;
            // The difference of differences, w - 2 w1 + w2, can reach four times the input, hence
            // 0.25. Both differences must be taken before the history is overwritten.
            const auto out = (d - previousDifference) * 0.25f;
            previousWhite = w;
            previousDifference = d;
            return out;
        }

        case (int) TestSignalType::grey:
        {
            const auto w = nextWhite();
            // Taken before the update, so the high part is measured against the low-pass value of
            // the previous sample.
            const auto oldGrey3 = grey3;
            grey1 += (w - grey1) * 0.03f;
            grey3 += (w - grey3) * 0.7f;
            grey2 += (w - grey2) * 0.15f;
            return ((w - oldGrey3) * 1.2f + grey1 * 1.5f - (grey2 - grey1) * 0.4f) * 0.6f;
        }

        case (int) TestSignalType::green:
        {
            const auto w = nextWhite();
            // A resonant two-integrator filter whose band-pass state is the output. green2 must
            // use the new green1 for the loop to stay stable. The coefficients are fixed, so the
            // centre follows the sample rate, about 540 Hz at 48000 Hz.
            green1 += (w - green2 - 0.5f * green1) * 0.071f;
            green2 += green1 * 0.071f;
            return 3.0f * green1;
        }

        case (int) TestSignalType::orange:
        {
            const auto w = nextWhite();
            // The ring is read before it is written, so 111 places ahead in 512 is the sample from
            // 401 steps ago. Subtracting it dips the spectrum at multiples of the sample rate /
            // 401.
            const auto delayed = orangeRing[(size_t) ((orangeIndex + 111) % 512)];
            orangeRing[(size_t) orangeIndex] = w;
            orangeIndex = (orangeIndex + 1) % 512;
            return (w - 0.7f * delayed) * 0.6f;
        }

        case (int) TestSignalType::black:
            if (++blackCounter < blackThreshold)
                return random.nextFloat() * 0.002f - 0.001f;

            // The next pulse comes 11025 to 44099 samples later, with noise within about 0.001 of
            // zero in between. Pulse sizes lie between 0.3 and 1.
            blackThreshold = random.nextInt (33075) + 11025;
            blackCounter = 0;
            {
                const auto a = random.nextFloat() * 0.7f + 0.3f;
                return random.nextBool() ? a : -a;
            }

        case (int) TestSignalType::velvet:
            if (++velvetCounter < velvetThreshold)
                return 0.0f;

            // Pulses are 7 to 21 samples apart, with exact zeros between them.
            velvetThreshold = random.nextInt (15) + 7;
            velvetCounter = 0;
            return random.nextBool() ? 1.0f : -1.0f;

        case (int) TestSignalType::vinyl:
            return nextVinylSample();

        default:
            return 0.0f;
    }
}

float TestAudioGenerator::nextVinylSample() noexcept
{
    auto wear = vinylWearRaw != nullptr ? vinylWearRaw->load (std::memory_order_relaxed) : 50.0f;

    if (! std::isfinite (wear))
        wear = 50.0f;

    const auto x = wear / 100.0f;
    const auto h = 2.0f * x;
    // This scales the gaps between clicks, so a larger value means fewer of them: 1 at wear 50,
    // 0.5 at wear 100 and 50 at wear 1 or below, where the division would grow too large.
    const auto density = x > 0.01f ? 0.5f / x : 50.0f;

    const auto w = nextWhite();
    vinylRumble += (w - vinylRumble) * 0.005f;
    vinylHiss += (w - vinylHiss) * 0.4f;
    auto out = vinylHiss * 0.08f * h + vinylRumble * 0.15f * h;

    // spread and minimum are gaps in samples at wear 50; decay is the factor per sample. The table
    // needs a row for each entry of vinylClicks.
    struct ClickShape { float spread, minimum, amplitudeRange, amplitudeBase, decay; };
    static constexpr ClickShape shapes[] = {
        { 1650.0f,   550.0f,   0.25f, 0.15f, 0.85f },  // small ticks
        { 16500.0f,  5500.0f,  0.4f,  0.3f,  0.92f },  // pops
        { 118000.0f, 29000.0f, 0.5f,  0.5f,  0.97f },  // scratches
    };

    for (size_t g = 0; g < vinylClicks.size(); ++g)
    {
        auto& click = vinylClicks[g];
        const auto& shape = shapes[g];

        if (++click.counter >= click.threshold)
        {
            // For small ticks this gives gaps of 550 to 2199 samples at wear 50 and 275 to 1099 at
            // wear 100. nextInt needs a positive range, hence the lower bound of 1. A change of
            // wear takes effect on the gap drawn at the next click.
            click.threshold = random.nextInt (juce::jmax (1, (int) (density * shape.spread))) + (int) (density * shape.minimum);
            click.counter = 0;
            const auto a = (random.nextFloat() * shape.amplitudeRange + shape.amplitudeBase) * h;
            click.amplitude = random.nextBool() ? a : -a;
        }

        // A click starts at full height and dies away geometrically: after ten samples a tick is
        // at about 0.2 of its start and a scratch still at 0.74.
        out += click.amplitude;
        click.amplitude *= shape.decay;
    }

    return out;
}

} // namespace bo::dsp
