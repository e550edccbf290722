/*
 * Holds the expected parameter layout as plain data, plus the rules for the texts a host should
 * show. A builder collects rows in call order, and that order is the expected host order, so
 * moving a line in the layout function changes what the tests demand. The list is built once on
 * first use and then shared by reference. The text, lookup and classification helpers work on its
 * rows or ids and on plain values, never on normalised ones.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <vector>

/** The expected parameter layout, written out by hand from the product's parameter tables (not
    taken from the code under test): every parameter in host order with its id, display name,
    class, range, interval, skew, default and choice names. Shared by the unit tests and by the
    test that loads the built VST3. */
namespace expected
{

// The parameter classes the tests tell apart. On/off and list parameters have kinds of their own
// because their host texts are words, not numbers.
enum class Kind { floatParam, intParam, boolParam, choiceParam };

// One expected parameter. All numbers are plain values, also for the kinds that are not floats: a
// bool runs from 0 to 1 and a choice from 0 to its last index.
struct Param
{
    juce::String id, name;
    Kind kind = Kind::floatParam;
    float start = 0.0f, end = 1.0f, interval = 0.01f, skew = 1.0f, def = 0.0f;
    // Filled for choice parameters only; for a choice, def is an index into this list.
    juce::StringArray choices;
    bool noteValueText = false; // the int whose host text is a note-value name
};

// The order matters because defaults refer to these names by index: 6 is "1/2T" and 7 is "1/4".
// The list is created once, and the returned reference stays valid for the rest of the program.
inline const juce::StringArray& noteValueNames()
{
    static const juce::StringArray names { "4/1", "2/1", "1/1", "1/2D", "1/2", "1/4D", "1/2T", "1/4",
                                           "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/16T", "1/32" };
    return names;
}

/** Builds the list; prefixed modules append suffix rows under an id prefix and a display prefix. */
class Builder
{
public:
    // Public so that the layout can take the finished list, and can still adjust a row it has just
    // added.
    std::vector<Param> params;

    // Both prefixes stay in force for all later rows until the next prefix() or fixed() call.
    void prefix (juce::String idPrefix, juce::String namePrefix) { pid = std::move (idPrefix); pname = std::move (namePrefix); }
    // Clears the prefixes for rows that spell out their full id. It has to be called after a
    // prefixed module, or the following ids would come out with that module's prefix in front.
    void fixed() { pid = {}; pname = {}; }

    // Adds a float row. The arguments follow the order start, end, interval, skew, default.
    void f (const juce::String& id, const juce::String& name, float s, float e, float interval, float skew, float def)
    {
        add ({ pid + id, pname + name, Kind::floatParam, s, e, interval, skew, def, {} });
    }

    // A button is a float from 0 to 1 and not a bool, so its host text is "1.00" or "0.00" instead
    // of "On" or "Off".
    void button (const juce::String& id, const juce::String& name) { f (id, name, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f); }

    // Whole-number row: an interval of 1 and no skew, with the limits kept as floats like those of
    // every other row.
    void i (const juce::String& id, const juce::String& name, int s, int e, int def)
    {
        add ({ pid + id, pname + name, Kind::intParam, (float) s, (float) e, 1.0f, 1.0f, (float) def, {} });
    }

    void b (const juce::String& id, const juce::String& name, bool def)
    {
        add ({ pid + id, pname + name, Kind::boolParam, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, {} });
    }

    // The upper end comes from the number of names, so five names give a range of 0 to 4. The
    // default is an index and must lie within the list.
    void c (const juce::String& id, const juce::String& name, const juce::StringArray& names, int def)
    {
        add ({ pid + id, pname + name, Kind::choiceParam, 0.0f, (float) (names.size() - 1), 1.0f, 1.0f, (float) def, names });
    }

private:
    // The id prefix and display prefix currently in force; both are empty at the start, as after
    // fixed().
    juce::String pid, pname;
    void add (Param p) { params.push_back (std::move (p)); }
};

// The rows of one compressor, used for both instances. Display suffixes begin with a space and id
// suffixes do not: "comp" and "Comp" give the id "compThreshold" and the name "Comp Threshold".
inline void compressor (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("Threshold", " Threshold", -60, 0, 0.01f, 1, -12);
    t.f ("Ratio", " Ratio", 1, 20, 0.01f, 1, 4);
    t.f ("Attack", " Attack", 0.1f, 100, 0.01f, 1, 10);
    t.f ("Release", " Release", 10, 1000, 0.01f, 1, 100);
    t.f ("Makeup", " Makeup", -12, 24, 0.01f, 1, 12);
    t.b ("AutoMakeup", " Auto Makeup", false);
    t.b ("Enabled", " Enabled", false);
    t.f ("Knee", " Knee", 0, 12, 0.01f, 1, 6);
    t.f ("FeedforwardBackward", " FF/FB", 0, 1, 0.01f, 1, 0.5f);
    t.f ("PeakRms", " Peak/RMS", 0, 1, 0.01f, 1, 0.5f);
    t.f ("ParallelMix", " Parallel Mix", 0, 1, 0.01f, 1, 0.5f);
    t.b ("ProgramRelease", " Program Release", false);
    t.b ("AutoAttack", " Auto Attack", false);
}

// The rows of one flanger. Its two note values default to index 6, "1/2T", unlike the tremolo and
// the delay, which start at 7, "1/4".
inline void flanger (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("MinDelay", " Min Delay", 0, 66, 0.01f, 1, 1);
    t.f ("MaxDelay", " Max Delay", 0, 66, 0.01f, 1, 5);
    t.f ("Feedback", " Feedback", -0.95f, 0.95f, 0.01f, 1, 0);
    t.f ("Mix", " Mix", 0, 1, 0.01f, 1, 0.5f);
    t.c ("Waveform", " Waveform", { "Sine", "Triangle", "Square", "Sawtooth" }, 0);
    t.c ("Mode", " Mode", { "Normal", "Barberpole Up", "Barberpole Down" }, 0);
    t.b ("Enabled", " Enabled", false);
    t.f ("LeftRate", " L Rate", 0.1f, 10, 0.01f, 1, 1);
    t.f ("RightRate", " R Rate", 0.1f, 10, 0.01f, 1, 1);
    t.b ("TempoSync", " Tempo Sync", false);
    t.c ("LeftNoteValue", " L Note", noteValueNames(), 6);
    t.c ("RightNoteValue", " R Note", noteValueNames(), 6);
    t.b ("RateLinked", " Rate Linked", true);
}

// The rows of one phaser. The minimum and maximum frequency share the same range, so nothing in
// the layout keeps the minimum below the maximum.
inline void phaser (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("MinFrequency", " Min Freq", 20, 22000, 1, 0.3f, 195);
    t.f ("MaxFrequency", " Max Freq", 20, 22000, 1, 0.3f, 2000);
    t.f ("Feedback", " Feedback", -0.95f, 0.95f, 0.01f, 1, 0);
    t.f ("Mix", " Mix", 0, 1, 0.01f, 1, 0.5f);
    // An int and not a choice, so the host shows the bare number; all whole values from 2 to 12
    // are legal, odd ones included.
    t.i ("Stages", " Stages", 2, 12, 6);
    t.c ("Waveform", " Waveform", { "Sine", "Triangle", "Square", "Sawtooth" }, 0);
    t.c ("Mode", " Mode", { "Normal", "Barberpole Up", "Barberpole Down" }, 0);
    t.b ("Enabled", " Enabled", false);
    t.f ("LeftRate", " L Rate", 0.01f, 66, 0.01f, 1, 1);
    t.f ("RightRate", " R Rate", 0.01f, 66, 0.01f, 1, 1);
    t.b ("TempoSync", " Tempo Sync", false);
    t.c ("LeftNoteValue", " L Note", noteValueNames(), 6);
    t.c ("RightNoteValue", " R Note", noteValueNames(), 6);
    t.b ("RateLinked", " Rate Linked", true);
}

// The rows of one wah. Mix defaults to 1 here, while the flanger and the phaser start at 0.5.
inline void wah (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("Position", " Position", 0, 1, 0.01f, 1, 0.5f);
    t.f ("Q", " Q", 1, 20, 0.01f, 1, 5);
    t.f ("MinFreq", " Min Freq", 20, 22000, 1, 0.3f, 400);
    t.f ("MaxFreq", " Max Freq", 20, 22000, 1, 0.3f, 2500);
    t.f ("Mix", " Mix", 0, 1, 0.01f, 1, 1);
    t.b ("Enabled", " Enabled", false);
}

// The rows of one filter pair. The high-pass defaults to the bottom of its range and the low-pass
// to the top. With a skew of 0.3 half of the travel covers the low end: 0.5 gives 20 + 19980 *
// 0.5^(1/0.3), about 2002.
inline void filter (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("HPFFreq", " HPF Freq", 20, 20000, 1, 0.3f, 20);
    t.f ("LPFFreq", " LPF Freq", 20, 20000, 1, 0.3f, 20000);
    // The default of 0.707 is not on the 0.01 grid counted from 0.5. The declared default keeps
    // 0.707, while the text and the saved state give 0.71.
    t.f ("FilterQ", " Filter Q", 0.5f, 10, 0.01f, 1, 0.707f);
    t.b ("Enabled", " Enabled", false);
}

// The rows that belong to an EQ slot as a whole. The bands of its two modes have prefixes of their
// own, such as "geq1" and "peq1".
inline void eqSlot (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.b ("Enabled", " Enabled", false);
    t.c ("Mode", " Mode", { "Graphic EQ", "Parametric EQ" }, 0);
    t.c ("FFTMode", " FFT Mode", { "Off", "Pre", "Post", "Both" }, 0);
}

// The rows of one graphic EQ. The number of bands is picked from a list, so its default of 2 is an
// index and means "31".
inline void graphicEQ (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.f ("Strength", " Strength", 0, 48, 0.01f, 1, 12);
    // A skew of 0.5 squares the normalised value: 0.25 gives 0.5 + 23.5 * 0.0625 = 1.97, which
    // snaps to 2.0.
    t.f ("Q", " Q", 0.5f, 24, 0.1f, 0.5f, 8);
    t.f ("Output", " Output", -48, 48, 0.01f, 1, 0);
    t.c ("Bands", " Bands", { "10", "15", "31", "61", "121" }, 2);
}

// Adds 164 rows: one count, 32 bands of five rows each, and three closing rows. All 32 bands are
// in the layout whatever NumBands says, so the host positions of later parameters do not move when
// that value changes.
inline void parametricEQ (Builder& t, const char* idPrefix, const char* namePrefix)
{
    t.prefix (idPrefix, namePrefix);
    t.i ("NumBands", " Num Bands", 0, 32, 0);

    for (int band = 0; band < 32; ++band)
    {
        // Bands count from 0 in the id and in the display name alike, so the first is "Type0" with
        // "Band 0 Type" and the last is 31.
        const juce::String n (band);
        // Index 8 is "Peak". Inserting a name earlier in the list would shift the meaning of this
        // default.
        t.c ("Type" + n, " Band " + n + " Type",
             { "Off", "HP", "HP 6dB", "Low Shelf", "BP", "AP", "AP 6dB", "Notch", "Peak", "High Shelf", "LP 6dB", "LP" }, 8);
        t.f ("Freq" + n, " Band " + n + " Freq", 20, 20000, 1, 0.3f, 1000);
        t.f ("Gain" + n, " Band " + n + " Gain", -1, 1, 0.01f, 1, 0);
        t.f ("Q" + n, " Band " + n + " Q", 0.1f, 1, 0.01f, 1, 0.5f);
        t.b ("Active" + n, " Band " + n + " Active", true);
    }

    // These rows come after the band rows in host order, not next to NumBands.
    t.f ("Output", " Output", -24, 24, 0.01f, 1, 0);
    t.f ("GlobalQ", " Global Q", 0.1f, 18, 0.01f, 0.5f, 1);
    t.f ("GlobalGain", " Global Gain", 0, 48, 0.1f, 1, 24);
}

// There is only one pitch shifter, so its prefixes are set here and not passed in.
inline void pitchShifter (Builder& t)
{
    t.prefix ("ps", "PS");
    t.c ("Algorithm", " Algorithm", { "Octaver", "Signalsmith" }, 0);
    t.f ("Semitones", " Semitones", -24, 24, 0.01f, 1, 0);
    t.b ("Enabled", " Enabled", false);
    t.f ("OctMinus2", " Oct-2 Mix", 0, 1, 0.01f, 1, 0);
    t.f ("OctMinus1", " Oct-1 Mix", 0, 1, 0.01f, 1, 0);
    t.f ("OctBase", " Oct0 Mix", 0, 1, 0.01f, 1, 0.5f);
    t.f ("OctPlus1", " Oct+1 Mix", 0, 1, 0.01f, 1, 0);
    t.f ("OctPlus2", " Oct+2 Mix", 0, 1, 0.01f, 1, 0);
    t.f ("OctaverDry", " Oct Dry", 0, 1, 0.01f, 1, 0);
    t.b ("OctaverDelayDry", " Oct Delay Dry", false);
    // Ints with wide ranges: half of the travel gives 5000 here and 2500 for the interval below.
    t.i ("SignalsmithBlockSamples", " Ssm Block", 0, 10000, 0);
    t.i ("SignalsmithIntervalSamples", " Ssm Interval", 0, 5000, 0);
    t.b ("SignalsmithSplitComputation", " Ssm Split", false);
    t.f ("SignalsmithTonalityLimit", " Ssm Tonality", 0, 20000, 0.01f, 1, 8000);
    t.f ("SignalsmithFormantFactor", " Ssm Formant", 0.5f, 2, 0.01f, 1, 1);
    t.b ("SignalsmithFormantCompensate", " Ssm Formant Comp", false);
    t.f ("SignalsmithFormantBase", " Ssm Formant Base", 0, 500, 0.01f, 1, 100);
    t.f ("SignalsmithDry", " Ssm Dry", 0, 1, 0.01f, 1, 0);
    t.b ("SignalsmithDelayDry", " Ssm Delay Dry", false);
    t.f ("ResampleCrossfadeMs", " Resample Crossfade", 2, 20, 0.01f, 1, 5);
}

/** The whole layout in host order. */
inline const std::vector<Param>& layout()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
    // list never changes afterwards, so callers may hold references to its rows.
    static const std::vector<Param> list = []
    {
        Builder t;

        // Global
        t.fixed();
        // The first row of the layout; the tests check that the real list begins with this id.
        t.f ("inputGain", "Input Gain", -48, 48, 0.01f, 1, 0);
        t.f ("outputGain", "Output Gain", -24, 24, 0.01f, 1, 0);
        t.f ("outputPan", "Output Pan", -1, 1, 0.01f, 1, 0);
        t.b ("invertRight", "Invert Right", false);
        t.i ("delayRightSamples", "Delay Right Samples", 0, 999, 0);
        t.b ("tunerEnabled", "Tuner Enabled", false);
        t.b ("learnNoise", "Learn Noise", false);

        // Noise gate
        t.b ("denoiseEnabled", "Denoise Enabled", false);
        t.f ("denoiseFilterBandThreshold", "Denoise Threshold", 0, 48, 0.01f, 1, 24);
        t.f ("denoiseRatio", "Denoise Ratio", 1, 100, 0.01f, 1, 3);
        t.f ("denoiseAttack", "Denoise Attack", 0.1f, 100, 0.01f, 1, 1);
        t.f ("denoiseRelease", "Denoise Release", 10, 1000, 0.01f, 1, 10);

        // The calls below stand in host order. Each module sets its own prefixes, so no fixed() is
        // needed between them, only before the next row with a full id.
        compressor (t, "comp", "Comp");
        flanger (t, "flanger", "Flanger");
        phaser (t, "phaser", "Phaser");
        wah (t, "wah", "Wah");

        // Tremolo
        t.fixed();
        t.f ("tremoloLeftRate", "Tremolo Left Rate", 0.1f, 20, 0.01f, 1, 5);
        t.f ("tremoloRightRate", "Tremolo Right Rate", 0.1f, 20, 0.01f, 1, 5);
        t.f ("tremoloDepth", "Tremolo Depth", 0, 1, 0.01f, 1, 0.5f);
        // An int from 0 to 2, so the host shows a number, where the flanger and the phaser show
        // waveform names.
        t.i ("tremoloWaveform", "Tremolo Waveform", 0, 2, 0);
        t.b ("tremoloEnabled", "Tremolo Enabled", false);
        t.b ("tremoloTempoSync", "Tremolo Tempo Sync", false);
        t.b ("tremoloRateLinked", "Tremolo Rate Linked", true);
        t.c ("tremoloLeftNoteValue", "Tremolo Left Note Value", noteValueNames(), 7);
        t.c ("tremoloRightNoteValue", "Tremolo Right Note Value", noteValueNames(), 7);

        // The second set of modules reuses the same functions, so a change to a row there alters
        // both instances at once.
        compressor (t, "comp2", "Comp2");
        flanger (t, "flanger2", "Flanger2");
        phaser (t, "phaser2", "Phaser2");
        wah (t, "wah2", "Wah2");
        pitchShifter (t);
        filter (t, "flt1", "FLT1");
        eqSlot (t, "eq1", "EQ1");
        graphicEQ (t, "geq1", "GEQ1");
        parametricEQ (t, "peq1", "PEQ1");

        // Saturator
        t.fixed();
        t.f ("ampLowMidSplit", "Amp Low-Mid Split", 20, 22000, 1, 0.3f, 333);
        t.f ("ampMidHighSplit", "Amp Mid-High Split", 20, 22000, 1, 0.3f, 4000);
        t.f ("ampLowPreAsymmetry", "Amp Low Pre Asymmetry", -1, 1, 0.01f, 1, 0);
        // With a skew of 0.4 the normalised value is raised to the power 2.5: 0.25 gives 99 *
        // 0.03125 = 3.09, which snaps to 3.1.
        t.f ("ampLowSaturation", "Amp Low Saturation", 0, 99, 0.1f, 0.4f, 0);
        t.f ("ampLowWet", "Amp Low Wet", 0, 1, 0.01f, 1, 1);
        t.f ("ampLowDry", "Amp Low Dry", 0, 1, 0.01f, 1, 0);
        t.f ("ampMidPreAsymmetry", "Amp Mid Pre Asymmetry", -1, 1, 0.01f, 1, 0);
        t.f ("ampMidSaturation", "Amp Mid Saturation", 0, 99, 0.1f, 0.4f, 0);
        t.f ("ampMidWet", "Amp Mid Wet", 0, 1, 0.01f, 1, 1);
        t.f ("ampMidDry", "Amp Mid Dry", 0, 1, 0.01f, 1, 0);
        t.f ("ampHighPreAsymmetry", "Amp High Pre Asymmetry", -1, 1, 0.01f, 1, 0);
        t.f ("ampHighSaturation", "Amp High Saturation", 0, 99, 0.1f, 0.4f, 0);
        t.f ("ampHighWet", "Amp High Wet", 0, 1, 0.01f, 1, 1);
        t.f ("ampHighDry", "Amp High Dry", 0, 1, 0.01f, 1, 0);
        t.f ("ampSatMix", "Amp Sat Mix", 0, 1, 0.01f, 1, 1);
        t.f ("ampWsMix", "Amp WS Mix", 0, 1, 0.01f, 1, 0);
        t.f ("ampB", "Amp B", 0.01f, 99, 0.01f, 1, 1);
        t.b ("ampEnabled", "Amp Enabled", false);

        // The second parametric EQ comes here, ahead of the cabinet, while the rest of the second
        // EQ slot follows after it. The order differs from the first slot, where all three groups
        // stand together.
        filter (t, "flt2", "FLT2");
        parametricEQ (t, "peq2", "PEQ2");

        // Cabinet
        t.fixed();
        // Shared by the high-pass and the low-pass, which differ in their defaults: index 1,
        // "24dB", and index 2, "48dB".
        const juce::StringArray slopes { "12dB", "24dB", "48dB", "96dB" };
        t.b ("cabEnabled", "Cab Enabled", false);
        t.f ("cabHPFreq", "Cab HP Freq", 20, 200, 1, 0.3f, 60);
        t.f ("cabHPQ", "Cab HP Q", 0.4f, 2, 0.01f, 1, 0.8f);
        t.c ("cabHPCascade", "Cab HP Cascade", slopes, 1);
        t.f ("cabLowShelfFreq", "Cab Low Shelf Freq", 40, 200, 1, 0.3f, 120);
        t.f ("cabLowShelfGain", "Cab Low Shelf Gain", -6, 6, 0.1f, 1, 3);
        t.f ("cabLowShelfQ", "Cab Low Shelf Q", 0.3f, 2, 0.01f, 1, 0.7f);

        // The values that differ from peak to peak. Gain range, Q range, intervals and skew are
        // the same for all nine and stand in the loop.
        struct Peak { float lo, hi, freq, gain, q; };
        // One row per peak in band order. The frequency ranges of neighbours overlap, and each
        // default frequency lies within its own limits.
        const Peak peaks[] = { { 100, 300, 220, -3, 5 },       { 200, 500, 400, -2, 1 },
                               { 400, 1000, 500, -3.4f, 4 },   { 600, 1200, 800, -2.4f, 5 },
                               { 1000, 2000, 1200, -6, 6 },    { 1200, 2400, 1500, -6, 6.6f },
                               { 1400, 2600, 1600, -3, 2 },    { 2200, 3400, 2300, 5, 4 },
                               { 3000, 4600, 3200, 4, 3 } };

        // Peaks count from 1 in ids and names, unlike the parametric bands, which count from 0.
        // Band 1 therefore reads peaks[0] and band 9 reads peaks[8].
        for (int band = 1; band <= 9; ++band)
        {
            const auto& p = peaks[band - 1];
            const juce::String n (band);
            t.f ("cabPeak" + n + "Freq", "Cab Peak " + n + " Freq", p.lo, p.hi, 1, 0.3f, p.freq);
            t.f ("cabPeak" + n + "Gain", "Cab Peak " + n + " Gain", -12, 12, 0.1f, 1, p.gain);
            t.f ("cabPeak" + n + "Q", "Cab Peak " + n + " Q", 0.3f, 8, 0.01f, 1, p.q);
        }

        t.f ("cabHighShelfFreq", "Cab High Shelf Freq", 2000, 8000, 1, 0.3f, 3600);
        // The range is not symmetric: the cut goes down to -12 but the boost stops at 6, while the
        // low shelf has 6 both ways.
        t.f ("cabHighShelfGain", "Cab High Shelf Gain", -12, 6, 0.1f, 1, 3);
        t.f ("cabHighShelfQ", "Cab High Shelf Q", 0.3f, 2, 0.01f, 1, 0.707f);
        t.f ("cabLPFreq", "Cab LP Freq", 3000, 8000, 1, 0.3f, 5200);
        t.f ("cabLPQ", "Cab LP Q", 0.4f, 2, 0.01f, 1, 0.8f);
        t.c ("cabLPCascade", "Cab LP Cascade", slopes, 2);
        t.f ("cabVolume", "Cab Volume", -24, 24, 0.1f, 1, 0);

        // Completes the second EQ slot. Both calls leave a prefix set, so the fixed() that follows
        // is needed before the test player's full ids.
        eqSlot (t, "eq2", "EQ2");
        graphicEQ (t, "geq2", "GEQ2");

        // Test player
        t.fixed();
        t.b ("testPlayerEnabled", "Test Player Enabled", false);
        t.f ("testPlayerGain", "Test Player Gain", -48, 12, 0.1f, 1, 0);
        t.button ("testPlayerPlay", "Test Player Play");
        t.button ("testPlayerReverse", "Test Player Reverse");
        t.button ("testPlayerRecord", "Test Player Record");
        t.button ("testPlayerHalfSpeed", "Test Player Half Speed");
        t.button ("testPlayerDoubleSpeed", "Test Player Double Speed");
        t.button ("testPlayerPrevFile", "Test Player Prev File");
        t.button ("testPlayerNextFile", "Test Player Next File");

        // Test generator
        t.b ("testGenEnabled", "Test Gen Enabled", false);
        // Twenty names, so the index runs from 0 to 19 and a normalised 1.0 selects "Step".
        t.c ("testGenType", "Test Gen Type",
             { "Off", "White", "Pink", "Blue", "Brown", "Violet", "Grey", "Green", "Orange", "Black",
               "Velvet", "Vinyl", "Sine", "Triangle", "Saw", "Square", "Sweep Lin", "Sweep Log", "Impulse", "Step" }, 0);
        t.f ("testGenFrequency", "Test Gen Frequency", 20, 20000, 1, 0.3f, 440);
        t.f ("testGenGain", "Test Gen Gain", -48, 12, 0.1f, 1, 0);
        t.f ("testGenSweepTime", "Test Gen Sweep Time", 0.1f, 30, 0.1f, 0.5f, 1);
        t.c ("testGenSweepDir", "Test Gen Sweep Dir", { "Up", "Down", "Ping-Pong" }, 0);
        // Has an interval of 1, so the text shows no decimals, yet it is a float row and not an
        // int.
        t.f ("testGenVinylWear", "Test Gen Vinyl Wear", 0, 100, 1, 1, 50);

        // Reverb
        t.f ("reverbRoomSize", "Reverb Room Size", 0, 1, 0.01f, 1, 0.5f);
        t.f ("reverbDamping", "Reverb Damping", 0, 1, 0.01f, 1, 1);
        t.f ("reverbWidth", "Reverb Width", 0, 1, 0.01f, 1, 1);
        t.b ("reverbEnabled", "Reverb Enabled", false);
        t.b ("reverbSpillover", "Reverb Spillover", false);
        t.f ("reverbHPFFreq", "Reverb HPF Freq", 20, 20000, 1, 0.3f, 20);
        t.f ("reverbLPFFreq", "Reverb LPF Freq", 20, 20000, 1, 0.3f, 20000);
        t.f ("reverbFilterQ", "Reverb Filter Q", 0.5f, 10, 0.01f, 1, 0.707f);
        t.f ("reverbMix", "Reverb Mix", 0, 1, 0.01f, 1, 0.3f);

        // Delay
        t.f ("delayLeftTime", "Delay Left Time", 1, 5000, 0.01f, 1, 500);
        t.f ("delayRightTime", "Delay Right Time", 1, 5000, 0.01f, 1, 500);
        t.f ("delayFeedback", "Delay Feedback", 0, 1, 0.01f, 1, 0.5f);
        t.f ("delayHPFFreq", "Delay HPF Freq", 20, 20000, 1, 0.3f, 20);
        t.f ("delayLPFFreq", "Delay LPF Freq", 20, 20000, 1, 0.3f, 20000);
        t.f ("delayFilterQ", "Delay Filter Q", 0.5f, 10, 0.01f, 1, 0.707f);
        t.f ("delayMix", "Delay Mix", 0, 1, 0.01f, 1, 0.25f);
        t.b ("delayEnabled", "Delay Enabled", false);
        t.b ("delaySpillover", "Delay Spillover", false);
        t.b ("delayTempoSync", "Delay Tempo Sync", false);
        t.b ("delayTimeLinked", "Delay Time Linked", true);
        t.c ("delayLeftNoteValue", "Delay Left Note Value", noteValueNames(), 7);
        t.c ("delayRightNoteValue", "Delay Right Note Value", noteValueNames(), 7);

        // Looper
        t.button ("looperRecord", "Looper Record");
        t.button ("looperPlay", "Looper Play");
        t.button ("looperReverse", "Looper Reverse");
        t.button ("looperHalfSpeed", "Looper Half Speed");
        t.button ("looperDoubleSpeed", "Looper Double Speed");
        t.f ("looperGain", "Looper Gain", -48, 12, 0.1f, 1, 0);
        t.b ("looperDisplayLargeIcons", "Looper Display Large Icons", false);
        t.b ("looperLimiterSwapped", "Looper Limiter Swapped", false);
        t.c ("looperMode", "Looper Mode", { "looper", "advanced looper" }, 0);

        // Advanced looper
        t.button ("advLoopRecord", "Adv Looper Record");
        t.button ("advLoopPlay", "Adv Looper Play");
        t.button ("advLoopReverse", "Adv Looper Reverse");
        t.button ("advLoopHalfSpeed", "Adv Looper Half Speed");
        t.button ("advLoopDoubleSpeed", "Adv Looper Double Speed");
        t.button ("advLoopSlotNext", "Adv Looper Slot Next");
        t.button ("advLoopSlotPrev", "Adv Looper Slot Prev");
        t.f ("advLoopMainGain", "Adv Looper Main Gain", -48, 12, 0.1f, 1, 0);

        // The id counts slots from 0 and the display name from 1: "advLoopGain0" is shown as "Adv
        // Looper Slot 1 Gain".
        for (int slot = 0; slot < 6; ++slot)
            t.f ("advLoopGain" + juce::String (slot), "Adv Looper Slot " + juce::String (slot + 1) + " Gain", -48, 12, 0.1f, 1, 0);

        t.b ("advLoopTiedBuffers", "Adv Looper Tied Buffers", false);

        // Global modulation
        t.f ("globalModRate", "Global Mod Rate", 0, 99, 0.01f, 0.4f, 7.83f);
        t.f ("globalModSmoothing", "Global Mod Smoothing", 0, 500, 1, 1, 42);
        t.b ("globalModTempoSync", "Global Mod Tempo Sync", false);
        // The upper limit of 15 is the last index of the sixteen note names. It is an int where
        // the other note values are choices, so the names have to be asked for separately.
        t.i ("globalModNoteValue", "Global Mod Note", 0, 15, 7);
        // Marks the row added just before, so it must directly follow that line; with another row
        // in between, the wrong parameter would show note names.
        t.params.back().noteValueText = true;

        // Limiter
        t.f ("limiterThreshold", "Limiter Threshold", -60, 0, 0.01f, 1, -1);
        t.f ("limiterAttack", "Limiter Attack", 0.1f, 10, 0.01f, 1, 0.5f);
        t.f ("limiterRelease", "Limiter Release", 10, 1000, 0.01f, 1, 100);
        t.f ("limiterMakeup", "Limiter Makeup", -12, 12, 0.01f, 1, 0);
        t.b ("limiterEnabled", "Limiter Enabled", true);

        // Comparison slots
        t.b ("selectSlotA", "Select Slot A", true);
        t.b ("selectSlotB", "Select Slot B", false);
        t.b ("selectSlotC", "Select Slot C", false);
        t.b ("selectSlotD", "Select Slot D", false);
        t.b ("selectSlotE", "Select Slot E", false);
        t.b ("selectSlotF", "Select Slot F", false);
        // Written as plain floats, but with the same range, interval and default that button()
        // would give.
        t.f ("snapshotSlotPrev", "Snapshot Slot Prev", 0, 1, 0.01f, 1, 0);
        t.f ("snapshotSlotNext", "Snapshot Slot Next", 0, 1, 0.01f, 1, 0);

        // Copies the rows into the static list; the builder and its prefixes are gone after this.
        return t.params;
    }();

    return list;
}

/** Decimal places a float shows: as many as its interval has (0.01: two, 0.1: one, 1: none). */
inline int decimalPlaces (float interval)
{
    // Multiplies by ten until the step is a whole number: 0.01 becomes 0.1 and then 1, which gives
    // two places. The tolerance is needed because 0.01f is not exactly 0.01 and would otherwise
    // run on to the cap of seven. An interval of 0 counts as whole and gives no places.
    int places = 0;

    for (double step = interval; places < 7 && std::abs (step - std::round (step)) > 1.0e-6; step *= 10.0)
        ++places;

    return places;
}

/** The text the host shows for a plain value of the parameter. */
inline juce::String text (const Param& p, float plain)
{
    switch (p.kind)
    {
        // Works on any float, not just 0 and 1: from 0.5 upwards the text is "On".
        case Kind::boolParam:   return plain >= 0.5f ? "On" : "Off";
        // The plain value is an index. It is rounded, not cut off, so a value slightly below a
        // whole number still finds its own name; JUCE returns an empty string for an index outside
        // the list.
        case Kind::choiceParam: return p.choices[(int) std::lround (plain)];
        case Kind::intParam:    return p.noteValueText ? noteValueNames()[(int) std::lround (plain)]
                                                       : juce::String ((int) std::lround (plain));
        case Kind::floatParam:
        default:
        {
            // snprintf never writes past the buffer, and the star takes the number of decimals
            // from the argument. The value is rounded to fit: 0.707 with two places gives "0.71".
            char buffer[64];
            std::snprintf (buffer, sizeof (buffer), "%.*f", decimalPlaces (p.interval), (double) plain);
            return buffer;
        }
    }
}

// These three pass plain values from the table, while the matching getText() calls in the tests
// pass normalised ones.
inline juce::String textAtMinimum (const Param& p) { return text (p, p.start); }
inline juce::String textAtMaximum (const Param& p) { return text (p, p.end); }
inline juce::String textAtDefault (const Param& p) { return text (p, p.def); }

/** The position of the parameter with this id in host order, or -1. */
inline int indexOf (const juce::String& id)
{
    // A linear search that returns the first match, counted from 0. The comparison is
    // case-sensitive, and prefixed ids must be given in full.
    const auto& table = layout();

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id)
            return (int) i;

    return -1;
}

/** The global settings that presets and comparison slots leave alone but a plug-in state
    restores: the limiter's five parameters and the looper's settings. */
inline bool isGlobalSetting (const juce::String& id)
{
    // Complete ids, matched exactly, so a renamed parameter drops out of this group without an
    // error unless the list is changed with it.
    static const juce::StringArray ids { "limiterThreshold", "limiterAttack", "limiterRelease", "limiterMakeup",
                                         "limiterEnabled", "looperGain", "looperDisplayLargeIcons",
                                         "looperLimiterSwapped", "looperMode", "advLoopTiedBuffers" };
    return ids.contains (id);
}

/** The actions that no load ever sets: the looper's transport pulses, the slot selectors, the
    slot stepping (a state's current slot is restored on its own) and the tuner switch (a load must
    not mute the output). */
inline bool isAction (const juce::String& id)
{
    // Only ids that need an exact match are listed; the slot parameters are recognised by how
    // their ids begin.
    static const juce::StringArray pulses { "looperRecord", "looperPlay", "looperReverse", "looperHalfSpeed", "looperDoubleSpeed",
                                            "tunerEnabled" };
    // "selectSlot" covers the selectors A to F, and "snapshotSlot" covers both stepping
    // parameters. A new parameter whose id starts with either word would count as an action too.
    return pulses.contains (id) || id.startsWith ("selectSlot") || id.startsWith ("snapshotSlot");
}

} // namespace expected
