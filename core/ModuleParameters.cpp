#include "ParameterLayout.h"

#include "ParameterIds.h"
#include "Parameters.h"

// The effect modules' parameters, one adder per module, in the order of their tables.
namespace bo
{

void addDenoiseParameters (ParameterList&) {}
void addCompressorParameters (ParameterList&, const juce::String&) {}
void addFlangerParameters (ParameterList&, const juce::String&) {}
void addPhaserParameters (ParameterList&, const juce::String&) {}
void addWahParameters (ParameterList&, const juce::String&) {}
void addTremoloParameters (ParameterList&) {}
void addPitchShifterParameters (ParameterList&, const juce::String&) {}
void addFilterParameters (ParameterList&, const juce::String&) {}
void addEQSlotParameters (ParameterList&, const juce::String&) {}
void addGraphicEQParameters (ParameterList&, const juce::String&) {}
void addParametricEQParameters (ParameterList&, const juce::String&) {}
void addSaturatorParameters (ParameterList&) {}
void addCabinetParameters (ParameterList&) {}
void addTestPlayerParameters (ParameterList&) {}
void addTestGeneratorParameters (ParameterList&) {}
void addReverbParameters (ParameterList&) {}
void addDelayParameters (ParameterList&) {}
void addLooperParameters (ParameterList&) {}
void addAdvancedLooperParameters (ParameterList&) {}
void addLimiterParameters (ParameterList&) {}

} // namespace bo
