/*
 * Turns a modulation record into a juce::ValueTree and back, limits its fields and compares two
 * records. The typed readers share readNumber, so a native number and the same number as XML text
 * end up alike. fromValueTree first decides which of two layouts the tree has and maps the older
 * one onto the LFO and envelope parts. Its result can hold out-of-range indices and non-finite
 * floats, so sanitised has to follow before the values are used.
 */
#include "ModulationSettings.h"

#include <cfloat>
#include <cmath>

namespace bo::modulation
{

namespace
{
    const juce::Identifier settingsType ("ModulationSettings");

    /** A number as a double whatever form the property has (a loaded XML attribute is text); a
        missing or non-numeric property yields the fallback. Non-finite text stays non-finite so
        that sanitising can replace it. */
    double readNumber (const juce::ValueTree& tree, const juce::Identifier& name, double fallback)
    {
        const auto* v = tree.getPropertyPointer (name);

        if (v == nullptr || v->isVoid() || v->isUndefined())
            return fallback;

        // The words are matched before the parse because getDoubleValue would turn "true" into 0.
        // Text that begins with no number gives 0.0 here, while the fallback serves absent
        // properties and other value types.
        if (v->isString())
        {
            const auto text = v->toString().trim();

            if (text.equalsIgnoreCase ("true"))  return 1.0;
            if (text.equalsIgnoreCase ("false")) return 0.0;
            if (text.equalsIgnoreCase ("nan") || text.equalsIgnoreCase ("-nan")) return std::nan ("");
            if (text.equalsIgnoreCase ("inf"))  return HUGE_VAL;
            if (text.equalsIgnoreCase ("-inf")) return -HUGE_VAL;

            return text.getDoubleValue();
        }

        if (v->isBool() || v->isInt() || v->isInt64() || v->isDouble())
            return (double) *v;

        return fallback;
    }

    float readFloat (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
    {
        const auto d = readNumber (tree, name, fallback);

        // Finite doubles beyond the float range are narrowed to the largest float (a huge value is
        // then limited to its field's range); infinities and NaN stay what they are.
        if (! std::isfinite (d))
            return (float) d;

        // A value of 1e300 becomes FLT_MAX, so an envAmount ends at its upper limit 9 in
        // sanitised; as an infinity it would end at the default 1.
        return (float) juce::jlimit (-(double) FLT_MAX, (double) FLT_MAX, d);
    }

    // Truncates towards zero: 2.9 gives 2 and -0.5 gives 0. Unlike readFloat it replaces NaN and
    // infinities itself, since an int cannot carry them on to sanitised. The limits come before
    // the cast because converting a double outside the int range is undefined.
    int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
    {
        const auto d = readNumber (tree, name, fallback);

        if (! std::isfinite (d))
            return fallback;

        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), std::trunc (d));
    }

    bool readBool (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
    {
        const auto d = readNumber (tree, name, fallback ? 1.0 : 0.0);
        // Any other non-zero number counts as true, infinities included. NaN needs its own test
        // because NaN != 0.0 is true.
        return std::isnan (d) ? fallback : d != 0.0;
    }

    float limitFloat (float value, float low, float high, float fallback) noexcept
    {
        // The finite test must come first: both comparisons in jlimit fail for NaN, which would
        // pass through unchanged. With limits 0 and 1, 1.7 gives 1 while NaN gives the fallback.
        return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
    }

    /** An index that must name an entry of a table of `count` entries; anything else becomes the
        entry the engine treats unknown values as. */
    int limitIndex (int value, int count, int unknown) noexcept
    {
        return (value >= 0 && value < count) ? value : unknown;
    }
}

// Works on a copy and leaves this record as it is. Since each default and each replacement index
// lies inside its own range, a second pass changes nothing.
ModulationSettings ModulationSettings::sanitised() const noexcept
{
    const ModulationSettings d;
    ModulationSettings s = *this;

    s.lfoDepth         = limitFloat (lfoDepth, 0.0f, 1.0f, d.lfoDepth);
    s.lfoCombineMode   = limitIndex (lfoCombineMode, 5, add);
    s.envCombineMode   = limitIndex (envCombineMode, 5, add);
    s.mappingMode      = limitIndex (mappingMode, 3, 0);
    s.sourceType       = limitIndex (sourceType, 3, 0);
    s.depth            = limitFloat (depth, 0.0f, 1.0f, d.depth);
    s.smoothing        = limitFloat (smoothing, 0.0f, 1.0f, d.smoothing);
    s.waveform         = limitIndex (waveform, numWaveforms, sine);
    s.rate             = limitFloat (rate, 0.0f, 1.0f, d.rate);
    // The one index moved to the nearest end instead of being replaced: 20 gives 15 and -3 gives
    // 0, the same treatment NoteValues gives an index.
    s.noteValueIndex   = juce::jlimit (0, 15, noteValueIndex);
    s.phase            = limitFloat (phase, 0.0f, 1.0f, d.phase);
    s.chaosAmount      = limitFloat (chaosAmount, 0.0f, 1.0f, d.chaosAmount);
    s.perlinOctaves    = limitFloat (perlinOctaves, 0.0f, 1.0f, d.perlinOctaves);
    s.perlinOffset     = limitFloat (perlinOffset, 0.0f, 99.0f, d.perlinOffset);
    s.envAttackMs      = limitFloat (envAttackMs, 1.0f, 100.0f, d.envAttackMs);
    s.envReleaseMs     = limitFloat (envReleaseMs, 10.0f, 1000.0f, d.envReleaseMs);
    s.envThreshold     = limitFloat (envThreshold, 0.0f, 1.0f, d.envThreshold);
    s.envAmount        = limitFloat (envAmount, 0.0f, 9.0f, d.envAmount);
    s.envSource        = limitIndex (envSource, 3, inputSource);
    s.randomMode       = limitIndex (randomMode, 4, 0);
    s.randomRate       = limitFloat (randomRate, 0.0f, 1.0f, d.randomRate);
    s.randomSmoothness = limitFloat (randomSmoothness, 0.0f, 1.0f, d.randomSmoothness);
    return s;
}

// Writes the fields as they stand, without limiting them. fromValueTree looks up the same property
// names, so one renamed only here would silently load as its default. The null argument means that
// no undo step is recorded.
juce::ValueTree ModulationSettings::toValueTree() const
{
    juce::ValueTree t (settingsType);
    // The presence of this property marks the tree as the current form. A record loaded from the
    // older form is therefore read as current once it has been saved, and the older mappings no
    // longer apply.
    t.setProperty ("lfoEnabled", lfoEnabled, nullptr);
    t.setProperty ("envEnabled", envEnabled, nullptr);
    t.setProperty ("lfoDepth", (double) lfoDepth, nullptr);
    t.setProperty ("lfoCombineMode", lfoCombineMode, nullptr);
    t.setProperty ("envCombineMode", envCombineMode, nullptr);
    t.setProperty ("mappingMode", mappingMode, nullptr);
    t.setProperty ("enabled", enabled, nullptr);
    t.setProperty ("sourceType", sourceType, nullptr);
    t.setProperty ("depth", (double) depth, nullptr);
    t.setProperty ("smoothing", (double) smoothing, nullptr);
    t.setProperty ("waveform", waveform, nullptr);
    t.setProperty ("rate", (double) rate, nullptr);
    t.setProperty ("noteValueIndex", noteValueIndex, nullptr);
    t.setProperty ("tempoSync", tempoSync, nullptr);
    t.setProperty ("phase", (double) phase, nullptr);
    t.setProperty ("chaosAmount", (double) chaosAmount, nullptr);
    t.setProperty ("perlinOctaves", (double) perlinOctaves, nullptr);
    t.setProperty ("perlinOffset", (double) perlinOffset, nullptr);
    t.setProperty ("envAttackMs", (double) envAttackMs, nullptr);
    t.setProperty ("envReleaseMs", (double) envReleaseMs, nullptr);
    t.setProperty ("envThreshold", (double) envThreshold, nullptr);
    t.setProperty ("envAmount", (double) envAmount, nullptr);
    t.setProperty ("envSource", envSource, nullptr);
    t.setProperty ("envInvert", envInvert, nullptr);
    t.setProperty ("randomMode", randomMode, nullptr);
    t.setProperty ("randomRate", (double) randomRate, nullptr);
    t.setProperty ("randomSmoothness", (double) randomSmoothness, nullptr);
    return t;
}

ModulationSettings ModulationSettings::fromValueTree (const juce::ValueTree& tree)
{
    ModulationSettings s;

    if (! tree.isValid())
        return s;

    // Presence decides, not value: lfoEnabled stored as false still means the current form.
    const bool currentForm = tree.hasProperty ("lfoEnabled");

    // The older single-source form: "enabled" switched one source, chosen by "sourceType".
    const auto olderEnabled = currentForm ? false : readBool (tree, "enabled", false);
    const auto olderSource = currentForm ? 0 : readInt (tree, "sourceType", 0);

    if (currentForm)
    {
        s.lfoEnabled     = readBool (tree, "lfoEnabled", false);
        s.envEnabled     = readBool (tree, "envEnabled", false);
        s.lfoDepth       = readFloat (tree, "lfoDepth", 0.5f);
        s.lfoCombineMode = readInt (tree, "lfoCombineMode", 0);
        s.envCombineMode = readInt (tree, "envCombineMode", 0);
        s.mappingMode    = readInt (tree, "mappingMode", 0);
    }
    else if (olderEnabled)
    {
        const auto d = readFloat (tree, "depth", 0.5f);

        // Sources 0 and 2 both become the LFO part, because the random generators are LFO
        // waveforms; a source outside 0 to 2 leaves both parts off.
        if (olderSource == 0 || olderSource == 2)
        {
            s.lfoEnabled = true;
            s.lfoDepth = d;
        }
        else if (olderSource == 1)
        {
            // The depth of this source goes into envAmount further down, where 0.5 becomes 0.5 * 9
            // = 4.5, unless the tree holds an envAmount.
            s.envEnabled = true;
        }
    }

    s.enabled    = readBool (tree, "enabled", false);
    s.sourceType = readInt (tree, "sourceType", 0);
    s.depth      = readFloat (tree, "depth", 0.5f);
    s.smoothing  = readFloat (tree, "smoothing", 0.0f);

    if (tree.hasProperty ("waveform") || ! currentForm)
    {
        s.waveform = readInt (tree, "waveform", 0);

        // An older random source without a waveform of its own keeps the generator its
        // "randomMode" chose: sample and hold, smooth random, chaos or Perlin noise.
        if (! currentForm && olderEnabled && olderSource == 2 && ! tree.hasProperty ("waveform"))
        {
            const auto mode = readInt (tree, "randomMode", 0);
            // sampleAndHold is 5, so modes 0 to 3 give waveforms 5 to 8; mode 2 gives 7, chaos.
            s.waveform = (mode >= 0 && mode <= 3) ? sampleAndHold + mode : (int) sampleAndHold;
        }

        if (s.waveform >= 9)
            s.waveform = 0;
    }

    // The first match wins: the factor itself, then a rate in Hz divided by 20, then the older
    // random rate, else the default 0.5. A rateHz of 10 gives 0.5; 30 gives 1.5, limited to 1.
    if (tree.hasProperty ("rate"))
        s.rate = readFloat (tree, "rate", 0.5f);
    else if (tree.hasProperty ("rateHz"))
        s.rate = limitFloat (readFloat (tree, "rateHz", 10.0f) / 20.0f, 0.0f, 1.0f, s.rate);
    else if (! currentForm && olderEnabled && olderSource == 2)
        s.rate = readFloat (tree, "randomRate", 0.5f);

    // The fallbacks repeat the member initialisers in the header; a default changed in one place
    // only would make an absent property load differently from a fresh record.
    s.noteValueIndex = readInt (tree, "noteValueIndex", 7);
    s.tempoSync      = readBool (tree, "tempoSync", false);
    s.phase          = readFloat (tree, "phase", 0.0f);
    s.chaosAmount    = readFloat (tree, "chaosAmount", 0.5f);
    s.perlinOctaves  = readFloat (tree, "perlinOctaves", 0.5f);
    s.perlinOffset   = readFloat (tree, "perlinOffset", 0.0f);
    s.envAttackMs    = readFloat (tree, "envAttackMs", 10.0f);
    s.envReleaseMs   = readFloat (tree, "envReleaseMs", 100.0f);
    s.envThreshold   = readFloat (tree, "envThreshold", 0.0f);

    // An older envelope source without an amount of its own scales the follower by its depth.
    if (! currentForm && olderEnabled && olderSource == 1 && ! tree.hasProperty ("envAmount"))
        s.envAmount = readFloat (tree, "depth", 0.5f) * 9.0f;
    else
        s.envAmount = readFloat (tree, "envAmount", 1.0f);

    // The older flag knows two sources: true gives 0, "Input", and false gives 1, "Player". With
    // neither property the default stays.
    if (tree.hasProperty ("envSource"))
        s.envSource = readInt (tree, "envSource", 0);
    else if (tree.hasProperty ("envSourcePre"))
        s.envSource = readBool (tree, "envSourcePre", true) ? 0 : 1;

    s.envInvert        = readBool (tree, "envInvert", false);
    s.randomMode       = readInt (tree, "randomMode", 0);
    s.randomRate       = readFloat (tree, "randomRate", 0.5f);
    s.randomSmoothness = readFloat (tree, "randomSmoothness", 0.5f);
    return s;
}

// Compares all 27 fields exactly, the older ones included. A record holding NaN is unequal even to
// itself, so compare sanitised records. A new field has to be added here, in both tree functions
// and, if it has a range, in sanitised.
bool ModulationSettings::operator== (const ModulationSettings& o) const noexcept
{
    return lfoEnabled == o.lfoEnabled && envEnabled == o.envEnabled && lfoDepth == o.lfoDepth
        && lfoCombineMode == o.lfoCombineMode && envCombineMode == o.envCombineMode && mappingMode == o.mappingMode
        && enabled == o.enabled && sourceType == o.sourceType && depth == o.depth && smoothing == o.smoothing
        && waveform == o.waveform && rate == o.rate && noteValueIndex == o.noteValueIndex && tempoSync == o.tempoSync
        && phase == o.phase && chaosAmount == o.chaosAmount && perlinOctaves == o.perlinOctaves
        && perlinOffset == o.perlinOffset && envAttackMs == o.envAttackMs && envReleaseMs == o.envReleaseMs
        && envThreshold == o.envThreshold && envAmount == o.envAmount && envSource == o.envSource
        && envInvert == o.envInvert && randomMode == o.randomMode && randomRate == o.randomRate
        && randomSmoothness == o.randomSmoothness;
}

} // namespace bo::modulation
