/*
 * Checks the parameter list that the plug-in builds against a hand-written table, row by row and
 * in the same order. Small helpers read a live parameter's class and plain default, redo the
 * normalised-to-plain mapping independently, and pull the saved state out as XML. Some tests work
 * on a fresh list from createParameterList(), others on a whole processor, so both the declared
 * layout and the host-visible and saved orders are compared with the one table. Table and list are
 * walked with a shared index, which is why sizes and ids are asserted before anything that relies
 * on the pairing.
 */
#include "ParameterTable.h"
#include "TestHelpers.h"

#include "blocks/NoteValues.h"
#include "blocks/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
    // Gives the kind as a word, so that a failed comparison prints "float" against "int" instead
    // of raw enum bytes.
    const char* kindName (expected::Kind k)
    {
        switch (k)
        {
            case expected::Kind::floatParam:  return "float";
            case expected::Kind::intParam:    return "int";
            case expected::Kind::boolParam:   return "bool";
            case expected::Kind::choiceParam: return "choice";
        }

        // Reached only if the value is none of the four enumerators; it also gives the function a
        // return on every path.
        return "?";
    }

    // Finds the kind by trying the concrete JUCE classes in turn. Choice is the fallback: a
    // parameter that is neither float, int nor bool is reported as one without its class being
    // checked here.
    expected::Kind kindOf (juce::RangedAudioParameter& p)
    {
        if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr)  return expected::Kind::floatParam;
        if (dynamic_cast<juce::AudioParameterInt*> (&p) != nullptr)    return expected::Kind::intParam;
        if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)   return expected::Kind::boolParam;
        return expected::Kind::choiceParam;
    }

    /** The plain value a fresh parameter holds (before any tree touches it). */
    float declaredDefault (juce::RangedAudioParameter& p)
    {
        // Reads the object's own plain value, not the normalised getDefaultValue(), so no range
        // conversion blurs the comparison. Bools become 0 or 1 and choices their index, the same
        // form the table uses.
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))  return f->get();
        if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))    return (float) i->get();
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&p))   return b->get() ? 1.0f : 0.0f;
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p)) return (float) c->getIndex();
        // Lies far below every range in the table, so a parameter of an unexpected class cannot
        // match its expected default by chance.
        return -1.0e9f;
    }

    /** The plain value that a normalised value maps to, by the layout's rule: start + range * n^(1/skew),
        snapped to the nearest multiple of the interval counted from start, limited to the range. */
    double mapNormalised (const expected::Param& e, double n)
    {
        // Example for geq1Q (0.5 to 24, interval 0.1, skew 0.5) at n = 0.5: the exponent is 2, so
        // raw is 0.5 + 23.5 * 0.25 = 6.375.
        const auto raw = e.start + (e.end - e.start) * std::pow (n, 1.0 / e.skew);
        // Adding 0.5 before the floor rounds to the nearest step. For raw = 6.375 the distance
        // from start is 58.75 steps, which gives 59 steps and a value of 6.4.
        const auto snapped = e.start + e.interval * std::floor ((raw - e.start) / e.interval + 0.5);
        // The limit matters even where the range is a whole number of steps: 0.1f is slightly more
        // than 0.1, so 235 steps up from 0.5 end a little above 24.
        return juce::jlimit ((double) e.start, (double) e.end, snapped);
    }

    // Takes the same route as a host's save: the processor writes a binary block and JUCE turns it
    // back into XML. The result is null if the block does not hold XML in that form, so callers
    // assert on it before use.
    std::unique_ptr<juce::XmlElement> savedState (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Keeps document order and any repeats, so comparing the result with layoutIds() catches a
    // missing, doubled or misplaced element in one step.
    std::vector<juce::String> paramElementIds (const juce::XmlElement& state)
    {
        std::vector<juce::String> result;

        for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
            result.push_back (child->getStringAttribute ("id"));

        return result;
    }

    // The table's ids in host order, in the same container type as paramElementIds() so that the
    // two compare directly.
    std::vector<juce::String> layoutIds()
    {
        std::vector<juce::String> result;

        for (const auto& e : expected::layout())
            result.push_back (e.id);

        return result;
    }

    // Builds a complete new list on each call and moves the one match out of it; the rest is
    // destroyed on return. The caller therefore owns a parameter with untouched defaults that no
    // processor knows about, and one case cannot influence the next. An unknown id gives null.
    std::unique_ptr<juce::RangedAudioParameter> findInList (const juce::String& id)
    {
        for (auto& p : bo::createParameterList())
            if (p->getParameterID() == id)
                return std::move (p);

        return nullptr;
    }
}

// Every parameter against the written tables: identity, class, range, default and host texts.
TEST (ParameterLayout, EveryParameterMatchesTheTables)
{
    const auto& table = expected::layout();
    auto list = bo::createParameterList();

    // A fixed count guards the table itself, since a row lost from both table and layout would
    // otherwise go unnoticed. Adding or removing a parameter means changing this number too.
    ASSERT_EQ (table.size(), 621u) << "the written table itself is incomplete";
    // Has to stop the test on failure, because the loop below uses one index for both containers.
    ASSERT_EQ (list.size(), table.size());
    EXPECT_EQ (list.front()->getParameterID(), "inputGain");
    EXPECT_EQ (list.back()->getParameterID(), "snapshotSlotNext");

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        auto& p = *list[i];
        SCOPED_TRACE ("position " + std::to_string (i + 1) + ": " + e.id.toStdString());

        // Stops at the first wrong id: after a missing or extra parameter the later rows would be
        // compared with the wrong partners.
        ASSERT_EQ (p.getParameterID(), e.id);
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_EQ (p.getName (1024), e.name);
        // One side is wrapped in std::string because two plain char pointers would be compared by
        // address. A mismatch ends the test here, before the choice cast further down could throw
        // on a parameter of another class.
        ASSERT_EQ (kindName (kindOf (p)), std::string (kindName (e.kind)));

        EXPECT_TRUE (p.getLabel().isEmpty());
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_FALSE (p.isOrientationInverted());

        const auto& range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FALSE (range.symmetricSkew);

        // Only floats have interval and skew compared. For the other kinds the table still holds
        // an interval of 1, which the state test uses for its snapping.
        if (e.kind == expected::Kind::floatParam)
        {
            EXPECT_FLOAT_EQ (range.interval, e.interval);
            EXPECT_FLOAT_EQ (range.skew, e.skew);
        }

        // The declared default is compared unsnapped: the filter Q must hold 0.707 here even
        // though its interval is 0.01 and its text reads 0.71.
        EXPECT_FLOAT_EQ (declaredDefault (p), e.def) << "declared default";

        if (e.kind == expected::Kind::choiceParam)
        {
            EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (p).choices, e.choices);
        }

        // getText() takes a normalised value, so 0 and 1 stand for the two ends of the range,
        // while the expected texts are worked out from the table's plain values.
        EXPECT_EQ (p.getText (0.0f, 1024), expected::textAtMinimum (e)) << "text at the minimum";
        EXPECT_EQ (p.getText (p.getDefaultValue(), 1024), expected::textAtDefault (e)) << "text at the default";
        EXPECT_EQ (p.getText (1.0f, 1024), expected::textAtMaximum (e)) << "text at the maximum";

        // Every parameter is one of the hardened classes: a non-finite value from outside is ignored.
        const auto before = p.getValue();
        p.setValue (std::numeric_limits<float>::quiet_NaN());
        // This also catches a stored NaN, because NaN compares unequal to everything, itself
        // included.
        EXPECT_EQ (p.getValue(), before) << "a NaN from the host changed the value";
    }
}

// Looks at the parameters through a real processor, so it covers the order in which they were
// registered with the host and not just the list they came from.
TEST (ParameterLayout, IdsAreUniqueAndTheTreeListsThemInLayoutOrder)
{
    auto processor = std::make_unique<BoEffectAudioProcessor>();
    const auto& table = expected::layout();
    // The cast reaches the base class's flat parameter list; the processor's own getParameters()
    // hides it and returns the object that holds the parameter tree.
    const auto& params = static_cast<juce::AudioProcessor&> (*processor).getParameters();

    ASSERT_EQ ((size_t) params.size(), table.size());

    std::set<juce::String> seen;

    for (size_t i = 0; i < table.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[(int) i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), table[i].id) << "host position " << i;
        // insert() reports false in .second when the id is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE (seen.insert (withId->getParameterID()).second) << "duplicate id " << withId->getParameterID();
    }

    EXPECT_EQ (bo::getParameterIdsInLayoutOrder().size(), (int) table.size());
}

// The stored state keeps one PARAM element per parameter, in layout order, holding the defaults.
TEST (ParameterLayout, StateListsParamElementsInLayoutOrder)
{
    auto processor = testutil::makeProcessor();
    auto xml = savedState (*processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    // Must be an assertion: the loop below advances through the table once per PARAM element and
    // would run past its end if there were more elements than rows.
    ASSERT_EQ (paramElementIds (*xml), layoutIds());

    const auto& table = expected::layout();
    size_t index = 0;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        // The stored value is the plain default (a choice stores its index), snapped to the interval.
        const auto& e = table[index++];
        // Example for flt1FilterQ (start 0.5, interval 0.01, default 0.707): 20.7 steps round to
        // 21, so the state is expected to hold 0.71 and not 0.707.
        const auto snappedDefault = e.start + e.interval * std::floor ((e.def - e.start) / e.interval + 0.5);
        // The tolerance grows with the size of the default, since a float that passed through the
        // skewed range loses absolute precision: 0.0001 up to a default of 1, but 0.05 at 500.
        EXPECT_NEAR (child->getDoubleAttribute ("value"), snappedDefault, 1.0e-4 * std::max (1.0f, std::abs (e.def))) << e.id;
    }
}

// A state whose PARAM elements come in another order (alphabetical, as an older save may hold
// them) loads its values, and the next save lists the elements in layout order again.
TEST (ParameterLayout, StateSavedAfterLoadingAnotherOrderKeepsLayoutOrder)
{
    auto processor = testutil::makeProcessor();
    auto xml = savedState (*processor);
    ASSERT_NE (xml, nullptr);

    // The elements are gathered first and detached afterwards, because removing a child while
    // iterating would break the sibling chain the iterator follows.
    juce::Array<juce::XmlElement*> params;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        params.add (child);

    for (auto* child : params)
    {
        // Moves one value away from its default of -12, so that the check after loading shows the
        // reordered state was really read and not ignored.
        if (child->getStringAttribute ("id") == "comp2Threshold")
            child->setAttribute ("value", -30.0);

        // Passing false detaches the element without deleting it. Until addChildElement() hands it
        // back to the XML tree, nothing but this array refers to it.
        xml->removeChildElement (child, false);
    }

    // Sorting by id is only a convenient way to get an order that differs from the layout's.
    std::sort (params.begin(), params.end(), [] (auto* a, auto* b) { return a->getStringAttribute ("id") < b->getStringAttribute ("id"); });

    for (auto* child : params)
        xml->addChildElement (child);

    juce::MemoryBlock shuffled;
    juce::AudioProcessor::copyXmlToBinary (*xml, shuffled);
    processor->setStateInformation (shuffled.getData(), (int) shuffled.getSize());

    // Proves the load by value; the comparison of ids below then proves that the loaded order did
    // not carry over into the next save.
    EXPECT_FLOAT_EQ (processor->getParameters().getRawParameterValue ("comp2Threshold")->load(), -30.0f);

    auto saved = savedState (*processor);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (paramElementIds (*saved), layoutIds());
}

// Normalised-to-plain mapping for every float: skewed, snapped to the interval from start, limited.
TEST (ParameterLayout, NormalisedValuesMapThroughSkewAndSnapToTheInterval)
{
    auto list = bo::createParameterList();
    const auto& table = expected::layout();
    ASSERT_EQ (list.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];

        // The expected mapping uses the table's interval and skew, which are checked against the
        // real range for floats only.
        if (e.kind != expected::Kind::floatParam)
            continue;

        // Points chosen off the exact halfway marks between two legal values.
        for (double n : { 0.0, 0.0131, 0.2537, 0.3619, 0.4987, 0.7713, 0.9991, 1.0 })
        {
            const auto plain = list[i]->convertFrom0to1 ((float) n);
            // No interval in the table exceeds 1, so the tolerance is 0.001 throughout. That is a
            // tenth of the finest step, and landing on a neighbouring step fails.
            EXPECT_NEAR (plain, mapNormalised (e, n), 1.0e-3 * std::max (1.0f, e.interval)) << e.id << " at " << n;
        }
    }
}

// The mapping cases worth pinning down: whole-number parameters, skewed floats, buttons.
TEST (ParameterLayout, MappingEdgeCases)
{
    // The host's normalised input, followed by the plain value and the text that must come out of
    // it.
    struct Case { const char* id; float normalised; float plain; const char* text; };

    // Whole-number kinds round to the nearest entry: phaser2Stages at 0.04 is 2 + 10 * 0.04 = 2.4
    // and becomes 2, and geq1Bands at 0.5 is the middle index 2 of 0 to 4, shown as "31".
    const Case cases[] = {
        { "delayRightSamples", 0.25f, 250.0f, "250" },        // 249.75 taken to the nearest whole value
        { "globalModRate", 0.5f, 17.5f, "17.50" },            // 99 * 0.5^2.5, snapped to 0.01
        { "peq1GlobalQ", 0.25f, 1.22f, "1.22" },              // 0.1 + 17.9 * 0.25^2 = 1.21875
        { "testGenSweepTime", 0.5f, 7.6f, "7.6" },            // 0.1 + 29.9 * 0.25 = 7.575
        { "phaserMinFrequency", 0.5f, 2201.0f, "2201" },      // 20 + 21980 * 0.5^(1/0.3)
        { "wah2MaxFreq", 0.5f, 2201.0f, "2201" },
        { "ampLowSaturation", 0.5f, 17.5f, "17.5" },
        { "psSignalsmithBlockSamples", 0.5f, 5000.0f, "5000" },
        { "psSignalsmithIntervalSamples", 0.5f, 2500.0f, "2500" },
        { "phaserStages", 0.5f, 7.0f, "7" },
        { "phaser2Stages", 0.04f, 2.0f, "2" },
        { "testPlayerPlay", 1.0f, 1.0f, "1.00" },             // a button pressed by the host
        { "testPlayerPlay", 0.0f, 0.0f, "0.00" },             // and released
        { "advLoopSlotNext", 1.0f, 1.0f, "1.00" },
        { "globalModNoteValue", 7.0f / 15.0f, 7.0f, "1/4" },
        { "psAlgorithm", 1.0f, 1.0f, "Signalsmith" },
        { "geq1Bands", 0.5f, 2.0f, "31" },
        { "flangerLeftNoteValue", 0.4f, 6.0f, "1/2T" },
        { "testGenType", 1.0f, 19.0f, "Step" },
        { "selectSlotC", 0.7f, 1.0f, "On" },
        { "cabPeak6Q", 0.0f, 0.3f, "0.30" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " at " + std::to_string (c.normalised));
        auto p = findInList (c.id);
        ASSERT_NE (p, nullptr);

        // The value goes in through setValue() and is read back, so the parameter class's own
        // rounding and limiting are part of what is checked, not just the range's conversion.
        p->setValue (c.normalised);
        EXPECT_NEAR (p->convertFrom0to1 (p->getValue()), c.plain, 1.0e-4f * std::max (1.0f, c.plain));
        EXPECT_EQ (p->getCurrentValueAsText(), c.text);
    }

    // The default of the skewed global rate sits at a normalised value of about 0.362.
    auto rate = findInList (bo::ids::globalMod::rate);
    // This is the mapping run backwards: (7.83 / 99)^0.4 is about 0.3624.
    EXPECT_NEAR (rate->getDefaultValue(), 0.362f, 0.001f);

    // Host values outside 0..1 are limited to the range.
    auto pan = findInList (bo::ids::outputPan);
    // Without the limit, 1.7 would map to -1 + 2 * 1.7 = 2.4 on this range, and -0.4 below would
    // map to -1.8.
    pan->setValue (1.7f);
    EXPECT_FLOAT_EQ (pan->convertFrom0to1 (pan->getValue()), 1.0f);
    pan->setValue (-0.4f);
    EXPECT_FLOAT_EQ (pan->convertFrom0to1 (pan->getValue()), -1.0f);
}

// Texts the host shows at the defaults that are easy to get wrong.
TEST (ParameterLayout, HostTextsAtDefaults)
{
    struct Case { const char* id; const char* text; };

    // Numbers show as many decimals as their interval has, so the 0.707 of flt1FilterQ reads
    // "0.71" and a frequency with interval 1 has no decimal point.
    const Case cases[] = {
        { "outputPan", "0.00" },          { "delayRightSamples", "0" },     { "invertRight", "Off" },
        { "selectSlotA", "On" },          { "globalModNoteValue", "1/4" },  { "cabPeak3Gain", "-3.4" },
        { "cabPeak6Q", "6.60" },          { "cabHPCascade", "24dB" },       { "cabLPCascade", "48dB" },
        { "geq1Bands", "31" },            { "eq2Mode", "Graphic EQ" },      { "eq1FFTMode", "Off" },
        { "delayLeftTime", "500.00" },    { "flangerLeftNoteValue", "1/2T" }, { "tremoloLeftNoteValue", "1/4" },
        { "psAlgorithm", "Octaver" },     { "peq2Type31", "Peak" },         { "flt1LPFFreq", "20000" },
        { "flt2HPFFreq", "20" },          { "flangerFeedback", "0.00" },    { "phaser2Feedback", "0.00" },
        { "flt1FilterQ", "0.71" },        { "looperMode", "looper" },       { "testGenSweepDir", "Up" },
    };

    for (const auto& c : cases)
    {
        auto p = findInList (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // Asks for the text of the default without setting anything, so the result does not depend
        // on the parameter's current value.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), c.text) << c.id;
    }

    // The note-value text limits its index; its maximum length is not applied.
    EXPECT_EQ (bo::noteValueToText (-3, 0), "4/1");
    EXPECT_EQ (bo::noteValueToText (99, 0), "1/32");
    // "1/16D" has five characters and comes back whole although the length argument is 2.
    EXPECT_EQ (bo::noteValueToText (11, 2), "1/16D");
}

// Every id constant of the shared header names a parameter of the layout.
TEST (ParameterLayout, SharedIdConstantsNameLayoutParameters)
{
    namespace ids = bo::ids;
    // The ids as the code itself lists them; their order is checked elsewhere, here only
    // membership counts.
    const auto& all = bo::getParameterIdsInLayoutOrder();

    // Besides plain constants this holds ids that are put together by functions, tried at the ends
    // of their numbering: cabinet peaks 1 and 9, looper slots 0 and 5, and parametric band 31. A
    // wrong prefix or an index off by one would give an id the layout does not have.
    const juce::String fullIds[] = {
        ids::inputGain, ids::outputGain, ids::outputPan, ids::invertRight, ids::delayRightSamples,
        ids::tunerEnabled, ids::learnNoise, ids::globalModRate, ids::globalModSmoothing,
        ids::globalModTempoSync, ids::globalModNoteValue, ids::snapshotSlotPrev, ids::snapshotSlotNext,
        ids::geq1Bands, ids::geq2Bands, ids::eq1Mode, ids::eq2Mode, ids::looperLimiterSwapped,
        ids::testPlayerEnabled, ids::testPlayerGain, ids::testGenEnabled, ids::testGenType,
        ids::testGenGain, ids::testGenFrequency,
        ids::denoise::filterBandThreshold, ids::tremolo::rightNoteValue, ids::saturator::b,
        ids::cabinet::lpCascade, ids::cabinet::peakFreq (1), ids::cabinet::peakQ (9),
        ids::reverb::mix, ids::delay::rightNoteValue, ids::looper::mode, ids::advancedLooper::gain (0),
        ids::advancedLooper::gain (5), ids::advancedLooper::tiedBuffers, ids::limiter::enabled,
        ids::parametricEQ::band (ids::prefix::peq2, ids::parametricEQ::active, 31),
        ids::prefixed (ids::prefix::comp2, ids::compressor::autoAttack),
        ids::prefixed (ids::prefix::ps, ids::pitchShifter::resampleCrossfadeMs),
        ids::prefixed (ids::prefix::eq1, ids::eqSlot::fftMode),
    };

    for (const auto& id : fullIds)
        EXPECT_TRUE (all.contains (id)) << id;

    // These constants are kept as an array, one per comparison slot, so they are walked
    // separately.
    for (auto* id : ids::selectSlot)
        EXPECT_TRUE (all.contains (id)) << id;
}
