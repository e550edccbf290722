#pragma once

#include <clap/ext/params.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace bo::clap
{

/** The processor's parameters as a CLAP host sees them: a stable 32-bit id per parameter, its plain
    range and default, and the conversions between plain values, the framework's normalised values
    and text.

    The id is a hash of the parameter's string id, so it stays the same when parameters are added,
    removed or reordered and automation recorded by a host keeps its target. Everything a host
    hands in is sanitised here: a non-finite value is refused, a finite one is limited to the
    parameter's range. Lookups by id never allocate, so they may run on the audio thread. */
class ParameterTable
{
public:
    struct Entry
    {
        clap_id id = CLAP_INVALID_ID;
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr; // null for a parameter without a plain range
        double minimum = 0.0, maximum = 1.0, defaultValue = 0.0;
        bool stepped = false;
    };

    explicit ParameterTable (juce::AudioProcessor& processor);

    uint32_t size() const noexcept                      { return (uint32_t) entries.size(); }
    const Entry* at (uint32_t index) const noexcept     { return index < size() ? &entries[index] : nullptr; }
    const Entry* find (clap_id id) const noexcept;

    void describe (const Entry& entry, clap_param_info_t& info) const;

    double getPlainValue (const Entry& entry) const noexcept;

    /** The normalised value for a plain value from the host, or nothing when it is not a number. */
    std::optional<float> toNormalised (const Entry& entry, double plainValue) const noexcept;
    double toPlain (const Entry& entry, float normalisedValue) const noexcept;

    bool valueToText (const Entry& entry, double plainValue, char* display, uint32_t size) const;
    bool textToValue (const Entry& entry, const char* display, double& plainValue) const;

    /** FNV-1a over the UTF-8 bytes of the string id; never CLAP_INVALID_ID. */
    static clap_id hashId (const juce::String& stringId) noexcept;

private:
    std::vector<Entry> entries;                     // in the processor's order
    std::vector<std::pair<clap_id, uint32_t>> byId; // sorted by id, for lookups without allocation
};

} // namespace bo::clap
