/*
 * Builds the plugin's parameters as one flat list and offers it in two forms: a layout for the
 * value tree state and a list of ids. Both forms come from createParameterList, so the ids follow
 * the same order as the parameters. That function runs one adder per module, and each adder
 * appends to the list it is given. The global, modulation and slot adders are defined here with
 * their ranges and defaults.
 */
#include "ParameterLayout.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"
#include "Parameters.h"

namespace bo
{

using namespace params;

juce::String displayPrefix (const juce::String& idPrefix)
{
    // The match is case-sensitive, and prefixes outside this set become fully upper case: "comp2"
    // gives "Comp2", while "flt1" gives "FLT1". A new module that wants only its first letter
    // raised must be added here.
    static const juce::StringArray capitalised { "comp", "comp2", "flanger", "flanger2",
                                                 "phaser", "phaser2", "wah", "wah2" };

    if (capitalised.contains (idPrefix))
        return idPrefix.substring (0, 1).toUpperCase() + idPrefix.substring (1);

    return idPrefix.toUpperCase();
}

void addGlobalParameters (ParameterList& list)
{
    // The five-argument form is linear with an interval of 0.01; the last number is the default.
    list.push_back (floatParam (ids::inputGain, "Input Gain", -48.0f, 48.0f, 0.0f));
    list.push_back (floatParam (ids::outputGain, "Output Gain", -24.0f, 24.0f, 0.0f));
    list.push_back (floatParam (ids::outputPan, "Output Pan", -1.0f, 1.0f, 0.0f));
    list.push_back (boolParam (ids::invertRight, "Invert Right", false));
    list.push_back (intParam (ids::delayRightSamples, "Delay Right Samples", 0, 999, 0));
    list.push_back (boolParam (ids::tunerEnabled, "Tuner Enabled", false));
    list.push_back (boolParam (ids::learnNoise, "Learn Noise", false));
}

void addGlobalModulationParameters (ParameterList& list)
{
    // The explicit form takes interval, skew and then default. A skew of 0.4 gives low rates more
    // of the travel: the midpoint 0.5 maps to 99 * 0.5^(1/0.4), about 17.5, rather than 49.5.
    list.push_back (floatParam (ids::globalMod::rate, "Global Mod Rate", 0.0f, 99.0f, 0.01f, 0.4f, 7.83f));
    list.push_back (floatParam (ids::globalMod::smoothing, "Global Mod Smoothing", 0.0f, 500.0f, 1.0f, 1.0f, 42.0f));
    list.push_back (boolParam (ids::globalMod::tempoSync, "Global Mod Tempo Sync", false));
    // Built directly because intParam has no argument for text conversion. The stored value is an
    // index from 0 to 15, and the two functions translate between that index and its note text.
    list.push_back (std::make_unique<IntParameter> (pid (ids::globalMod::noteValue), "Global Mod Note", 0, 15, NoteValues::defaultIndex,
                                                    juce::AudioParameterIntAttributes()
                                                        .withStringFromValueFunction ([] (int v, int length) { return noteValueToText (v, length); })
                                                        .withValueFromStringFunction ([] (const juce::String& text) { return noteValueFromText (text); })));
}

void addSlotParameters (ParameterList& list)
{
    // Slot A alone defaults to on, so a fresh state starts with exactly one slot selected. These
    // are six separate switches, and the layout itself does not make them exclusive.
    list.push_back (boolParam (ids::slot::selectSlotA, "Select Slot A", true));
    list.push_back (boolParam (ids::slot::selectSlotB, "Select Slot B", false));
    list.push_back (boolParam (ids::slot::selectSlotC, "Select Slot C", false));
    list.push_back (boolParam (ids::slot::selectSlotD, "Select Slot D", false));
    list.push_back (boolParam (ids::slot::selectSlotE, "Select Slot E", false));
    list.push_back (boolParam (ids::slot::selectSlotF, "Select Slot F", false));
    list.push_back (floatParam (ids::slot::snapshotSlotPrev, "Snapshot Slot Prev", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f));
    list.push_back (floatParam (ids::slot::snapshotSlotNext, "Snapshot Slot Next", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f));
}

ParameterList createParameterList()
{
    ParameterList list;
    // Sets capacity to avoid regrowth while appending; it is no limit on the number of parameters.
    list.reserve (640);

    // The call order is the layout order, which hosts that address parameters by index can depend
    // on. Moving or inserting a call shifts every parameter after it.
    addGlobalParameters (list);
    addDenoiseParameters (list);
    addCompressorParameters (list, ids::prefix::comp);
    addFlangerParameters (list, ids::prefix::flanger);
    addPhaserParameters (list, ids::prefix::phaser);
    addWahParameters (list, ids::prefix::wah);
    addTremoloParameters (list);
    // Second instances reuse the adder of the first, so the prefix is what keeps their ids apart.
    // Ids must be unique within a value tree state, so a prefix must not be passed twice to the
    // same adder.
    addCompressorParameters (list, ids::prefix::comp2);
    addFlangerParameters (list, ids::prefix::flanger2);
    addPhaserParameters (list, ids::prefix::phaser2);
    addWahParameters (list, ids::prefix::wah2);
    addPitchShifterParameters (list, ids::prefix::ps);
    addFilterParameters (list, ids::prefix::flt1);
    addEQSlotParameters (list, ids::prefix::eq1);
    addGraphicEQParameters (list, ids::prefix::geq1);
    addParametricEQParameters (list, ids::prefix::peq1);
    addSaturatorParameters (list);
    addFilterParameters (list, ids::prefix::flt2);
    addParametricEQParameters (list, ids::prefix::peq2);
    addCabinetParameters (list);
    addEQSlotParameters (list, ids::prefix::eq2);
    addGraphicEQParameters (list, ids::prefix::geq2);
    addTestPlayerParameters (list);
    addTestGeneratorParameters (list);
    addReverbParameters (list);
    addDelayParameters (list);
    addLooperParameters (list);
    addAdvancedLooperParameters (list);
    addGlobalModulationParameters (list);
    addLimiterParameters (list);
    addSlotParameters (list);

    return list;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    auto list = createParameterList();
    // The list holds unique_ptrs, which cannot be copied, so move iterators hand ownership of each
    // parameter to the layout. The emptied pointers die with the local list.
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}

const juce::StringArray& getParameterIdsInLayoutOrder()
{
    // The first call constructs a complete set of parameters just to read their ids; later calls
    // return the same array. Initialisation of a function-local static is thread-safe, but that
    // first call allocates.
    static const juce::StringArray idsInOrder = []
    {
        juce::StringArray result;

        // The temporary list lives until the loop ends and then destroys its parameters, so the
        // ids are copied into the result.
        for (auto& p : createParameterList())
            result.add (p->getParameterID());

        return result;
    }();

    return idsInOrder;
}

} // namespace bo
