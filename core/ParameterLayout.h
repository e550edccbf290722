#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace bo
{

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

/** The processor's whole parameter layout: one flat list in the fixed module order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The layout's parameters in layout order, as the adders append them. */
ParameterList createParameterList();

/** Parameter ids of the whole layout, in layout order (built once). */
const juce::StringArray& getParameterIdsInLayoutOrder();

// One adder per module; prefixed adders form ids and display names from the prefix.
void addGlobalParameters (ParameterList&);
void addDenoiseParameters (ParameterList&);
void addCompressorParameters (ParameterList&, const juce::String& prefix);
void addFlangerParameters (ParameterList&, const juce::String& prefix);
void addPhaserParameters (ParameterList&, const juce::String& prefix);
void addWahParameters (ParameterList&, const juce::String& prefix);
void addTremoloParameters (ParameterList&);
void addPitchShifterParameters (ParameterList&, const juce::String& prefix);
void addFilterParameters (ParameterList&, const juce::String& prefix);
void addEQSlotParameters (ParameterList&, const juce::String& prefix);
void addGraphicEQParameters (ParameterList&, const juce::String& prefix);
void addParametricEQParameters (ParameterList&, const juce::String& prefix);
void addSaturatorParameters (ParameterList&);
void addCabinetParameters (ParameterList&);
void addTestPlayerParameters (ParameterList&);
void addTestGeneratorParameters (ParameterList&);
void addReverbParameters (ParameterList&);
void addDelayParameters (ParameterList&);
void addLooperParameters (ParameterList&);
void addAdvancedLooperParameters (ParameterList&);
void addGlobalModulationParameters (ParameterList&);
void addLimiterParameters (ParameterList&);
void addSlotParameters (ParameterList&);

/** Display prefix of a prefixed module: "Comp2" for "comp2", "FLT1" for "flt1" (see the layout rules). */
juce::String displayPrefix (const juce::String& idPrefix);

} // namespace bo
