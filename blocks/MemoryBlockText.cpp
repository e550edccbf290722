/*
 * Validates the count and characters of the text before the framework decodes it, leaving the
 * output empty on failure.
 */
#include "MemoryBlockText.h"

namespace bo
{

bool decodeMemoryBlockBase64 (const juce::String& text, juce::MemoryBlock& out, size_t maximumBytes)
{
    out.reset();

    const auto dot = text.indexOfChar ('.');

    // One to ten digits always fit the 64-bit count.
    if (dot < 1 || dot > 10)
        return false;

    const auto countText = text.substring (0, dot);

    if (! countText.containsOnly ("0123456789"))
        return false;

    const auto byteCount = (juce::uint64) countText.getLargeIntValue();

    if (byteCount > (juce::uint64) maximumBytes)
        return false;

    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto data = text.substring (dot + 1);

    // Six bits per character, rounded up: 4 bytes need (32 + 5) / 6 = 6 characters.
    if ((juce::uint64) data.length() != (byteCount * 8 + 5) / 6 || ! data.containsOnly (alphabet))
        return false;

    if (! out.fromBase64Encoding (text) || out.getSize() != (size_t) byteCount)
    {
        out.reset();
        return false;
    }

    return true;
}

} // namespace bo
