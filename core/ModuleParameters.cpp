/*
 * Builds the parameter definitions of the effect modules: each adder appends its module's rows,
 * with id, display name, range and default, to the caller's list, which then owns them. Modules
 * whose adder takes a prefix form their ids through Prefixed, so one adder can serve several
 * instances; the others use complete ids and fit into a list once. Ids must be unique in a JUCE
 * parameter tree, so no adder may run twice with the same prefix. Rows appear in the list in the
 * order of the calls, and no adder reads what another has added.
 */
#include "ParameterLayout.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"
#include "Parameters.h"

// The effect modules' parameters, one adder per module, in the order of their tables.
namespace bo
{

using namespace params;

namespace
{
    /** Forms a prefixed module's ids (prefix + suffix) and display names (display prefix +
        display suffix, which starts with a blank). */
    struct Prefixed
    {
        // A reference, so a Prefixed must not outlive the list; the adders keep it as a local for
        // one call.
        ParameterList& list;
        juce::String idPrefix;
        juce::String namePrefix;

        // The display prefix is derived from the id prefix once, so every row of an instance
        // carries the same pair.
        Prefixed (ParameterList& l, const juce::String& prefix)
            : list (l), idPrefix (prefix), namePrefix (displayPrefix (prefix)) {}

        // JUCE's parameter tree stores values under these ids, so a changed prefix or suffix no
        // longer matches values saved before.
        juce::String id (const juce::String& suffix) const { return idPrefix + suffix; }
        juce::String name (const juce::String& displaySuffix) const { return namePrefix + displaySuffix; }

        void addFloat (const juce::String& suffix, const juce::String& displaySuffix, float min, float max, float def)
        {
            list.push_back (floatParam (id (suffix), name (displaySuffix), min, max, def));
        }

        // Chosen by the number of arguments: three floats mean minimum, maximum and default, five
        // add interval and skew before the default. A row that wants a step but no skew therefore
        // has to pass 1.0 as the skew, as the parametric EQ's global gain does.
        void addFloat (const juce::String& suffix, const juce::String& displaySuffix,
                       float min, float max, float interval, float skew, float def)
        {
            list.push_back (floatParam (id (suffix), name (displaySuffix), min, max, interval, skew, def));
        }

        void addInt (const juce::String& suffix, const juce::String& displaySuffix, int min, int max, int def)
        {
            list.push_back (intParam (id (suffix), name (displaySuffix), min, max, def));
        }

        void addBool (const juce::String& suffix, const juce::String& displaySuffix, bool def)
        {
            list.push_back (boolParam (id (suffix), name (displaySuffix), def));
        }

        // The default is an index into the choices, counted from 0. Since a choice is held as an
        // index, new entries belong at the end of a list: inserting one earlier changes what a
        // stored index selects.
        void addChoice (const juce::String& suffix, const juce::String& displaySuffix, const juce::StringArray& choices, int def)
        {
            list.push_back (choiceParam (id (suffix), name (displaySuffix), choices, def));
        }
    };

    const juce::StringArray& lfoWaveformNames()
    {
        // Built on the first call and kept, so the returned reference stays valid for the life of
        // the program.
        static const juce::StringArray names { "Sine", "Triangle", "Square", "Sawtooth" };
        return names;
    }

    const juce::StringArray& sweepModeNames()
    {
        static const juce::StringArray names { "Normal", "Barberpole Up", "Barberpole Down" };
        return names;
    }

    const juce::StringArray& cabinetSlopeNames()
    {
        // The cabinet's high-pass and low-pass share these names but start at different entries:
        // index 1, 24dB, for the high-pass and index 2, 48dB, for the low-pass.
        static const juce::StringArray names { "12dB", "24dB", "48dB", "96dB" };
        return names;
    }

    /** A button of the loopers and the test player: a float from 0 to 1, released at 0. */
    std::unique_ptr<juce::RangedAudioParameter> buttonParam (const juce::String& id, const juce::String& name)
    {
        return floatParam (id, name, 0.0f, 1.0f, 0.0f);
    }

    /** The rows that the flanger and the phaser share, from the waveform to the rate link: the
        same suffixes, names and defaults; only the rate range differs. */
    void addSweepRows (Prefixed& m, float minRate, float maxRate)
    {
        namespace s = ids::flanger;
        // An index into NoteValues::names(), so a name inserted before it would move this default.
        // The tremolo and the delay take NoteValues::defaultIndex instead.
        constexpr int noteDefault = 6; // "1/2T"

        // The phaser uses the flanger's suffix constants here as well, so only the prefix keeps
        // the ids of the two modules apart.
        m.addChoice (s::waveform, " Waveform", lfoWaveformNames(), 0);
        m.addChoice (s::mode, " Mode", sweepModeNames(), 0);
        m.addBool (s::enabled, " Enabled", false);
        // The limits come from the caller, 0.1 to 10 for the flanger and 0.01 to 66 for the
        // phaser. Both must include the fixed default of 1.
        m.addFloat (s::leftRate, " L Rate", minRate, maxRate, 1.0f);
        m.addFloat (s::rightRate, " R Rate", minRate, maxRate, 1.0f);
        m.addBool (s::tempoSync, " Tempo Sync", false);
        m.addChoice (s::leftNoteValue, " L Note", NoteValues::names(), noteDefault);
        m.addChoice (s::rightNoteValue, " R Note", NoteValues::names(), noteDefault);
        // On by default, which agrees with the left and right rates and notes starting out equal.
        m.addBool (s::rateLinked, " Rate Linked", true);
    }
}

// The ids are complete and the names are written out, since this module takes no prefix and exists
// once in a list.
void addDenoiseParameters (ParameterList& list)
{
    list.push_back (boolParam (ids::denoise::enabled, "Denoise Enabled", false));
    list.push_back (floatParam (ids::denoise::filterBandThreshold, "Denoise Threshold", 0.0f, 48.0f, 24.0f));
    list.push_back (floatParam (ids::denoise::ratio, "Denoise Ratio", 1.0f, 100.0f, 3.0f));
    list.push_back (floatParam (ids::denoise::attack, "Denoise Attack", 0.1f, 100.0f, 1.0f));
    // The default lies at the lower end of the range, so the release can only be made longer from
    // there.
    list.push_back (floatParam (ids::denoise::release, "Denoise Release", 10.0f, 1000.0f, 10.0f));
}

void addCompressorParameters (ParameterList& list, const juce::String& prefix)
{
    namespace c = ids::compressor;
    Prefixed m (list, prefix);

    m.addFloat (c::threshold, " Threshold", -60.0f, 0.0f, -12.0f);
    m.addFloat (c::ratio, " Ratio", 1.0f, 20.0f, 4.0f);
    m.addFloat (c::attack, " Attack", 0.1f, 100.0f, 10.0f);
    m.addFloat (c::release, " Release", 10.0f, 1000.0f, 100.0f);
    // The range is not symmetric. On a linear scale from -12 to 24, the default of 12 sits at 24 /
    // 36, two thirds of the travel, and 0 at one third.
    m.addFloat (c::makeup, " Makeup", -12.0f, 24.0f, 12.0f);
    m.addBool (c::autoMakeup, " Auto Makeup", false);
    m.addBool (c::enabled, " Enabled", false);
    m.addFloat (c::knee, " Knee", 0.0f, 12.0f, 6.0f);
    // This row and the next two are continuous blends between two behaviours, not switches, and
    // start halfway at 0.5.
    m.addFloat (c::feedforwardBackward, " FF/FB", 0.0f, 1.0f, 0.5f);
    m.addFloat (c::peakRms, " Peak/RMS", 0.0f, 1.0f, 0.5f);
    m.addFloat (c::parallelMix, " Parallel Mix", 0.0f, 1.0f, 0.5f);
    m.addBool (c::programRelease, " Program Release", false);
    m.addBool (c::autoAttack, " Auto Attack", false);
}

void addFlangerParameters (ParameterList& list, const juce::String& prefix)
{
    namespace f = ids::flanger;
    Prefixed m (list, prefix);

    // Minimum and maximum delay span the same 0 to 66 and are independent parameters, so a user
    // can set the minimum above the maximum. Code that reads the pair has to allow for either
    // order.
    m.addFloat (f::minDelay, " Min Delay", 0.0f, 66.0f, 1.0f);
    m.addFloat (f::maxDelay, " Max Delay", 0.0f, 66.0f, 5.0f);
    // The limits stay short of 1 in both directions, because a feedback loop with a gain of 1 does
    // not decay.
    m.addFloat (f::feedback, " Feedback", -0.95f, 0.95f, 0.0f);
    m.addFloat (f::mix, " Mix", 0.0f, 1.0f, 0.5f);
    addSweepRows (m, 0.1f, 10.0f);
}

void addPhaserParameters (ParameterList& list, const juce::String& prefix)
{
    namespace p = ids::phaser;
    Prefixed m (list, prefix);

    // In JUCE's ranges a skew below 1 gives the low end more of the travel, which suits
    // frequencies. With 0.3, the middle position of 20 to 22000 is 20 + 21980 * 0.5^(1 / 0.3),
    // about 2200, where a linear range would give 11010. The interval of 1 keeps to whole steps.
    m.addFloat (p::minFrequency, " Min Freq", 20.0f, 22000.0f, 1.0f, 0.3f, 195.0f);
    m.addFloat (p::maxFrequency, " Max Freq", 20.0f, 22000.0f, 1.0f, 0.3f, 2000.0f);
    m.addFloat (p::feedback, " Feedback", -0.95f, 0.95f, 0.0f);
    m.addFloat (p::mix, " Mix", 0.0f, 1.0f, 0.5f);
    // An integer row, so odd counts can be chosen too.
    m.addInt (p::stages, " Stages", 2, 12, 6);
    addSweepRows (m, 0.01f, 66.0f);
}

void addWahParameters (ParameterList& list, const juce::String& prefix)
{
    namespace w = ids::wah;
    Prefixed m (list, prefix);

    m.addFloat (w::position, " Position", 0.0f, 1.0f, 0.5f);
    m.addFloat (w::q, " Q", 1.0f, 20.0f, 5.0f);
    m.addFloat (w::minFreq, " Min Freq", 20.0f, 22000.0f, 1.0f, 0.3f, 400.0f);
    m.addFloat (w::maxFreq, " Max Freq", 20.0f, 22000.0f, 1.0f, 0.3f, 2500.0f);
    // Starts fully wet, unlike the flanger and the phaser, which start at an even 0.5.
    m.addFloat (w::mix, " Mix", 0.0f, 1.0f, 1.0f);
    m.addBool (w::enabled, " Enabled", false);
}

void addTremoloParameters (ParameterList& list)
{
    namespace t = ids::tremolo;

    // Both rates default to 5, matching the rate link that is on by default further down.
    list.push_back (floatParam (t::leftRate, "Tremolo Left Rate", 0.1f, 20.0f, 5.0f));
    list.push_back (floatParam (t::rightRate, "Tremolo Right Rate", 0.1f, 20.0f, 5.0f));
    list.push_back (floatParam (t::depth, "Tremolo Depth", 0.0f, 1.0f, 0.5f));
    // A plain integer from 0 to 2, not a choice: it carries no names and does not follow
    // lfoWaveformNames(), which has four entries.
    list.push_back (intParam (t::waveform, "Tremolo Waveform", 0, 2, 0));
    list.push_back (boolParam (t::enabled, "Tremolo Enabled", false));
    list.push_back (boolParam (t::tempoSync, "Tremolo Tempo Sync", false));
    list.push_back (boolParam (t::rateLinked, "Tremolo Rate Linked", true));
    list.push_back (choiceParam (t::leftNoteValue, "Tremolo Left Note Value", NoteValues::names(), NoteValues::defaultIndex));
    list.push_back (choiceParam (t::rightNoteValue, "Tremolo Right Note Value", NoteValues::names(), NoteValues::defaultIndex));
}

void addPitchShifterParameters (ParameterList& list, const juce::String& prefix)
{
    namespace p = ids::pitchShifter;
    Prefixed m (list, prefix);

    // Rows for both algorithms are registered whatever is selected here, so switching between them
    // keeps the settings of each.
    m.addChoice (p::algorithm, " Algorithm", { "Octaver", "Signalsmith" }, 0);
    // 24 semitones are two octaves, the same reach up and down as the octaver's mixes from Oct-2
    // to Oct+2.
    m.addFloat (p::semitones, " Semitones", -24.0f, 24.0f, 0.0f);
    m.addBool (p::enabled, " Enabled", false);
    m.addFloat (p::octMinus2, " Oct-2 Mix", 0.0f, 1.0f, 0.0f);
    m.addFloat (p::octMinus1, " Oct-1 Mix", 0.0f, 1.0f, 0.0f);
    // The one octaver level that starts above 0, so the untransposed voice is heard alone until
    // another is raised.
    m.addFloat (p::octBase, " Oct0 Mix", 0.0f, 1.0f, 0.5f);
    m.addFloat (p::octPlus1, " Oct+1 Mix", 0.0f, 1.0f, 0.0f);
    m.addFloat (p::octPlus2, " Oct+2 Mix", 0.0f, 1.0f, 0.0f);
    m.addFloat (p::octaverDry, " Oct Dry", 0.0f, 1.0f, 0.0f);
    m.addBool (p::octaverDelayDry, " Oct Delay Dry", false);
    m.addInt (p::signalsmithBlockSamples, " Ssm Block", 0, 10000, 0);
    m.addInt (p::signalsmithIntervalSamples, " Ssm Interval", 0, 5000, 0);
    m.addBool (p::signalsmithSplitComputation, " Ssm Split", false);
    m.addFloat (p::signalsmithTonalityLimit, " Ssm Tonality", 0.0f, 20000.0f, 8000.0f);
    // A ratio with 1 as the neutral value, from half to double. On a linear scale 1 is not in the
    // middle: it lies at 0.5 / 1.5, one third of the travel.
    m.addFloat (p::signalsmithFormantFactor, " Ssm Formant", 0.5f, 2.0f, 1.0f);
    m.addBool (p::signalsmithFormantCompensate, " Ssm Formant Comp", false);
    m.addFloat (p::signalsmithFormantBase, " Ssm Formant Base", 0.0f, 500.0f, 100.0f);
    m.addFloat (p::signalsmithDry, " Ssm Dry", 0.0f, 1.0f, 0.0f);
    m.addBool (p::signalsmithDelayDry, " Ssm Delay Dry", false);
    m.addFloat (p::resampleCrossfadeMs, " Resample Crossfade", 2.0f, 20.0f, 5.0f);
}

void addFilterParameters (ParameterList& list, const juce::String& prefix)
{
    namespace f = ids::filter;
    Prefixed m (list, prefix);

    // The two cutoffs default to the outer ends of their shared range, 20 and 20000, so that
    // switching the filter on leaves the band between them open until one is moved.
    m.addFloat (f::hpfFreq, " HPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20.0f);
    m.addFloat (f::lpfFreq, " LPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20000.0f);
    // About 1 / sqrt(2), the Q at which a second-order low-pass or high-pass has no resonance
    // peak.
    m.addFloat (f::filterQ, " Filter Q", 0.5f, 10.0f, 0.707f);
    m.addBool (f::enabled, " Enabled", false);
}

void addEQSlotParameters (ParameterList& list, const juce::String& prefix)
{
    namespace e = ids::eqSlot;
    Prefixed m (list, prefix);

    m.addBool (e::enabled, " Enabled", false);
    // Selects between two equalisers whose own rows come from separate adders, so the settings of
    // the one not selected stay in the list.
    m.addChoice (e::mode, " Mode", { "Graphic EQ", "Parametric EQ" }, 0);
    m.addChoice (e::fftMode, " FFT Mode", { "Off", "Pre", "Post", "Both" }, 0);
}

void addGraphicEQParameters (ParameterList& list, const juce::String& prefix)
{
    namespace g = ids::graphicEQ;
    Prefixed m (list, prefix);

    m.addFloat (g::strength, " Strength", 0.0f, 48.0f, 12.0f);
    // With a skew of 0.5 the middle position of a JUCE range from 0.5 to 24 is 0.5 + 23.5 * 0.25,
    // about 6.4, so the default of 8 lies just above the middle.
    m.addFloat (g::q, " Q", 0.5f, 24.0f, 0.1f, 0.5f, 8.0f);
    m.addFloat (g::output, " Output", -48.0f, 48.0f, 0.0f);
    // The value is the index, not the band count: the default 2 selects "31". Code that needs the
    // count has to translate the index.
    m.addChoice (g::bands, " Bands", { "10", "15", "31", "61", "121" }, 2);
}

void addParametricEQParameters (ParameterList& list, const juce::String& prefix)
{
    namespace p = ids::parametricEQ;
    Prefixed m (list, prefix);

    static const juce::StringArray bandTypes { "Off", "HP", "HP 6dB", "Low Shelf", "BP", "AP", "AP 6dB",
                                               "Notch", "Peak", "High Shelf", "LP 6dB", "LP" };
    // The index of "Peak", counted from 0 with "Off" as 0. It must be moved along if an entry is
    // inserted before it.
    constexpr int peakType = 8;

    // Counts the bands in use, starting from none. The loop below still registers rows for all
    // maxBands bands, because a plug-in's parameters are set up once and cannot follow this value.
    m.addInt (p::numBands, " Num Bands", 0, p::maxBands, 0);

    for (int b = 0; b < p::maxBands; ++b)
    {
        // The band number ends the id and also appears in the name, counted from 0 in both: the
        // first band's frequency is p::freq followed by 0, shown as " Band 0 Freq" after the
        // display prefix.
        const auto band = juce::String (b);
        const auto bandName = " Band " + band;

        m.addChoice (p::type + band, bandName + " Type", bandTypes, peakType);
        m.addFloat (p::freq + band, bandName + " Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 1000.0f);
        // Band gain and Q use small ranges of their own, -1 to 1 and 0.1 to 1; the wide ranges are
        // in the two global rows after the loop. A gain of 0 starts each band neutral.
        m.addFloat (p::gain + band, bandName + " Gain", -1.0f, 1.0f, 0.0f);
        m.addFloat (p::q + band, bandName + " Q", 0.1f, 1.0f, 0.5f);
        m.addBool (p::active + band, bandName + " Active", true);
    }

    m.addFloat (p::output, " Output", -24.0f, 24.0f, 0.0f);
    m.addFloat (p::globalQ, " Global Q", 0.1f, 18.0f, 0.01f, 0.5f, 1.0f);
    m.addFloat (p::globalGain, " Global Gain", 0.0f, 48.0f, 0.1f, 1.0f, 24.0f);
}

void addSaturatorParameters (ParameterList& list)
{
    namespace s = ids::saturator;

    list.push_back (floatParam (s::lowMidSplit, "Amp Low-Mid Split", 20.0f, 22000.0f, 1.0f, 0.3f, 333.0f));
    list.push_back (floatParam (s::midHighSplit, "Amp Mid-High Split", 20.0f, 22000.0f, 1.0f, 0.3f, 4000.0f));

    // Each field is a plain C string, so the columns of the table below must keep exactly this
    // order: two swapped ids would still compile and tie a name and range to the wrong parameter.
    struct Band { const char* asymmetry; const char* saturation; const char* wet; const char* dry; const char* name; };
    const Band bands[] = { { s::lowPreAsymmetry, s::lowSaturation, s::lowWet, s::lowDry, "Amp Low" },
                           { s::midPreAsymmetry, s::midSaturation, s::midWet, s::midDry, "Amp Mid" },
                           { s::highPreAsymmetry, s::highSaturation, s::highWet, s::highDry, "Amp High" } };

    // Adds four rows for each of the three bands, all of one band before the next. With the two
    // splits and the four rows after the loop this makes 18 parameters.
    for (const auto& band : bands)
    {
        // A juce::String is needed for the joins below, as two C strings cannot be added.
        const juce::String name (band.name);
        list.push_back (floatParam (band.asymmetry, name + " Pre Asymmetry", -1.0f, 1.0f, 0.0f));
        // The skew of 0.4 favours low amounts: the middle position of a JUCE range from 0 to 99 is
        // 99 * 0.5^2.5, about 17.5.
        list.push_back (floatParam (band.saturation, name + " Saturation", 0.0f, 99.0f, 0.1f, 0.4f, 0.0f));
        list.push_back (floatParam (band.wet, name + " Wet", 0.0f, 1.0f, 1.0f));
        list.push_back (floatParam (band.dry, name + " Dry", 0.0f, 1.0f, 0.0f));
    }

    // The two mixes start at opposite ends, 1 and 0, and each has a range of its own, so nothing
    // here makes them add up to 1.
    list.push_back (floatParam (s::satMix, "Amp Sat Mix", 0.0f, 1.0f, 1.0f));
    list.push_back (floatParam (s::wsMix, "Amp WS Mix", 0.0f, 1.0f, 0.0f));
    // The lower limit keeps the value above zero.
    list.push_back (floatParam (s::b, "Amp B", 0.01f, 99.0f, 1.0f));
    list.push_back (boolParam (s::enabled, "Amp Enabled", false));
}

// The rows run from low to high frequencies: high-pass, low shelf, nine peaks, high shelf,
// low-pass, and the volume last. Seven rows before the peaks, 27 for them and seven after make 41.
void addCabinetParameters (ParameterList& list)
{
    namespace c = ids::cabinet;

    list.push_back (boolParam (c::enabled, "Cab Enabled", false));
    list.push_back (floatParam (c::hpFreq, "Cab HP Freq", 20.0f, 200.0f, 1.0f, 0.3f, 60.0f));
    list.push_back (floatParam (c::hpQ, "Cab HP Q", 0.4f, 2.0f, 0.8f));
    list.push_back (choiceParam (c::hpCascade, "Cab HP Cascade", cabinetSlopeNames(), 1));
    list.push_back (floatParam (c::lowShelfFreq, "Cab Low Shelf Freq", 40.0f, 200.0f, 1.0f, 0.3f, 120.0f));
    list.push_back (floatParam (c::lowShelfGain, "Cab Low Shelf Gain", -6.0f, 6.0f, 0.1f, 1.0f, 3.0f));
    list.push_back (floatParam (c::lowShelfQ, "Cab Low Shelf Q", 0.3f, 2.0f, 0.7f));

    // The nine peak bands in their default voicing: frequency range and defaults per band.
    struct PeakBand { float minFreq, maxFreq, freq, gain, q; };
    // Each default must lie inside the limits of its own row, and neighbouring rows may overlap,
    // as 100 to 300 and 200 to 500 do. A surplus row fails to compile, but a missing one is filled
    // with zeros and would give an empty frequency range.
    static constexpr PeakBand peaks[c::numPeakBands] = {
        { 100.0f, 300.0f, 220.0f, -3.0f, 5.0f },
        { 200.0f, 500.0f, 400.0f, -2.0f, 1.0f },
        { 400.0f, 1000.0f, 500.0f, -3.4f, 4.0f },
        { 600.0f, 1200.0f, 800.0f, -2.4f, 5.0f },
        { 1000.0f, 2000.0f, 1200.0f, -6.0f, 6.0f },
        { 1200.0f, 2400.0f, 1500.0f, -6.0f, 6.6f },
        { 1400.0f, 2600.0f, 1600.0f, -3.0f, 2.0f },
        { 2200.0f, 3400.0f, 2300.0f, 5.0f, 4.0f },
        { 3000.0f, 4600.0f, 3200.0f, 4.0f, 3.0f },
    };

    for (int i = 0; i < c::numPeakBands; ++i)
    {
        // The table counts from 0, ids and names from 1: i = 0 adds "Cab Peak 1 Freq" from 100 to
        // 300 with 220 as default. The parametric EQ's bands count from 0 instead.
        const auto band = i + 1;
        const auto& p = peaks[i];
        const auto name = "Cab Peak " + juce::String (band);

        list.push_back (floatParam (c::peakFreq (band), name + " Freq", p.minFreq, p.maxFreq, 1.0f, 0.3f, p.freq));
        list.push_back (floatParam (c::peakGain (band), name + " Gain", -12.0f, 12.0f, 0.1f, 1.0f, p.gain));
        list.push_back (floatParam (c::peakQ (band), name + " Q", 0.3f, 8.0f, p.q));
    }

    list.push_back (floatParam (c::highShelfFreq, "Cab High Shelf Freq", 2000.0f, 8000.0f, 1.0f, 0.3f, 3600.0f));
    // The range cuts further than it boosts, -12 against 6, while the low shelf is symmetric at 6
    // either way.
    list.push_back (floatParam (c::highShelfGain, "Cab High Shelf Gain", -12.0f, 6.0f, 0.1f, 1.0f, 3.0f));
    list.push_back (floatParam (c::highShelfQ, "Cab High Shelf Q", 0.3f, 2.0f, 0.707f));
    list.push_back (floatParam (c::lpFreq, "Cab LP Freq", 3000.0f, 8000.0f, 1.0f, 0.3f, 5200.0f));
    list.push_back (floatParam (c::lpQ, "Cab LP Q", 0.4f, 2.0f, 0.8f));
    list.push_back (choiceParam (c::lpCascade, "Cab LP Cascade", cabinetSlopeNames(), 2));
    list.push_back (floatParam (c::volume, "Cab Volume", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f));
}

void addTestPlayerParameters (ParameterList& list)
{
    namespace t = ids::testPlayer;

    list.push_back (boolParam (t::enabled, "Test Player Enabled", false));
    // The same gain row, -48 to 12 in steps of 0.1 with a skew of 1, serves the test generator and
    // both loopers. The default 0 lies at 48 / 60, so four fifths of the travel are for turning
    // down.
    list.push_back (floatParam (t::gain, "Test Player Gain", -48.0f, 12.0f, 0.1f, 1.0f, 0.0f));
    list.push_back (buttonParam (t::play, "Test Player Play"));
    list.push_back (buttonParam (t::reverse, "Test Player Reverse"));
    list.push_back (buttonParam (t::record, "Test Player Record"));
    list.push_back (buttonParam (t::halfSpeed, "Test Player Half Speed"));
    list.push_back (buttonParam (t::doubleSpeed, "Test Player Double Speed"));
    list.push_back (buttonParam (t::prevFile, "Test Player Prev File"));
    list.push_back (buttonParam (t::nextFile, "Test Player Next File"));
}

void addTestGeneratorParameters (ParameterList& list)
{
    namespace t = ids::testGenerator;

    // Twenty types with indices 0 to 19. "Off" comes first and is the default, so switching the
    // generator on selects no signal until a type is picked.
    static const juce::StringArray signalTypes { "Off", "White", "Pink", "Blue", "Brown", "Violet", "Grey",
                                                 "Green", "Orange", "Black", "Velvet", "Vinyl", "Sine",
                                                 "Triangle", "Saw", "Square", "Sweep Lin", "Sweep Log",
                                                 "Impulse", "Step" };

    list.push_back (boolParam (t::enabled, "Test Gen Enabled", false));
    list.push_back (choiceParam (t::type, "Test Gen Type", signalTypes, 0));
    list.push_back (floatParam (t::frequency, "Test Gen Frequency", 20.0f, 20000.0f, 1.0f, 0.3f, 440.0f));
    list.push_back (floatParam (t::gain, "Test Gen Gain", -48.0f, 12.0f, 0.1f, 1.0f, 0.0f));
    // With a skew of 0.5, half of the travel in a JUCE range covers 0.1 to about 7.6, which leaves
    // finer control over short sweeps.
    list.push_back (floatParam (t::sweepTime, "Test Gen Sweep Time", 0.1f, 30.0f, 0.1f, 0.5f, 1.0f));
    list.push_back (choiceParam (t::sweepDir, "Test Gen Sweep Dir", { "Up", "Down", "Ping-Pong" }, 0));
    list.push_back (floatParam (t::vinylWear, "Test Gen Vinyl Wear", 0.0f, 100.0f, 1.0f, 1.0f, 50.0f));
}

void addReverbParameters (ParameterList& list)
{
    namespace r = ids::reverb;

    list.push_back (floatParam (r::roomSize, "Reverb Room Size", 0.0f, 1.0f, 0.5f));
    // Damping and width start at their upper limits, room size in the middle.
    list.push_back (floatParam (r::damping, "Reverb Damping", 0.0f, 1.0f, 1.0f));
    list.push_back (floatParam (r::width, "Reverb Width", 0.0f, 1.0f, 1.0f));
    list.push_back (boolParam (r::enabled, "Reverb Enabled", false));
    list.push_back (boolParam (r::spillover, "Reverb Spillover", false));
    // As in the filter module, the cutoffs start at the outer ends of the range and leave the band
    // between them open.
    list.push_back (floatParam (r::hpfFreq, "Reverb HPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20.0f));
    list.push_back (floatParam (r::lpfFreq, "Reverb LPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20000.0f));
    list.push_back (floatParam (r::filterQ, "Reverb Filter Q", 0.5f, 10.0f, 0.707f));
    list.push_back (floatParam (r::mix, "Reverb Mix", 0.0f, 1.0f, 0.3f));
}

void addDelayParameters (ParameterList& list)
{
    namespace d = ids::delay;

    // The lower limit is 1, so a time of zero cannot be set. Both sides start at 500, in agreement
    // with the time link, which is on by default.
    list.push_back (floatParam (d::leftTime, "Delay Left Time", 1.0f, 5000.0f, 500.0f));
    list.push_back (floatParam (d::rightTime, "Delay Right Time", 1.0f, 5000.0f, 500.0f));
    list.push_back (floatParam (d::feedback, "Delay Feedback", 0.0f, 1.0f, 0.5f));
    list.push_back (floatParam (d::hpfFreq, "Delay HPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20.0f));
    list.push_back (floatParam (d::lpfFreq, "Delay LPF Freq", 20.0f, 20000.0f, 1.0f, 0.3f, 20000.0f));
    list.push_back (floatParam (d::filterQ, "Delay Filter Q", 0.5f, 10.0f, 0.707f));
    list.push_back (floatParam (d::mix, "Delay Mix", 0.0f, 1.0f, 0.25f));
    list.push_back (boolParam (d::enabled, "Delay Enabled", false));
    list.push_back (boolParam (d::spillover, "Delay Spillover", false));
    list.push_back (boolParam (d::tempoSync, "Delay Tempo Sync", false));
    list.push_back (boolParam (d::timeLinked, "Delay Time Linked", true));
    // Note values are kept beside the times instead of replacing them, so switching tempo sync on
    // and off loses neither.
    list.push_back (choiceParam (d::leftNoteValue, "Delay Left Note Value", NoteValues::names(), NoteValues::defaultIndex));
    list.push_back (choiceParam (d::rightNoteValue, "Delay Right Note Value", NoteValues::names(), NoteValues::defaultIndex));
}

void addLooperParameters (ParameterList& list)
{
    namespace l = ids::looper;

    list.push_back (buttonParam (l::record, "Looper Record"));
    list.push_back (buttonParam (l::play, "Looper Play"));
    list.push_back (buttonParam (l::reverse, "Looper Reverse"));
    list.push_back (buttonParam (l::halfSpeed, "Looper Half Speed"));
    list.push_back (buttonParam (l::doubleSpeed, "Looper Double Speed"));
    list.push_back (floatParam (l::gain, "Looper Gain", -48.0f, 12.0f, 0.1f, 1.0f, 0.0f));
    // A display setting held as a parameter, so it is kept with the other values of the parameter
    // tree.
    list.push_back (boolParam (l::displayLargeIcons, "Looper Display Large Icons", false));
    list.push_back (boolParam (l::limiterSwapped, "Looper Limiter Swapped", false));
    // The default index 0 selects the plain looper; the advanced looper's rows come from the next
    // adder and are registered in either mode.
    list.push_back (choiceParam (l::mode, "Looper Mode", { "looper", "advanced looper" }, 0));
}

void addAdvancedLooperParameters (ParameterList& list)
{
    namespace a = ids::advancedLooper;

    // Has its own record, play, reverse and speed ids instead of sharing the plain looper's, so a
    // change of mode does not carry button states over.
    list.push_back (buttonParam (a::record, "Adv Looper Record"));
    list.push_back (buttonParam (a::play, "Adv Looper Play"));
    list.push_back (buttonParam (a::reverse, "Adv Looper Reverse"));
    list.push_back (buttonParam (a::halfSpeed, "Adv Looper Half Speed"));
    list.push_back (buttonParam (a::doubleSpeed, "Adv Looper Double Speed"));
    list.push_back (buttonParam (a::slotNext, "Adv Looper Slot Next"));
    list.push_back (buttonParam (a::slotPrev, "Adv Looper Slot Prev"));
    list.push_back (floatParam (a::mainGain, "Adv Looper Main Gain", -48.0f, 12.0f, 0.1f, 1.0f, 0.0f));

    // Slot gains: ids count the slots from 0, display names from 1.
    for (int slot = 0; slot < a::numSlots; ++slot)
        list.push_back (floatParam (a::gain (slot), "Adv Looper Slot " + juce::String (slot + 1) + " Gain",
                                    -48.0f, 12.0f, 0.1f, 1.0f, 0.0f));

    list.push_back (boolParam (a::tiedBuffers, "Adv Looper Tied Buffers", false));
}

void addLimiterParameters (ParameterList& list)
{
    namespace l = ids::limiter;

    list.push_back (floatParam (l::threshold, "Limiter Threshold", -60.0f, 0.0f, -1.0f));
    list.push_back (floatParam (l::attack, "Limiter Attack", 0.1f, 10.0f, 0.5f));
    list.push_back (floatParam (l::release, "Limiter Release", 10.0f, 1000.0f, 100.0f));
    list.push_back (floatParam (l::makeup, "Limiter Makeup", -12.0f, 12.0f, 0.0f));
    // The only module switch here that defaults to on; the other modules with an enabled row start
    // switched off.
    list.push_back (boolParam (l::enabled, "Limiter Enabled", true));
}

} // namespace bo
