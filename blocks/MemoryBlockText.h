#pragma once

#include <juce_core/juce_core.h>

namespace bo
{

/** Strict reader of the framework's memory-block base-64 text ("byte count", ".", then the
    framework's own 64-character alphabet, as juce::MemoryBlock::toBase64Encoding writes it).

    The framework's own reader trusts the byte count and skips unknown characters; text from a
    state, a slot or a preset is outside data, so this one first checks that the count is a plain
    decimal number no larger than maximumBytes, that every character belongs to the alphabet and
    that there are exactly as many characters as the count needs. Answers false (and leaves
    `out` empty) when any check fails. */
bool decodeMemoryBlockBase64 (const juce::String& text, juce::MemoryBlock& out, size_t maximumBytes);

} // namespace bo
