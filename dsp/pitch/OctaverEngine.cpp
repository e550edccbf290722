/*
 * Mixes a stereo signal with four transposed copies of itself: one and two octaves down, an octave
 * up and a twelfth up. The upward copies come from band-pass banks whose band phases are doubled
 * or tripled, the downward ones from two crossfaded readers moving slowly through a delay buffer.
 * prepare has to run before process, since it sizes the scratch buffers, designs the banks and
 * sets the reader speeds. process copies the input aside, renders the audible copies, then
 * overwrites the caller's channels with the ramped sum and high-passes it.
 */
#include "OctaverEngine.h"

#include "FastMath.h"

#include <cmath>

namespace bo::dsp::pitch
{

//==================================================================================================
void ErbBandBank::design (double sampleRate, int multiplier, double firstErb, double density) noexcept
{
    // Becomes 1 for doubling and 2 for tripling; processSample treats any value other than 1 as
    // tripling.
    mode = multiplier - 1;
    usedBands = 0;

    for (int i = 0; i < numBands; ++i)
    {
        // Bands sit 4 / density apart on the ERB scale, placed by where their output lands. With
        // firstErb 5 and multiplier 2, the first has f near 164 Hz and listens at 82 Hz, which
        // doubling brings back to 164.
        const double erb = firstErb + 4.0 * i / density;
        const double f = 228.7 * (std::pow (10.0, erb / 21.3) - 1.0); // output centre, Hz
        const double analysis = f / multiplier;

        // The bilinear design needs an analysis centre well below Nyquist.
        if (analysis >= 0.45 * sampleRate)
            break;

        const double w = juce::MathConstants<double>::twoPi * analysis;
        // The tangent prewarps the centre, so the bilinear transform puts the peak, with gain 1,
        // exactly at the analysis frequency.
        const double g = std::tan (w / (2.0 * sampleRate));
        const double A = 1.0 / (g * g);
        const double B = 2.0 * multiplier * density / (g * (24.7 + 0.108 * f));
        const double D = A + B + 1.0;

        const double c1 = 2.0 * (1.0 - A) / D;
        const double c2 = (A - B + 1.0) / D;

        // Pole p = t + iu (upper half plane) of z^2 + c1 z + c2.
        const double t = -c1 / 2.0;
        const double u = std::sqrt (std::max (0.0, 4.0 * c2 - c1 * c1)) / 2.0;

        const auto k = (size_t) usedBands++;
        b0[k] = (float) (B / D);
        a1[k] = (float) c1;
        a2[k] = (float) c2;
        // These numerators are the real and imaginary parts of (1 - conj (p) / z)^2. Over the
        // shared poles one factor cancels, leaving (1 - conj (p) / z) / (1 - p / z). The
        // negative-frequency pole is gone, so e + iq rotates mainly one way and its angle can be
        // multiplied.
        re0[k] = 1.0f;
        re1[k] = (float) (-2.0 * t);
        re2[k] = (float) (t * t - u * u);
        im1[k] = (float) (2.0 * u);
        im2[k] = (float) (-2.0 * u * t);
    }

    reset();
}

void ErbBandBank::reset() noexcept
{
    for (auto* s : { &bpS1, &bpS2, &reS1, &reS2, &imS1, &imS2 })
        s->fill (0.0f);
}

float ErbBandBank::processSample (float x) noexcept
{
    float sum = 0.0f;

    for (int k = 0; k < usedBands; ++k)
    {
        // Band-pass (b1 = 0, b2 = -b0), then the two quadrature filters over the same poles,
        // all in transposed direct form II.
        const auto y = b0[(size_t) k] * x + bpS1[(size_t) k];
        bpS1[(size_t) k] = bpS2[(size_t) k] - a1[(size_t) k] * y;
        bpS2[(size_t) k] = -b0[(size_t) k] * x - a2[(size_t) k] * y;

        const auto e = re0[(size_t) k] * y + reS1[(size_t) k];
        reS1[(size_t) k] = re1[(size_t) k] * y + reS2[(size_t) k] - a1[(size_t) k] * e;
        reS2[(size_t) k] = re2[(size_t) k] * y - a2[(size_t) k] * e;

        const auto q = imS1[(size_t) k];
        imS1[(size_t) k] = im1[(size_t) k] * y + imS2[(size_t) k] - a1[(size_t) k] * q;
        imS2[(size_t) k] = im2[(size_t) k] * y - a2[(size_t) k] * q;

        const auto energy = e * e + q * q;

        // Near silence the division below would approach 0 / 0. The filter states have already
        // advanced, so skipping the band here leaves them continuous.
        if (energy <= 1.1920929e-7f)
            continue;

        // For z = r e^(ia) the branches give r cos (2a) and r cos (3a): the frequency is
        // multiplied while the amplitude stays r, not r^2 or r^3.
        if (mode == 1)
            sum += (e * e - q * q) * fastInverseSqrt (energy);          // Re (z^2) / |z|
        else
            sum += (e * e - 3.0f * q * q) * e / energy;                 // Re (z^3) / |z|^2
    }

    return sum * 0.0625f;
}

//==================================================================================================
void OctaveDownShifter::prepare (int windowLength)
{
    windowLength = std::max (2, windowLength);

    for (size_t h = 0; h < heads.size(); ++h)
    {
        heads[h].buffer.assign ((size_t) windowLength * 2, 0.0f);
        heads[h].length = windowLength;
        heads[h].lengthF = (float) windowLength;
        // Half a window between the readers makes their gains in Head::process sum to 1, one
        // peaking where the other is muted.
        heads[h].phase = h == 0 ? 0.0f : 0.5f;
    }

    // Must come last: it derives each reader's start from the phase and lengthF set above.
    reset();
}

void OctaveDownShifter::reset() noexcept
{
    for (auto& h : heads)
    {
        std::fill (h.buffer.begin(), h.buffer.end(), 0.0f);
        h.write = 0;
        h.position = h.phase * h.lengthF;
    }
}

float OctaveDownShifter::Head::process (float x) noexcept
{
    buffer[(size_t) write] = x;
    // The second copy spares the interpolation a wrap: at j = length - 1 it reads j + 1 = length,
    // which mirrors index 0.
    buffer[(size_t) (write + length)] = x;

    const auto j = (int) position;
    const auto frac = position - (float) j;
    const auto s = (1.0f - frac) * buffer[(size_t) j] + frac * buffer[(size_t) j + 1];

    position += speed;

    if (position >= lengthF)
        position -= lengthF;

    write = write + 1 == length ? 0 : write + 1;

    // Distance of the reader ahead of the writer, as a fraction of the window.
    const auto fw = (float) write;
    const auto phi = position >= fw ? (position - fw) / lengthF : (position - fw + lengthF) / lengthF;

    // k ~ cos (2 pi phi) (parabolic approximation); the gain (1 - k) / 2 is 0 at the writer.
    const auto xx = phi - std::floor (phi + 0.25f) - 0.25f;
    const auto y = 16.0f * xx * (std::abs (xx) - 0.5f);
    const auto k = y + 0.225f * (y * std::abs (y) - y);
    return (1.0f - k) * 0.5f * s;
}

float OctaveDownShifter::processSample (float x) noexcept
{
    return heads[0].process (x) + heads[1].process (x);
}

//==================================================================================================
OctaverEngine::OctaverEngine()
{
    // Index 2 is the unshifted input, so the initial mix is that alone at half gain.
    const float initial[] = { 0.0f, 0.0f, 0.5f, 0.0f, 0.0f };

    for (size_t v = 0; v < levels.size(); ++v)
    {
        levels[v].store (initial[v]);
        ramps[v].setCurrentAndTargetValue (initial[v]);
    }
}

void OctaverEngine::prepare (double newSampleRate, int newMaximumBlockSize)
{
    sampleRate = newSampleRate;
    maximumBlockSize = std::max (1, newMaximumBlockSize);

    input.setSize (2, maximumBlockSize);

    for (auto& v : voices)
        v.setSize (2, maximumBlockSize);

    for (size_t v = 0; v < ramps.size(); ++v)
    {
        ramps[v].reset ((int) (sampleRate * 5.0 / 1000.0));
        // Starts each ramp at its current level, so playback doesn't open with a fade. Later
        // changes take 5 ms, 240 samples at 48 kHz.
        ramps[v].setCurrentAndTargetValue (getLevel ((int) v));
    }

    const auto coefficients = juce::IIRCoefficients::makeHighPass (sampleRate, 20.0, 1.0 / std::sqrt (2.0));

    for (int ch = 0; ch < 2; ++ch)
    {
        upOctave[(size_t) ch].design (sampleRate, 2, 5.0, 4.5);
        upTwelfth[(size_t) ch].design (sampleRate, 3, 6.0, 2.75);

        const auto window = (int) std::floor (0.06 * sampleRate);
        downOctave[(size_t) ch].prepare (window);
        downOctave[(size_t) ch].setSpeed (0.5f);
        downOctave[(size_t) ch].reset();
        downTwoOctaves[(size_t) ch].prepare (window);
        downTwoOctaves[(size_t) ch].setSpeed (0.25f);
        downTwoOctaves[(size_t) ch].reset();

        highPass[(size_t) ch].setCoefficients (coefficients);
    }
}

void OctaverEngine::process (float* left, float* right, int numSamples) noexcept
{
    numSamples = std::min (numSamples, maximumBlockSize);
    float* io[] = { left, right };

    // Targets are set before the isSmoothing test below, so a voice just turned down to 0 is still
    // rendered while it fades.
    for (size_t v = 0; v < ramps.size(); ++v)
        ramps[v].setTargetValue (getLevel ((int) v));

    for (int ch = 0; ch < 2; ++ch)
    {
        input.copyFrom (ch, 0, io[ch], numSamples);

        // The mix reads all four buffers, so a skipped voice has to hold zeros rather than an
        // earlier block.
        for (auto& v : voices)
            v.clear (ch, 0, numSamples);
    }

    // voices[0]: two octaves down, [1]: one octave down, [2]: octave up, [3]: twelfth up.
    const int voiceLevelIndex[] = { 0, 1, 3, 4 };

    for (int v = 0; v < 4; ++v)
    {
        const auto level = (size_t) voiceLevelIndex[v];

        if (! (getLevel ((int) level) > 0.001f || ramps[level].isSmoothing()))
            continue;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in = input.getReadPointer (ch);
            auto* out = voices[v].getWritePointer (ch);

            switch (v)
            {
                case 0:  for (int i = 0; i < numSamples; ++i) out[i] = downTwoOctaves[(size_t) ch].processSample (in[i]); break;
                case 1:  for (int i = 0; i < numSamples; ++i) out[i] = downOctave[(size_t) ch].processSample (in[i]); break;
                case 2:  for (int i = 0; i < numSamples; ++i) out[i] = upOctave[(size_t) ch].processSample (in[i]); break;
                default: for (int i = 0; i < numSamples; ++i) out[i] = upTwelfth[(size_t) ch].processSample (in[i]); break;
            }

            if (v < 2)
                juce::FloatVectorOperations::multiply (out, 1.4125376f, numSamples); // +3 dB
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float g[5];

        // Gains advance once per sample, outside the channel loop; drawing them per channel would
        // halve the ramp time and give the two sides different gains.
        for (size_t v = 0; v < 5; ++v)
            g[v] = ramps[v].getNextValue();

        for (int ch = 0; ch < 2; ++ch)
            io[ch][i] = g[0] * voices[0].getSample (ch, i) + g[2] * input.getSample (ch, i) + g[1] * voices[1].getSample (ch, i)
                      + g[3] * voices[2].getSample (ch, i) + g[4] * voices[3].getSample (ch, i);
    }

    for (int ch = 0; ch < 2; ++ch)
        highPass[(size_t) ch].processSamples (io[ch], numSamples);
}

} // namespace bo::dsp::pitch
