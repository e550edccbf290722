#pragma once

#include "blocks/ParameterIds.h"

#include <juce_core/juce_core.h>

/** Shared pieces of the flanger and phaser tests. */
namespace sweeptest
{

/** What the flanger's and the phaser's test settings share, at the effects' defaults: the LFO
    rates, waveform, mode, rate link and tempo sync. */
struct SweepSettings
{
    float leftRate = 1.0f, rightRate = 1.0f;
    int waveform = 0, mode = 0;
    bool linked = true, tempoSync = false;
    int leftNote = 7, rightNote = 7;
};

/** Sends the shared settings, then "Enabled" on, to an effect's listener with full ids, as the
    parameter tree would deliver them. */
template <typename Effect>
void applySweepAndSwitchOn (Effect& effect, const juce::String& prefix, const SweepSettings& s)
{
    namespace id = bo::ids::flanger; // the phaser's suffixes are the same texts

    effect.parameterChanged (prefix + id::leftRate, s.leftRate);
    effect.parameterChanged (prefix + id::rightRate, s.rightRate);
    effect.parameterChanged (prefix + id::waveform, (float) s.waveform);
    effect.parameterChanged (prefix + id::mode, (float) s.mode);
    effect.parameterChanged (prefix + id::rateLinked, s.linked ? 1.0f : 0.0f);
    effect.parameterChanged (prefix + id::leftNoteValue, (float) s.leftNote);
    effect.parameterChanged (prefix + id::rightNoteValue, (float) s.rightNote);
    effect.parameterChanged (prefix + id::tempoSync, s.tempoSync ? 1.0f : 0.0f);
    effect.parameterChanged (prefix + id::enabled, 1.0f);
}

} // namespace sweeptest
