/*
 * Builds the parameter list a CLAP host sees and converts values between the host's plain range,
 * the normalised 0 to 1 range and text. The constructor takes one entry per parameter in the
 * processor's order, gives it a unique id and then fills a second list sorted by id, which find
 * searches. Both directions meet in toNormalised and toPlain, which valueToText, textToValue and
 * getPlainValue use. Entries keep raw parameter pointers, so the processor must outlive the table.
 */
#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bo::clap
{

namespace
{
    juce::String stringIdOf (juce::AudioProcessorParameter& p)
    {
        // A parameter without a string id falls back to its index, so only such a parameter gets
        // an id that depends on its position.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
            return hosted->getParameterID();

        return juce::String (p.getParameterIndex());
    }

    void copyText (const juce::String& text, char* destination, size_t capacity)
    {
        if (destination == nullptr || capacity == 0)
            return;

        // Whole UTF-8 sequences only: cut at a character boundary that fits.
        text.copyToUTF8 (destination, capacity);
    }
}

clap_id ParameterTable::hashId (const juce::String& stringId) noexcept
{
    uint32_t hash = 2166136261u;

    for (auto* c = stringId.toRawUTF8(); *c != 0; ++c)
    {
        // The cast stops a signed char from being sign-extended, which would flip the upper 24
        // bits for non-ASCII bytes.
        hash ^= (uint8_t) *c;
        hash *= 16777619u;
    }

    return hash == CLAP_INVALID_ID ? hash - 1 : hash;
}

ParameterTable::ParameterTable (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    entries.reserve ((size_t) parameters.size());

    for (auto* p : parameters)
    {
        // The minimum of 0 and maximum of 1 set by Entry stay in force unless the parameter has a
        // range of its own.
        Entry e;
        e.parameter = p;
        e.ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        e.stepped = p->isDiscrete() || p->isBoolean() || dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;

        if (e.ranged != nullptr)
        {
            const auto& range = e.ranged->getNormalisableRange();
            e.minimum = range.start;
            e.maximum = range.end;
            e.defaultValue = e.ranged->convertFrom0to1 (e.ranged->getDefaultValue());
        }
        else
        {
            e.defaultValue = p->getDefaultValue();
        }

        // A hash collision (none among today's ids; a test watches for it) moves the later
        // parameter to the next free id, so ids stay unique and depend only on the layout.
        e.id = hashId (stringIdOf (*p));

        while (e.id == CLAP_INVALID_ID
               || std::any_of (entries.begin(), entries.end(), [&] (const Entry& other) { return other.id == e.id; }))
        {
            jassertfalse;
            ++e.id;
        }

        entries.push_back (e);
    }

    byId.reserve (entries.size());

    // Filled only after all entries exist, because the pairs hold indices into the finished list.
    for (uint32_t i = 0; i < size(); ++i)
        byId.emplace_back (entries[i].id, i);

    std::sort (byId.begin(), byId.end());
}

const ParameterTable::Entry* ParameterTable::find (clap_id id) const noexcept
{
    // Index 0 makes this the smallest pair with the id, so the search lands on the entry itself
    // when the id exists and on a larger id or the end when it doesn't.
    const auto it = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, (uint32_t) 0));
    return it != byId.end() && it->first == id ? &entries[it->second] : nullptr;
}

void ParameterTable::describe (const Entry& e, clap_param_info_t& info) const
{
    info = {};
    info.id = e.id;
    info.flags = (e.stepped ? (uint32_t) CLAP_PARAM_IS_STEPPED : 0u)
               | (e.parameter->isAutomatable() ? (uint32_t) CLAP_PARAM_IS_AUTOMATABLE : 0u);
    info.cookie = nullptr; // events are looked up by id: nothing the host returns is trusted as a pointer
    copyText (e.parameter->getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
    info.module[0] = 0;
    info.min_value = e.minimum;
    info.max_value = e.maximum;
    info.default_value = e.defaultValue;
}

double ParameterTable::getPlainValue (const Entry& e) const noexcept
{
    return toPlain (e, e.parameter->getValue());
}

std::optional<float> ParameterTable::toNormalised (const Entry& e, double plainValue) const noexcept
{
    if (! std::isfinite (plainValue))
        return std::nullopt;

    // A stepped parameter takes the whole step below the value, as CLAP defines it; the small
    // allowance keeps 2.9999999 on step 3.
    if (e.stepped)
        plainValue = std::trunc (plainValue + (plainValue >= 0.0 ? 1.0e-6 : -1.0e-6));

    // With a stepped linear range of 0 to 4, a host value of 7.3 is cut to 7, limited to 4 and
    // normalised to 1.
    const auto plain = (float) juce::jlimit (e.minimum, e.maximum, plainValue);
    const auto normalised = e.ranged != nullptr ? e.ranged->convertTo0to1 (plain) : plain;

    if (! std::isfinite (normalised))
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, normalised);
}

double ParameterTable::toPlain (const Entry& e, float normalisedValue) const noexcept
{
    // A non-finite value reads as 0, the bottom of the range, so the result needs no failure path.
    const auto n = std::isfinite (normalisedValue) ? juce::jlimit (0.0f, 1.0f, normalisedValue) : 0.0f;
    return e.ranged != nullptr ? (double) e.ranged->convertFrom0to1 (n) : (double) n;
}

bool ParameterTable::valueToText (const Entry& e, double plainValue, char* display, uint32_t size) const
{
    const auto normalised = toNormalised (e, plainValue);

    if (! normalised || display == nullptr || size == 0)
        return false;

    // One byte is kept back for the terminating zero.
    copyText (e.parameter->getText (*normalised, (int) size - 1), display, size);
    return true;
}

bool ParameterTable::textToValue (const Entry& e, const char* display, double& plainValue) const
{
    if (display == nullptr)
        return false;

    const auto normalised = e.parameter->getValueForText (juce::String::fromUTF8 (display));

    // plainValue is written only on success; a refused text leaves the caller's variable as it
    // was.
    if (! std::isfinite (normalised))
        return false;

    plainValue = toPlain (e, normalised);
    return true;
}

} // namespace bo::clap
