/*
 * Works out the coefficients that the inline up and down calls read, and looks after the filter
 * memories between blocks. The designs are built once and shared by every instance; the memories
 * belong to each instance. Changing the factor clears them, and endBlock tidies them after a
 * block's last up / down pair.
 */
#include "LaneOversampler.h"

#include <juce_dsp/juce_dsp.h>

namespace bo::dsp
{

namespace
{
    float snap (float x) noexcept
    {
        // Both comparisons fail for NaN, so it becomes zero as well; infinities pass through.
        return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f;
    }
}

const LaneOversampler::Design& LaneOversampler::design()
{
    static const Design d = []
    {
        Design result;

        // Stage n of the framework's maximum-quality polyphase IIR oversampler, whatever the factor.
        auto makePath = [] (float transitionWidth, float stopbandDb)
        {
            const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
            Path path;

            for (auto* c : structure.directPath)
                path.coefficients[(size_t) path.count++] = c->coefficients[0];

            // Starts at 1 because the delayed path's first entry is its plain one-sample delay,
            // which downStage handles with delayDown.
            for (int i = 1; i < structure.delayedPath.size(); ++i)
                path.coefficients[(size_t) path.count++] = structure.delayedPath.getObjectPointer (i)->coefficients[0];

            // The direct path takes the odd one: 5 all-passes split into 3 and 2. upStage and
            // downStage repeat this formula for fixed counts.
            path.direct = path.count - path.count / 2;
            jassert (path.direct == structure.directPath.size());
            return path;
        };

        for (int n = 0; n < maxFactor; ++n)
        {
            const auto widthScale = n == 0 ? 0.5f : 1.0f;
            result.stages[(size_t) n].up = makePath (0.10f * widthScale, -90.0f + 10.0f * (float) n);
            result.stages[(size_t) n].down = makePath (0.12f * widthScale, -75.0f + 10.0f * (float) n);
        }

        // The fractional delay that makes the latency whole, and its Thiran coefficient, as the
        // framework's oversampler and delay line work them out.
        for (int f = 1; f <= maxFactor; ++f)
        {
            const juce::dsp::Oversampling<float> os (1, (size_t) f, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
            const auto latency = os.getLatencyInSamples();
            // Example: a latency of 3.25 leaves 0.75, so alpha is 0.25 / 1.75, about 0.143. A
            // latency of 3.6 leaves 0.4, raised to 1.4, and alpha is about -0.167. A whole latency
            // ends at 0 and switches the delay off.
            auto fractional = 1.0f - (latency - std::floor (latency));

            if (fractional == 1.0f)
                fractional = 0.0f;
            else if (fractional < 0.618f)
                fractional += 1.0f;

            auto whole = (int) std::floor (fractional);
            auto part = fractional - (float) whole;

            if (part < 0.618f && whole >= 1)
            {
                part += 1.0f;
                --whole;
            }

            jassert (whole == 0);   // the delay reads the newest and the previous sample only
            result.thiranOn[(size_t) f] = fractional > 0.0f;
            result.thiranAlpha[(size_t) f] = (1.0f - part) / (1.0f + part);
        }

        return result;
    }();

    return d;
}

void LaneOversampler::setFactor (int newFactor) noexcept
{
    factor = juce::jlimit (1, maxFactor, newFactor);
    reset();
}

void LaneOversampler::reset() noexcept
{
    for (auto& s : states)
        s = StageState {};

    thiranIn = Lanes {};
    thiranOut = Lanes {};
}

void LaneOversampler::endBlock() noexcept
{
    // Stages above the factor are not run and have been zero since setFactor cleared them.
    for (int stage = 0; stage < factor; ++stage)
    {
        auto& s = states[(size_t) stage];

        for (auto* memory : { &s.up, &s.down })
            for (auto& row : *memory)
                for (int l = 0; l < lanes; ++l)
                    row[l] = snap (row[l]);
    }
}

} // namespace bo::dsp
