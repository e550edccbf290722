#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** Switches an effect on and off without clicks: crossfades the effect's output against a dry
    copy of its input by 1/256 per sample, and tells the effect whether it has to run at all, so a
    switched-off effect costs nothing.

    Per block: if (fader.prepareBlock (l, n, r)) { process in place; } fader.mixWithDry (l, n, r);
    The desired state and the retrigger request may be set from any thread. */
class BypassFader
{
public:
    BypassFader() = default;

    static constexpr float step = 1.0f / 256.0f;

    void setDesiredState (bool on) noexcept   { desired.store (on, std::memory_order_relaxed); }
    bool getDesiredState() const noexcept     { return desired.load (std::memory_order_relaxed); }

    /** Restart the effect with a 256-sample fade out and in, without switching it off. */
    void requestRetrigger() noexcept          { retriggerRequest.store (true, std::memory_order_relaxed); }

    /** Sizes the dry copies and jumps to the steady state that matches the desired state. */
    void prepare (int maximumBlockSize);

    /** Decides this block's fade and copies the dry input when fading; false means skip processing. */
    bool prepareBlock (const float* left, int numSamples, const float* right) noexcept;

    /** Crossfades the processed block with the dry copy while a fade runs. */
    void mixWithDry (float* left, int numSamples, float* right) noexcept;

    bool isActive() const noexcept     { return active; }
    int getFadeState() const noexcept  { return fadeState; }
    float getMix() const noexcept      { return mix; }

private:
    std::atomic<bool> desired { false };
    std::atomic<bool> retriggerRequest { false };
    bool active = false;
    int fadeState = 0; // 0 steady, 1 fading in, 2 fading out
    float mix = 0.0f;
    bool retriggering = false;
    std::vector<float> dryLeft, dryRight;

    JUCE_DECLARE_NON_COPYABLE (BypassFader)
};

} // namespace bo::dsp
