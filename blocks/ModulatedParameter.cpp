/*
 * Links a parameter to its tree value and modulation engine, and maps the engine's answer onto the
 * raw value. The header's ramp then moves towards that result, which stays within the modulation's
 * range whenever modulation is applied.
 */
#include "ModulatedParameter.h"

namespace bo::dsp
{

void ModulatedParameter::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& id)
{
    parameterId = id;

    if (tree == nullptr)
        return;

    if (auto* host = dynamic_cast<bo::modulation::ModulationHost*> (&tree->processor))
        engineSource = &host->getPublishedEngine();

    if (auto* p = tree->getParameter (id))
    {
        const auto& range = p->getNormalisableRange();
        rangeStart = range.start;
        rangeEnd = range.end;
        treeRaw = tree->getRawParameterValue (id);
    }
}

void ModulatedParameter::pullRawValueFromTree() noexcept
{
    if (treeRaw != nullptr)
        setRawValue (treeRaw->load (std::memory_order_relaxed));
}

float ModulatedParameter::applyModulation (float rawValue, const bo::modulation::ModulationValue& m) noexcept
{
    if (m.amount == 0.0f)
        return rawValue;

    const auto start = m.rangeStart;
    const auto end = m.rangeEnd;
    const auto span = end - start;

    // Written as a negation so that a NaN span also returns the raw value, before anything divides
    // by it.
    if (! (span >= 0.0001f))
        return rawValue;

    float v;

    switch (m.mode)
    {
        // With range 0 to 12, raw value 3 and amount 2, mode 1 doubles the offset to 6, mode 2
        // gives 3.5 and the default 5.
        case 1:  v = (rawValue - start) * std::exp2 (6.0f * m.amount / span) + start; break;
        case 2:  v = rawValue + (rawValue - start) / span * m.amount; break;
        default: v = rawValue + m.amount; break;
    }

    // NaN fails this comparison and reaches the isnan check below.
    if (start > v)
        return start;

    return std::isnan (v) ? rawValue : std::min (end, v);
}

float ModulatedParameter::modulate (float rawValue, const bo::modulation::ModulationEngine& engine) const noexcept
{
    return applyModulation (rawValue, engine.getModulation (parameterId, lookup));
}

void ModulatedParameter::prepare (double sampleRate, float rampSeconds) noexcept
{
    ramp.reset ((int) std::floor ((double) rampSeconds * sampleRate));
    ramp.setCurrentAndTargetValue (getModulatedValue());
}

} // namespace bo::dsp
