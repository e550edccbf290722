/*
 * Exercises the per-parameter lock stores and the registry's link to the modulation manager,
 * without any audio. The store tests set flags, write them into a juce::ValueTree and read them
 * back, and they also feed hand-written XML to the reader to pin down which entries it accepts.
 * The registry tests look at order: a control may be registered before or after the manager is
 * known, or on a processor that has not been prepared, and must end up with its modulation
 * callbacks set. A callback counts as connected when its std::function is non-empty, and one test
 * calls it to follow the request through to the manager.
 */
#include "TestHelpers.h"

#include "blocks/ParameterIds.h"
#include "core/RandomizationStores.h"
#include "gui/bindings/RandomizationRegistry.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boRandomizableSlider.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{
    // Malformed text gives an invalid tree, because parseXML then returns null and must not be
    // dereferenced.
    juce::ValueTree parse (const char* xml)
    {
        auto element = juce::parseXML (juce::String (xml));
        return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
    }
}

TEST (RandomizableMap, WritesEntriesInIdOrderAndReadsThemBack)
{
    bo::RandomizableMap map;
    juce::ValueTree holder ("Parameters");

    // Empty: the element with version 1 and no children; it reads back empty.
    map.writeToTree (holder);
    auto node = holder.getChildWithName ("RandomizableStates");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ ((int) node.getProperty ("version"), 1);
    EXPECT_EQ (node.getNumChildren(), 0);

    // The ids go in as wahMix, compRatio, flangerRate. The checks expect compRatio at child 0 and
    // wahMix at child 2, so the written order has to come from the ids and not from the order of
    // the calls.
    map.setRandomizable ("wahMix", false);
    map.setRandomizable ("compRatio", true);
    map.setRandomizable ("flangerRate", false);
    map.writeToTree (holder);

    EXPECT_EQ (holder.getNumChildren(), 1) << "a second write replaces the element";
    // Fetched again because the earlier handle may still refer to the element that the second
    // write replaced.
    node = holder.getChildWithName ("RandomizableStates");
    ASSERT_EQ (node.getNumChildren(), 3);
    EXPECT_EQ (node.getChild (0).getProperty ("paramID").toString(), "compRatio");
    EXPECT_EQ (node.getChild (2).getProperty ("paramID").toString(), "wahMix");
    EXPECT_EQ (node.getChild (0).getType().toString(), "State");

    // Through XML text and back, as the state carries it.
    const auto reread = juce::ValueTree::fromXml (*holder.createXml());
    // After fromXml the properties are strings, so the reader has to turn "0" and "1" back into
    // flags. The "stale" entry would keep its false if the reader merged into the map instead of
    // replacing its contents.
    bo::RandomizableMap loaded;
    loaded.setRandomizable ("stale", false);
    loaded.readFromTree (reread);

    EXPECT_EQ (loaded.getFlags(), map.getFlags());
    EXPECT_FALSE (loaded.isRandomizable ("wahMix"));
    EXPECT_TRUE (loaded.isRandomizable ("compRatio"));
    EXPECT_TRUE (loaded.isRandomizable ("neverToggled")) << "an absent id counts as randomisable";
    EXPECT_TRUE (loaded.isRandomizable ("stale")) << "a read empties the map first";
}

TEST (RandomizableMap, ReadingTable)
{
    // One row: the XML of a parent element and the exact flags the map must hold after reading it.
    struct Case { const char* xml; std::map<juce::String, bool> expected; };

    // The first row has no element. Version 2 and a version that is not a number are refused, but
    // a missing version is accepted, so "abc", which converts to the integer 0, must not be
    // treated like an absent attribute. In the last row a State without a flag reads as false,
    // while a State with a missing or empty id and a child of another type are skipped.
    const Case cases[] = {
        { "<P/>", {} },
        { "<P><RandomizableStates version=\"2\"><State paramID=\"a\" randomizable=\"0\"/></RandomizableStates></P>", {} },
        { "<P><RandomizableStates version=\"abc\"><State paramID=\"a\" randomizable=\"0\"/></RandomizableStates></P>", {} },
        { "<P><RandomizableStates><State paramID=\"a\" randomizable=\"1\"/></RandomizableStates></P>", { { "a", true } } },
        { "<P><RandomizableStates version=\"1\"><State paramID=\"a\"/><State randomizable=\"0\"/>"
          "<Other paramID=\"b\" randomizable=\"0\"/><State paramID=\"\" randomizable=\"0\"/></RandomizableStates></P>",
          { { "a", false } } },
    };

    for (const auto& c : cases)
    {
        bo::RandomizableMap map;
        // This id is in none of the rows, so it must be gone even when the element is missing or
        // refused: such a read leaves the map empty, not as it was.
        map.setRandomizable ("before", false);
        map.readFromTree (parse (c.xml));
        EXPECT_EQ (map.getFlags(), c.expected) << c.xml;
    }
}

TEST (ParameterRandomizableStore, MirrorsIntoTheParameterTreeOnceItHasOne)
{
    auto p = std::make_unique<BoEffectAudioProcessor>(); // not prepared: the store has no tree yet
    auto& store = p->getParameterRandomizableStore();
    auto& state = p->getParameters().state;

    store.setRandomizable ("outputGain", false);
    // A write without a tree must do nothing; the state gets no child from it.
    store.writeToParameterTree();
    EXPECT_FALSE (state.getChildWithName ("ParameterRandomizableStates").isValid());

    // A child already in the tree (from a state loaded before the first prepare) is taken over
    // when the store, still empty, gets the tree.
    store.clear();
    auto loaded = parse ("<ParameterRandomizableStates><Randomizable paramID=\"inputGain\" randomizable=\"0\"/></ParameterRandomizableStates>");
    state.appendChild (loaded, nullptr);
    store.setTree (&p->getParameters());
    EXPECT_FALSE (store.isRandomizable ("inputGain"));

    // These ids are added to the one taken over from the loaded state, so the write must renew the
    // existing child with the old and the new entries together.
    store.setRandomizable ("wahMix", false);
    store.setRandomizable ("compRatio", true);
    store.writeToParameterTree();

    const auto node = state.getChildWithName ("ParameterRandomizableStates");
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ (state.indexOf (node), state.getNumChildren() - 1) << "the renewed child comes last";
    // The three are compRatio, inputGain and wahMix. The outputGain flag set at the start is not
    // among them, since the store was cleared before it got the tree.
    ASSERT_EQ (node.getNumChildren(), 3);
    EXPECT_EQ (node.getChild (0).getType().toString(), "Randomizable");
    EXPECT_EQ (node.getChild (0).getProperty ("paramID").toString(), "compRatio");

    // With the store emptied, the flags checked below can only come from the tree. This also needs
    // clear to leave the tree's child in place.
    store.clear();
    store.readFromParameterTree();
    EXPECT_FALSE (store.isRandomizable ("wahMix"));
    EXPECT_FALSE (store.isRandomizable ("inputGain"));
    EXPECT_TRUE (store.isRandomizable ("compRatio"));
}

// The registry connects its controls to the modulation manager: those registered before the
// manager is known when it is set, later ones at once.
TEST (RandomizationRegistry, ConnectsControlsToTheModulationManager)
{
    auto p = std::make_unique<BoEffectAudioProcessor>();
    bo::RandomizableMap locks;
    bo::RandomizationRegistry registry (locks); // no manager yet

    boRandomizableSlider early, withoutId;
    early.parameterId = bo::ids::outputGain;
    bo::gui::TwoValueRotarySlider range;
    // A range has two parameter ids and no single one; setting the low and high ids is enough for
    // it to be connected.
    range.lowParameterId = "flt1HPFFreq";
    range.highParameterId = "flt1LPFFreq";

    registry.registerSlider (&early);
    registry.registerSlider (&early);
    registry.registerSlider (&withoutId);
    registry.registerTwoValueRotarySlider (&range);
    EXPECT_FALSE (early.onModulationRequest) << "connected before there is a manager";

    {
        // Destroyed at the end of this scope after being registered, so the registry meets a dead
        // reference when the manager is set.
        auto gone = std::make_unique<boRandomizableSlider>();
        gone->parameterId = bo::ids::inputGain;
        registry.registerSlider (gone.get());
    }

    registry.setModulationManager (&p->getModulationManager()); // the destroyed slider is skipped

    EXPECT_TRUE (early.onModulationRequest);
    EXPECT_TRUE (early.onModulationToggle);
    EXPECT_FALSE (withoutId.onModulationRequest) << "a slider without a parameter id is not registered";
    EXPECT_TRUE (range.onModulationRequest);

    boRandomizableSlider late;
    late.parameterId = bo::ids::outputPan;
    registry.registerSlider (&late);
    EXPECT_TRUE (late.onModulationRequest) << "a control registered after the manager is connected at once";
}

// A standalone program whose audio device is missing never prepares its processor: the knobs of
// its editor open their modulation editors all the same, and a prepare keeps them connected.
TEST (RandomizationRegistry, TheProcessorsRegistryConnectsBeforeAnyPrepare)
{
    auto p = std::make_unique<BoEffectAudioProcessor>(); // not prepared
    auto& registry = p->getRandomizationRegistry();

    boRandomizableSlider knob;
    knob.parameterId = bo::ids::outputGain;
    registry.registerSlider (&knob);
    ASSERT_TRUE (knob.onModulationRequest) << "Ctrl + click on a knob of an unprepared processor would do nothing";

    juce::String requested;
    // Follows the request all the way: the knob's callback, installed by the registry, reaches the
    // manager, which passes the id on to this function. The name and the rectangle are ignored
    // here.
    p->getModulationManager().setOpenEditorCallback ([&] (const juce::String& id, const juce::String&, juce::Rectangle<int>) { requested = id; });
    knob.onModulationRequest (knob.parameterId, "Gain", {});
    EXPECT_EQ (requested, bo::ids::outputGain);

    // In JUCE, prepareToPlay alone does not change what getSampleRate and getBlockSize return, so
    // they are set first, as a host wrapper does.
    p->setRateAndBufferSizeDetails (48000.0, 256);
    p->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (knob.onModulationRequest);
    EXPECT_EQ (registry.getModulationManager(), &p->getModulationManager());
}
