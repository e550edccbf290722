#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <limits>
#include <optional>

/** Strict readers for the values of the stored state, presets and slots. Stored data comes from
    outside (host projects, preset files), so a value is taken only when its whole text is a
    finite number; anything else ("nan", "inf", "12abc", "") reads as nothing and the caller
    keeps its current value. Numbers are read without the C library's locale. */
namespace bo::statetext
{

inline std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    auto p = trimmed.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (p);

    if (! p.isEmpty() || p == trimmed.getCharPointer() || ! std::isfinite (value))
        return {};

    return value;
}

inline std::optional<double> parseNumber (const juce::var& v)
{
    if (v.isDouble() || v.isInt() || v.isInt64() || v.isBool())
    {
        const auto d = (double) v;
        return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
    }

    if (v.isString())
        return parseNumber (v.toString());

    return {};
}

/** A whole number within [minimum, maximum], or nothing. */
inline std::optional<int> parseInt (const juce::String& text, int minimum, int maximum)
{
    const auto d = parseNumber (text);

    if (! d || *d != std::floor (*d) || *d < (double) minimum || *d > (double) maximum)
        return {};

    return (int) *d;
}

/** "0"/"1" as written, and "true"/"false" as the framework may write them. */
inline std::optional<bool> parseBool (const juce::String& text)
{
    const auto t = text.trim();

    if (t == "1" || t.equalsIgnoreCase ("true"))
        return true;
    if (t == "0" || t.equalsIgnoreCase ("false"))
        return false;

    return {};
}

} // namespace bo::statetext
