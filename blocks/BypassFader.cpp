/*
 * Crossfades an effect's in-place output with a saved copy of its input, so switching causes no
 * jump. prepareBlock turns the desired state or a retrigger request into a fade direction and
 * saves the dry input before the effect overwrites it; mixWithDry then blends and advances the
 * fade. Both share mix, the effect's share of the output, so they must run in that order on every
 * block.
 */
#include "BypassFader.h"

namespace bo::dsp
{

void BypassFader::prepare (int maximumBlockSize)
{
    const auto size = (size_t) juce::jmax (1, maximumBlockSize);
    dryLeft.assign (size, 0.0f);
    dryRight.assign (size, 0.0f);

    const bool on = getDesiredState();
    mix = on ? 1.0f : 0.0f;
    active = on;
    fadeState = 0;
}

bool BypassFader::prepareBlock (const float* left, int numSamples, const float* right) noexcept
{
    if (retriggerRequest.exchange (false, std::memory_order_relaxed))
    {
        // The exchange has already consumed the request, so one that arrives during a fade or
        // while off is dropped.
        if (active && fadeState == 0 && mix >= 1.0f)
        {
            fadeState = 2;
            retriggering = true;
        }
    }

    // A retrigger's fade out ignores the desired state, which would otherwise turn it straight
    // back into a fade in.
    if (! retriggering)
    {
        if (getDesiredState())
        {
            // A reversal in mid-fade continues from the current mix, so the level does not jump.
            if (mix < 1.0f)
            {
                active = true;
                fadeState = 1;
            }
            else
            {
                fadeState = 0;
            }
        }
        else
        {
            if (mix > 0.0f)
                fadeState = 2;
            else
            {
                fadeState = 0;
                active = false;
            }
        }
    }

    if (! active)
        return false;

    if (fadeState != 0)
    {
        const auto n = (size_t) juce::jlimit (0, (int) dryLeft.size(), numSamples);
        std::copy (left, left + n, dryLeft.begin());

        if (right != nullptr)
            std::copy (right, right + n, dryRight.begin());
    }

    return true;
}

void BypassFader::mixWithDry (float* left, int numSamples, float* right) noexcept
{
    const int n = juce::jlimit (0, (int) dryLeft.size(), numSamples);

    for (int i = 0; i < n; ++i)
    {
        if (fadeState == 0)
            return;

        // The gain is taken before the step: a fade in from 0 starts fully dry and reaches 1 after
        // 256 samples, two blocks of 128.
        const auto a = mix;
        left[i] = (1.0f - a) * dryLeft[(size_t) i] + a * left[i];

        if (right != nullptr)
            right[i] = (1.0f - a) * dryRight[(size_t) i] + a * right[i];

        if (fadeState == 1)
        {
            mix += step;

            if (mix >= 1.0f)
            {
                mix = 1.0f;
                fadeState = 0;
                return;
            }
        }
        else
        {
            mix -= step;

            if (mix <= 0.0f)
            {
                mix = 0.0f;

                if (retriggering)
                {
                    retriggering = false;
                    fadeState = 1;
                }
                else
                {
                    active = false;
                    fadeState = 0;
                    // The effect's output still fills the samples after this one, so they are
                    // replaced with dry input.
                    const auto rest = (size_t) (i + 1);
                    std::copy (dryLeft.begin() + (std::ptrdiff_t) rest, dryLeft.begin() + n, left + rest);

                    if (right != nullptr)
                        std::copy (dryRight.begin() + (std::ptrdiff_t) rest, dryRight.begin() + n, right + rest);

                    return;
                }
            }
        }
    }
}

} // namespace bo::dsp
