/*
 * Saves processors to memory blocks, loads the blocks into the same or another processor and
 * checks what arrives and what is left alone. Many tests decode a block to XML, edit it, encode it
 * again and load it, so that one property of the document is tried at a time. Full states,
 * presets, preset files, comparison slots and damaged input are covered, with real processors
 * except where the seed and player hooks are tried on a manager of their own. Slot switches need
 * either alternating audio blocks and message-loop runs or an explicit completion.
 */
#include "TestHelpers.h"

#include "blocks/ParameterIds.h"
#include "core/ParameterLayout.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>

using namespace testutil;

namespace
{
    constexpr double rate = 48000.0;

    // The test thread acts as the message thread, so asynchronous work from a load or a slot
    // switch runs only while a test pumps here.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::MemoryBlock saveState (BoEffectAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // The block is an eight-byte header, a magic number and a text length, followed by the XML
    // text. The result is null when the header or the text can't be read, which is why tests
    // assert on it.
    std::unique_ptr<juce::XmlElement> decode (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Writes a fresh header, so the length field fits the text again after an edit. Tests that
    // need a wrong header patch the bytes afterwards.
    juce::MemoryBlock encode (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    void load (BoEffectAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Gives the value in the parameter's own units, such as decibels, not the normalised 0 to 1.
    // The id must exist, because the pointer is followed unchecked.
    float raw (BoEffectAudioProcessor& p, const char* id)
    {
        return p.getParameters().getRawParameterValue (id)->load();
    }

    // Keeps the processor's parameter order, which lets a test pair the parameters of two
    // instances by index.
    std::vector<juce::RangedAudioParameter*> rangedParameters (BoEffectAudioProcessor& p)
    {
        std::vector<juce::RangedAudioParameter*> out;

        for (auto* param : p.getParameters().processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                out.push_back (ranged);

        return out;
    }

    // Pushes one stereo block of 512 samples through and looks for NaN or infinity. Some callers
    // prepared their processor for 256, so this also relies on blocks larger than the prepared
    // size being handled.
    bool processesFiniteAudio (BoEffectAudioProcessor& p)
    {
        auto buffer = juce::AudioBuffer<float> (2, 512);
        const auto s = sine (330.0, rate, 512, 0.5f);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, s.data(), 512);

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return allFinite (buffer);
    }

    /** The PARAM child of a decoded state with the given id. */
    juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
    {
        // Ids are stored as attributes of equally named elements, so this is a linear search.
        // Several callers use the result directly and count on the id being in the document.
        for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    /** The ids a load never sets: the looper's transport pulses, the slot selectors and stepping. */
    bool isAction (const juce::String& id)
    {
        // The ids kept out of slots fall into two groups: settings that a full state brings back,
        // and the rest. Taking the first group away leaves the actions.
        return bo::SlotManager::isExcludedFromSlots (id) && ! bo::StateManager::isRestoredOnlyByState (id);
    }
}

//==================================================================================================
TEST (StateManager, FreshInstanceRestoresEverythingSaved)
{
    auto b = makeProcessor (rate, 256); // made first: settings that mirror into the process-wide manager are b's own
    auto a = makeProcessor (rate, 256);
    auto& slotsA = a->getSlotManager();

    // Slot B current, slot A holding defaults.
    ASSERT_TRUE (slotsA.requestSlot (1));

    // A switch needs audio blocks and message-loop runs in turn. After 400 rounds, about 2.1 s of
    // audio, the loop gives up and the assertion below reports it.
    for (int i = 0; i < 400 && ! slotsA.isIdle(); ++i)
    {
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        juce::MidiBuffer midi;
        a->processBlock (silence, midi);
        pumpMessages (1);
    }

    ASSERT_EQ (slotsA.getCurrentSlot(), 1);

    // Every parameter moved to a random legal value; the actions among the excluded ones too,
    // which a load must leave.
    std::mt19937 random (7);
    // The generator above has a fixed seed, so a failing set of values comes back on the next run.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    // Going to plain units and back snaps the value to the parameter's steps. In a range of 0 to 3
    // in whole steps, 0.6 becomes 1.8, snaps to 2 and returns as 0.667. An unsnapped value could
    // come back different after a load without anything being wrong.
    for (auto* p : rangedParameters (*a))
        if (p->getParameterID() != bo::ids::tunerEnabled)
            p->setValueNotifyingHost (p->convertTo0to1 (p->convertFrom0to1 (unit (random))));

    // Slot 4 gets the random values before the output gain is changed on the next line, so the
    // slot and the live parameters differ and a load that mixes them up would show.
    slotsA.captureSlot (4);
    setParam (a->getParameters(), bo::ids::outputGain, -11.0f);

    boModulationManager::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    lfo.lfoDepth = 0.7f;
    lfo.rate = 0.25f;
    a->getModulationManager().setModulation (bo::ids::outputPan, lfo);

    // The locks are changed in both stores and in both directions, so neither store can pass by
    // staying at its start value.
    a->getRandomizableMap().setRandomizable (bo::ids::outputGain, false);
    a->getRandomizableMap().setRandomizable ("flangerRate", true);
    a->getParameterRandomizableStore().setRandomizable ("compRatio", false);

    auto& curveA = a->getEffectChain().getSaturator().getCurveModel();
    // The shape goes first and one table point is bent afterwards. The table then no longer equals
    // the shape, so the comparison below proves that the table itself is carried and not just a
    // shape number.
    curveA.setShape (bo::dsp::tubeWarm);
    curveA.setTableValue (100, 0.3f);
    curveA.setEditMode (2);

    // These settings are moved away from what a fresh instance saves, such as an oversampling
    // factor of 3 instead of 2 and parameter art off instead of on. Equal values after the load
    // then can't come from defaults.
    a->setUIScale (1.5f);
    a->setSelectedTab (2);
    a->setParameterArtEnabled (false);
    a->setAntiAliasingEnabled (false);
    a->setOversamplingFactor (3);
    a->setDisplaySignalLevels (false);
    a->setLooperMode (0);
    // The directories are absolute because a relative path in a state is refused on load.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    a->setRememberedPresetDirectory (home.getChildFile ("presets").getFullPathName());
    a->setRememberedThemeDirectory (home.getChildFile ("themes").getFullPathName());

    const auto saved = saveState (*a);

    // Taken right before the load, because the actions are compared with what this instance had
    // and not with what was saved.
    std::map<juce::String, float> excludedBefore;

    for (auto* p : rangedParameters (*b))
        if (bo::SlotManager::isExcludedFromSlots (p->getParameterID()))
            excludedBefore[p->getParameterID()] = p->getValue();

    load (*b, saved);

    // Parameters: all but the actions.
    const auto paramsA = rangedParameters (*a);
    const auto paramsB = rangedParameters (*b);
    ASSERT_EQ (paramsA.size(), paramsB.size());

    for (size_t i = 0; i < paramsA.size(); ++i)
    {
        const auto id = paramsB[i]->getParameterID();

        // The selectors come first because they count as actions too, yet they don't keep their
        // old value: they show slot B as current, whatever random values were saved for them.
        if (id.startsWith ("selectSlot"))
            EXPECT_EQ (paramsB[i]->getValue() > 0.5f, id == bo::ids::selectSlotB) << id << " should follow the current slot";
        else if (isAction (id))
            EXPECT_EQ (paramsB[i]->getValue(), excludedBefore[id]) << id << " was pressed by the load";
        else
            EXPECT_NEAR (paramsB[i]->getValue(), paramsA[i]->getValue(), 1.0e-6f) << id;
    }

    // Slots, locks, curve and settings.
    auto& slotsB = b->getSlotManager();
    EXPECT_EQ (slotsB.getCurrentSlot(), 1);

    // An empty slot has an invalid tree, so validity is compared before the contents. Properties
    // are looked up by name and compared as text, which makes their order irrelevant.
    for (int i = 0; i < 6; ++i)
    {
        const auto ta = slotsA.getSlotTree (i);
        const auto tb = slotsB.getSlotTree (i);
        ASSERT_EQ (ta.isValid(), tb.isValid()) << "slot " << i;
        ASSERT_EQ (ta.getNumProperties(), tb.getNumProperties()) << "slot " << i;

        for (int k = 0; k < ta.getNumProperties(); ++k)
        {
            const auto name = ta.getPropertyName (k);
            EXPECT_EQ (ta.getProperty (name).toString(), tb.getProperty (name).toString()) << "slot " << i << " " << name.toString();
        }

        // Compares just the presence of slot modulation; its content is covered by the document
        // comparison at the end.
        EXPECT_EQ (slotsA.getSlotModulation (i) != nullptr, slotsB.getSlotModulation (i) != nullptr) << "slot " << i;
    }

    ASSERT_TRUE (b->getModulationManager().hasModulation (bo::ids::outputPan));
    EXPECT_FLOAT_EQ (b->getModulationManager().getModulation (bo::ids::outputPan).lfoDepth, 0.7f);
    EXPECT_FLOAT_EQ (b->getModulationManager().getModulation (bo::ids::outputPan).rate, 0.25f);

    EXPECT_EQ (b->getRandomizableMap().getFlags(), a->getRandomizableMap().getFlags());
    EXPECT_EQ (b->getParameterRandomizableStore().getFlags(), a->getParameterRandomizableStore().getFlags());

    const auto& curveB = b->getEffectChain().getSaturator().getCurveModel();
    EXPECT_EQ (curveB.getTable(), curveA.getTable());
    EXPECT_EQ (curveB.getEditMode(), 2);

    EXPECT_FLOAT_EQ (b->getUIScale(), 1.5f);
    EXPECT_EQ (b->getSelectedTab(), 2);
    EXPECT_FALSE (b->getParameterArtEnabled());
    EXPECT_FALSE (b->getAntiAliasingEnabled());
    EXPECT_EQ (b->getOversamplingFactor(), 3);
    EXPECT_FALSE (b->getDisplaySignalLevels());
    EXPECT_EQ (b->getLooperMode(), 0);
    EXPECT_EQ (b->getRememberedPresetDirectory(), a->getRememberedPresetDirectory());
    EXPECT_EQ (b->getRememberedThemeDirectory(), a->getRememberedThemeDirectory());

    // Saved again, the restored instance gives the same document (modulation included).
    auto again = decode (saveState (*b));
    auto first = decode (saved);
    ASSERT_NE (again, nullptr);

    // A save writes the actions' values too, but the load left them alone, so the two documents
    // rightly differ there. They are removed from both before comparing.
    for (auto* xml : { again.get(), first.get() })
        for (auto* p : rangedParameters (*a))
            if (isAction (p->getParameterID()))
                xml->removeChildElement (paramElement (*xml, p->getParameterID()), true);

    // With false as the second argument the order of attributes counts as well, so this also pins
    // the order in which a save writes them.
    EXPECT_TRUE (again->isEquivalentTo (first.get(), false)) << again->toString().substring (0, 400);
    EXPECT_TRUE (processesFiniteAudio (*b));
}

TEST (StateManager, DocumentHasTheElementsInOrder)
{
    // Capturing slot 3 gives the document a second filled slot besides the current one, so the
    // slot section can be checked for gaps between the numbers.
    auto p = makeProcessor (rate, 256);
    p->getSlotManager().captureSlot (3);

    const auto xml = decode (saveState (*p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");

    // The parameters must come first and in layout order. The loop stops once it has matched them,
    // and the assertion after it catches a document with fewer elements than the layout.
    const auto& layout = bo::getParameterIdsInLayoutOrder();
    int index = 0;

    for (auto* child : xml->getChildIterator())
    {
        if (index >= layout.size())
            break;

        ASSERT_EQ (child->getTagName(), "PARAM") << index;
        ASSERT_EQ (child->getStringAttribute ("id"), layout[index]) << index;
        ++index;
    }

    ASSERT_EQ (index, layout.size());

    juce::StringArray rest;

    // Whatever follows the parameters is compared as one string of tags, so a section that is
    // added, dropped or moved fails here.
    for (int i = layout.size(); i < xml->getNumChildElements(); ++i)
        rest.add (xml->getChildElement (i)->getTagName());

    EXPECT_EQ (rest.joinIntoString (" "),
               "ParameterRandomizableStates RandomizableStates GraphicEQSeeds AudioPlayer WaveshaperCurve "
               "ComparisonSlots Modulation UIScale SelectedTab LastDirectories Settings");

    auto* slots = xml->getChildByName ("ComparisonSlots");
    ASSERT_NE (slots, nullptr);
    EXPECT_EQ (slots->getStringAttribute ("currentSlot"), "0");
    ASSERT_EQ (slots->getNumChildElements(), 2) << "only slots holding a tree are written";
    EXPECT_EQ (slots->getChildElement (0)->getTagName(), "Slot0");
    EXPECT_EQ (slots->getChildElement (1)->getTagName(), "Slot3");
    EXPECT_NE (slots->getChildElement (1)->getChildByName ("SlotModulation"), nullptr);
    // A slot carries its curve as an attribute of its own, while the limiter's threshold is
    // missing because it belongs to the ids kept out of slots.
    EXPECT_TRUE (slots->getChildElement (1)->hasAttribute ("_waveshaperCurve"));
    EXPECT_FALSE (slots->getChildElement (1)->hasAttribute (bo::ids::limiter::threshold));

    auto* settings = xml->getChildByName ("Settings");
    ASSERT_NE (settings, nullptr);
    // Attributes are text in the document, so a switch that is on reads "1".
    EXPECT_EQ (settings->getStringAttribute ("parameterArtEnabled"), "1");
    EXPECT_EQ (settings->getStringAttribute ("oversamplingFactor"), "2");

    auto* curve = xml->getChildByName ("WaveshaperCurve");
    ASSERT_NE (curve, nullptr);
    EXPECT_TRUE (curve->hasAttribute ("curve") && curve->hasAttribute ("editMode") && curve->hasAttribute ("preset"));

    // The preset block: parameters, seeds, curve and modulation only, without a version.
    juce::MemoryBlock presetBlock;
    p->getPresetState (presetBlock);
    const auto preset = decode (presetBlock);
    ASSERT_NE (preset, nullptr);
    EXPECT_FALSE (preset->hasAttribute ("formatVersion"));

    // With the parameters filtered out, the tags that are left show that slots, editor settings,
    // directories and the player's file stay out of a preset.
    juce::StringArray presetTags;

    for (auto* child : preset->getChildIterator())
        if (! child->hasTagName ("PARAM"))
            presetTags.add (child->getTagName());

    EXPECT_EQ (presetTags.joinIntoString (" "), "GraphicEQSeeds WaveshaperCurve Modulation");

    // The lock store's child appears as the tree holds it once the editor has written it.
    p->getParameterRandomizableStore().setRandomizable ("wahMix", false);
    // Setting a lock changes the store alone. This call copies it into the parameter tree, from
    // where the preset picks it up.
    p->getParameterRandomizableStore().writeToParameterTree();
    p->getPresetState (presetBlock);
    EXPECT_NE (decode (presetBlock)->getChildByName ("ParameterRandomizableStates"), nullptr);
}

//==================================================================================================
TEST (StateManager, DamagedBlocksChangeNothing)
{
    auto p = makeProcessor (rate, 512);
    // The saved block holds -7.5 dB. The gain is moved to -3 dB before the damaged blocks are
    // loaded, so a block that got through even partly would pull it back.
    setParam (p->getParameters(), bo::ids::outputGain, -7.5f);
    p->getSlotManager().captureSlot (2);
    const auto valid = saveState (*p);
    const auto* bytes = static_cast<const char*> (valid.getData());

    // Encodes again after the edit, so the header is right and the tag or the version is the one
    // reason left to refuse the block.
    auto withRoot = [&] (const juce::String& tag, const juce::String& version)
    {
        auto xml = decode (valid);
        xml->setTagName (tag);
        xml->setAttribute ("formatVersion", version);
        return encode (*xml);
    };

    // Eight bytes are the header alone, nine add a single character of text. The cut blocks keep
    // the original length field, which then claims more than they hold. A version that is present
    // but unreadable is refused, unlike a missing one.
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases = {
        { "text", juce::MemoryBlock ("not a state", 11) },
        { "magic only", juce::MemoryBlock (bytes, 8) },
        { "nine bytes", juce::MemoryBlock (bytes, 9) },
        { "a hundred bytes", juce::MemoryBlock (bytes, 100) },
        { "half", juce::MemoryBlock (bytes, valid.getSize() / 2) },
        { "all but the last bytes", juce::MemoryBlock (bytes, valid.getSize() - 20) },
        { "version 2", withRoot ("Parameters", "2") },
        { "version text", withRoot ("Parameters", "one") },
        { "version nan", withRoot ("Parameters", "nan") },
        { "other root", withRoot ("Other", "1") },
    };

    {
        // A cut block whose length field claims far more than it holds, and one whose text ends
        // inside a multi-byte character.
        juce::MemoryBlock longer (bytes, valid.getSize() / 2);
        // The second 32-bit word of the header is the text length; here it is set to the largest
        // positive int.
        static_cast<juce::uint32*> (longer.getData())[1] = 0x7fffffff;
        cases.push_back ({ "length field too large", longer });

        // Text that is not UTF-8 (a byte of a damaged curve text): the framework's strings would
        // write past their buffers when such text is cut into parts.
        juce::MemoryBlock notUtf8 (valid);
        // Skips the eight header bytes and leaves out the terminating zero, which together make
        // nine.
        const auto text = juce::String::fromUTF8 (bytes + 8, (int) valid.getSize() - 9);
        const auto at = text.indexOf ("curve=\"");
        ASSERT_GT (at, 0);
        // The searched text is seven characters long, so an offset of 10 hits the fourth character
        // of the curve's value. The byte 0xff can't occur in UTF-8. Using a character index as a
        // byte offset works while the text before it is plain ASCII.
        static_cast<juce::uint8*> (notUtf8.getData())[8 + at + 10] = 0xff;
        cases.push_back ({ "not UTF-8", notUtf8 });

        juce::MemoryBlock split (bytes, 8);
        // The 17 bytes are 15 plain characters and the first two bytes of a three-byte character.
        // The length field is set to 17 too, so the text ends in the middle of that character and
        // not because of a wrong length.
        split.append ("<Parameters a=\"\xe2\x82", 17);
        static_cast<juce::uint32*> (split.getData())[1] = 17;
        cases.push_back ({ "split character", split });
    }

    setParam (p->getParameters(), bo::ids::outputGain, -3.0f);

    // The blocks are loaded into the same instance one after another, so a later case also runs on
    // whatever an earlier one left behind. Slot 2 must survive as well as the gain.
    for (const auto& [name, block] : cases)
    {
        load (*p, block);
        EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -3.0f) << name;
        EXPECT_TRUE (p->getSlotManager().getSlotTree (2).isValid()) << name;
        EXPECT_TRUE (processesFiniteAudio (*p)) << name;
    }

    // A null pointer and a negative size must be turned away before anything is read.
    p->setStateInformation (nullptr, 0);
    p->setStateInformation (bytes, -5);
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -3.0f);

    // A block without a version (an older one) still reads.
    auto older = decode (valid);
    // This doubles as the control for the cases above: the same content loads once nothing is
    // wrong with it, and the gain goes from -3 to -7.5 dB.
    older->removeAttribute ("formatVersion");
    load (*p, encode (*older));
    EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -7.5f);
}

TEST (StateManager, FieldsAreCheckedOneByOne)
{
    auto p = makeProcessor (rate, 512);
    auto& tree = p->getParameters();
    const auto valid = decode (saveState (*p));

    // One row of the table: an edit to a good document and the check that follows its load. The
    // checks capture the test's processor by reference.
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> change;
        std::function<void()> check;
    };

    // The returned function copies the id and the text, because it runs long after this call's
    // arguments are gone.
    auto setValue = [] (const char* id, const juce::String& text)
    {
        return [id, text] (juce::XmlElement& root) { paramElement (root, id)->setAttribute ("value", text); };
    };

    auto setChild = [] (const char* tag, const char* attribute, const juce::String& text)
    {
        return [tag, attribute, text] (juce::XmlElement& root) { root.getChildByName (tag)->setAttribute (attribute, text); };
    };

    // Differs from the -6 dB of the valid case and from the range's maximum, so a kept, a loaded
    // and a limited value can be told apart.
    const auto startGain = -2.0f;
    auto keepsGain = [&] { EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), startGain); };
    auto maxGain = tree.getParameter (bo::ids::outputGain)->getNormalisableRange().end;
    // The leading slash makes the path absolute, so its length is the one thing left to refuse.
    const auto longPath = "/" + juce::String::repeatedString ("x", 5000);

    // Unusable fields are treated in two ways. Some are limited: a gain of 1000 becomes the
    // range's maximum, an oversampling factor of 99 becomes 4, edit mode 7 becomes 2 and slot 9
    // becomes 5. Others are ignored and the starting value stays: text that isn't a finite number,
    // a UI scale or tab out of range, a band count of 1e9. A change to either treatment has to be
    // made here too.
    const Case cases[] = {
        { "number", setValue (bo::ids::outputGain, "-6"), [&] { EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), -6.0f); } },
        { "nan", setValue (bo::ids::outputGain, "nan"), keepsGain },
        { "infinity", setValue (bo::ids::outputGain, "inf"), keepsGain },
        { "overflow", setValue (bo::ids::outputGain, "1e999"), keepsGain },
        { "trailing text", setValue (bo::ids::outputGain, "12abc"), keepsGain },
        { "empty", setValue (bo::ids::outputGain, ""), keepsGain },
        { "above range", setValue (bo::ids::outputGain, "1000"), [&] { EXPECT_FLOAT_EQ (raw (*p, bo::ids::outputGain), maxGain); } },
        { "huge band count", setValue (bo::ids::geq1Bands, "1e9"), [&] { EXPECT_FLOAT_EQ (raw (*p, bo::ids::geq1Bands), 1.0f); } },
        { "band count", setValue (bo::ids::geq1Bands, "3"), [&] { EXPECT_FLOAT_EQ (raw (*p, bo::ids::geq1Bands), 3.0f); } },
        { "huge UI scale", setChild ("UIScale", "factor", "1e30"), [&] { EXPECT_FLOAT_EQ (p->getUIScale(), 0.75f); } },
        { "zero UI scale", setChild ("UIScale", "factor", "0"), [&] { EXPECT_FLOAT_EQ (p->getUIScale(), 0.75f); } },
        { "negative UI scale", setChild ("UIScale", "factor", "-1"), [&] { EXPECT_FLOAT_EQ (p->getUIScale(), 0.75f); } },
        { "nan UI scale", setChild ("UIScale", "factor", "nan"), [&] { EXPECT_FLOAT_EQ (p->getUIScale(), 0.75f); } },
        { "UI scale", setChild ("UIScale", "factor", "1.25"), [&] { EXPECT_FLOAT_EQ (p->getUIScale(), 1.25f); } },
        { "tab out of range", setChild ("SelectedTab", "index", "99"), [&] { EXPECT_EQ (p->getSelectedTab(), 1); } },
        { "tab fraction", setChild ("SelectedTab", "index", "1.5"), [&] { EXPECT_EQ (p->getSelectedTab(), 1); } },
        { "tab", setChild ("SelectedTab", "index", "2"), [&] { EXPECT_EQ (p->getSelectedTab(), 2); } },
        { "oversampling text", setChild ("Settings", "oversamplingFactor", "abc"), [&] { EXPECT_EQ (p->getOversamplingFactor(), 2); } },
        { "oversampling limited", setChild ("Settings", "oversamplingFactor", "99"), [&] { EXPECT_EQ (p->getOversamplingFactor(), 4); } },
        { "switch text", setChild ("Settings", "parameterArtEnabled", "maybe"), [&] { EXPECT_TRUE (p->getParameterArtEnabled()); } },
        { "relative directory", setChild ("LastDirectories", "preset", "relative/dir"), [&] { EXPECT_EQ (p->getRememberedPresetDirectory(), ""); } },
        { "overlong directory", setChild ("LastDirectories", "preset", longPath), [&] { EXPECT_EQ (p->getRememberedPresetDirectory(), ""); } },
        { "edit mode limited", setChild ("WaveshaperCurve", "editMode", "7"),
          [&] { EXPECT_EQ (p->getEffectChain().getSaturator().getCurveModel().getEditMode(), 2); } },
        { "edit mode nan", setChild ("WaveshaperCurve", "editMode", "nan"),
          [&] { EXPECT_EQ (p->getEffectChain().getSaturator().getCurveModel().getEditMode(), 1); } },
        { "damaged curve", setChild ("WaveshaperCurve", "curve", "!!!not base 64!!!"),
          [&] { EXPECT_EQ (p->getEffectChain().getSaturator().getCurveModel().getShape(), (int) bo::dsp::fuzz); } },
        { "current slot limited", setChild ("ComparisonSlots", "currentSlot", "9"), [&] { EXPECT_EQ (p->getSlotManager().getCurrentSlot(), 5); } },
        { "current slot nan", setChild ("ComparisonSlots", "currentSlot", "nan"), [&] { EXPECT_EQ (p->getSlotManager().getCurrentSlot(), 0); } },
        { "slot values",
          [] (juce::XmlElement& root)
          {
              // Four bad properties in one slot: each is judged alone, and the slot survives with
              // the rest.
              auto* slot = root.getChildByName ("ComparisonSlots")->getChildByName ("Slot0");
              slot->setAttribute (bo::ids::outputGain, "nan");
              slot->setAttribute (bo::ids::inputGain, "7");
              slot->setAttribute (bo::ids::limiter::threshold, "0.5");
              slot->setAttribute ("noSuchParameter", "0.5");
          },
          [&]
          {
              const auto slot = p->getSlotManager().getSlotTree (0);
              EXPECT_FALSE (slot.hasProperty (bo::ids::outputGain));
              // Slot values are normalised, so 7 is limited to 1 instead of being dropped like the
              // NaN above.
              EXPECT_EQ ((double) slot.getProperty (bo::ids::inputGain), 1.0);
              EXPECT_FALSE (slot.hasProperty (bo::ids::limiter::threshold));
              EXPECT_FALSE (slot.hasProperty ("noSuchParameter"));
              // A property that was not touched is still there, which shows that the slot wasn't
              // thrown away as a whole.
              EXPECT_TRUE (slot.hasProperty (bo::ids::delayRightSamples));
          } },
    };

    // Each row sets the instance and the document to the same values first and applies its edit
    // last, so no row depends on the one before it.
    for (const auto& c : cases)
    {
        // A known starting point for each case.
        setParam (tree, bo::ids::outputGain, startGain);
        setParam (tree, bo::ids::geq1Bands, 1.0f);
        p->setUIScale (0.75f);
        p->setSelectedTab (1);
        p->setOversamplingFactor (2);
        p->setParameterArtEnabled (true);
        p->setRememberedPresetDirectory ({});
        p->getEffectChain().getSaturator().getCurveModel().setShape (bo::dsp::fuzz);
        p->getEffectChain().getSaturator().getCurveModel().setEditMode (1);

        // Works on a copy, because the edits must not pile up in the shared document.
        juce::XmlElement xml (*valid);

        // Everything else in the block matches the starting point, so only the changed field acts.
        paramElement (xml, bo::ids::outputGain)->setAttribute ("value", startGain);
        paramElement (xml, bo::ids::geq1Bands)->setAttribute ("value", 1);
        xml.getChildByName ("UIScale")->setAttribute ("factor", 0.75);
        xml.getChildByName ("SelectedTab")->setAttribute ("index", 1);
        xml.getChildByName ("Settings")->setAttribute ("parameterArtEnabled", 1);
        xml.getChildByName ("LastDirectories")->setAttribute ("preset", "");
        // The curve text comes from the live model, which was just set to fuzz. The damaged curve
        // is then checked against that same shape.
        xml.getChildByName ("WaveshaperCurve")->setAttribute ("curve", p->getEffectChain().getSaturator().getCurveModel().toBase64());
        xml.getChildByName ("WaveshaperCurve")->setAttribute ("editMode", 1);

        // Runs after the assignments above; before them, its edit would be overwritten.
        c.change (xml);
        load (*p, encode (xml));
        SCOPED_TRACE (c.what);
        c.check();
        EXPECT_TRUE (processesFiniteAudio (*p));
    }
}

TEST (StateManager, ComparisonSlotsSection)
{
    auto p = makeProcessor (rate, 256);
    auto& slots = p->getSlotManager();
    // Slots 0 and 1 are filled so that the second part can show them being emptied.
    slots.captureSlot (0);
    slots.captureSlot (1);
    const auto valid = decode (saveState (*p));

    // Without the section the slots stay as they are.
    {
        juce::XmlElement xml (*valid);
        // A missing section means no statement about the slots, while a section with missing slots
        // means those slots are empty. The two parts of this test keep these meanings apart.
        xml.removeChildElement (xml.getChildByName ("ComparisonSlots"), true);
        load (*p, encode (xml));
        EXPECT_TRUE (slots.getSlotTree (1).isValid());
    }

    // With it, slots missing from it become empty, and a slot's modulation travels beside it.
    {
        juce::XmlElement xml (*valid);
        auto* section = xml.getChildByName ("ComparisonSlots");
        section->deleteAllChildElements();
        section->setAttribute ("currentSlot", 9);
        // Slot 5 is written before slot 3, so a reader must go by the number in the tag and not by
        // position.
        section->createNewChildElement ("Slot5")->setAttribute (bo::ids::outputGain, 0.5);
        auto* slot = section->createNewChildElement ("Slot3");
        slot->setAttribute (bo::ids::outputGain, 0.25);
        slot->createNewChildElement ("SlotModulation")->createNewChildElement ("Setting")->setAttribute ("paramID", "wahMix");

        load (*p, encode (xml));

        EXPECT_EQ (slots.getCurrentSlot(), 5) << "a current slot of 9 is limited to 5";

        // Slots 0 and 1 held trees before the load and must be empty now; of the six, just 3 and 5
        // remain.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (slots.getSlotTree (i).isValid(), i == 3 || i == 5) << i;

        EXPECT_EQ (slots.getSlotTree (3).getNumChildren(), 0) << "the modulation is held beside the tree";
        const auto modulation = slots.getSlotModulation (3);
        ASSERT_NE (modulation, nullptr);
        // In memory the element is called "Modulation"; the document uses "SlotModulation" inside
        // a slot. The save below must translate the name back.
        EXPECT_EQ (modulation->getTagName(), "Modulation");
        ASSERT_NE (modulation->getChildByName ("Setting"), nullptr);
        EXPECT_EQ (modulation->getChildByName ("Setting")->getStringAttribute ("paramID"), "wahMix");
        EXPECT_EQ (slots.getSlotModulation (0), nullptr);

        // Saved again, the slot comes back with its modulation under its own tag.
        const auto again = decode (saveState (*p));
        auto* saved = again->getChildByName ("ComparisonSlots")->getChildByName ("Slot3");
        ASSERT_NE (saved, nullptr);
        ASSERT_NE (saved->getChildByName ("SlotModulation"), nullptr);
        EXPECT_NE (saved->getChildByName ("SlotModulation")->getChildByName ("Setting"), nullptr);
    }
}

// The state restores the global settings that presets and slots leave alone (limiter, looper gain,
// display, swap and mode, tied buffers) and presses no action: a loaded document with every
// excluded id moved (settings off their defaults, pulses, selectors and stepping pressed) restores
// the settings, leaves the pulses and stepping alone, starts no slot switch and no recording, and
// shows the state's own slot on the selectors. A preset restores none of them; a state without
// them leaves them as they are.
TEST (StateManager, StateRestoresGlobalSettingsButPressesNoAction)
{
    auto source = makeProcessor (rate, 256);
    auto xml = decode (saveState (*source));
    ASSERT_NE (xml, nullptr);

    // Maps each excluded id to the value put into the document, in the parameter's own units as
    // the document stores them.
    std::map<juce::String, float> moved;

    for (auto* p : rangedParameters (*source))
    {
        const auto id = p->getParameterID();

        if (! bo::SlotManager::isExcludedFromSlots (id))
            continue;

        const auto& range = p->getNormalisableRange();
        // Takes the end of the range farther from the default: a default in the lower half goes to
        // the maximum, others to the minimum. A switch that is off becomes 1, so a restored value
        // can't be mistaken for an untouched one.
        moved[id] = p->getDefaultValue() < 0.5f ? range.end : range.start;
        auto* element = paramElement (*xml, id);
        ASSERT_NE (element, nullptr) << id;
        element->setAttribute ("value", moved[id]);
    }

    // 10 + 5 + 6 + 2 + 1 = 24. A parameter newly kept out of slots changes this count and needs a
    // decision whether a state restores it or leaves it.
    ASSERT_EQ (moved.size(), 24u) << "ten settings, five looper pulses, six selectors, two steps, the tuner switch";
    const auto document = encode (*xml);

    auto state = makeProcessor (rate, 256);
    load (*state, document);
    // Gives asynchronous effects of the load time to happen, so a wrongly started slot switch or
    // recording would show in the checks below.
    pumpMessages (20);

    auto preset = makeProcessor (rate, 256);
    // The very same bytes are loaded as a preset, so a difference between the two instances comes
    // from the way of loading alone.
    preset->setPresetState (document.getData(), (int) document.getSize());

    for (const auto& [id, value] : moved)
    {
        auto* p = state->getParameters().getParameter (id);
        const auto now = p->convertFrom0to1 (p->getValue());

        // Three outcomes for a state: settings take the document's value, selectors show slot A
        // although the document presses all six, and the rest stay at their defaults.
        if (bo::StateManager::isRestoredOnlyByState (id))
            EXPECT_FLOAT_EQ (now, value) << id << " was not restored";
        else if (id.startsWith ("selectSlot"))
            EXPECT_EQ (now > 0.5f, id == bo::ids::selectSlotA) << id << " should show the state's current slot";
        else
            EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << id << " was pressed by the load";

        auto* untouched = preset->getParameters().getParameter (id);
        EXPECT_FLOAT_EQ (untouched->getValue(), untouched->getDefaultValue()) << id << " was restored from a preset";
    }

    EXPECT_TRUE (state->getSlotManager().isIdle()) << "the load started a slot switch";
    EXPECT_EQ (state->getSlotManager().getCurrentSlot(), 0);
    EXPECT_NE (state->getEffectChain().getLooper().getTransportState(), bo::LoopTransportState::recording);
    EXPECT_NE (state->getEffectChain().getAdvancedLooper().getOverallState(), bo::LoopTransportState::recording);

    // A state without these values (as an older or hand-made one may be) leaves them as they are.
    for (const auto& [id, value] : moved)
        xml->removeChildElement (paramElement (*xml, id), true);

    // The earlier load moved both settings to an end of their range. New values are set here, so
    // that keeping them differs from restoring either the default or the earlier document.
    setParam (state->getParameters(), bo::ids::limiter::threshold, -30.0f);
    setParam (state->getParameters(), bo::ids::looper::gain, -6.0f);
    load (*state, encode (*xml));
    EXPECT_FLOAT_EQ (raw (*state, bo::ids::limiter::threshold), -30.0f);
    EXPECT_FLOAT_EQ (raw (*state, bo::ids::looper::gain), -6.0f);
}

//==================================================================================================
TEST (StateManager, PresetRestoresSoundAndBecomesTheCurrentSlot)
{
    auto a = makeProcessor (rate, 256);
    setParam (a->getParameters(), bo::ids::outputGain, -8.0f);
    // The limiter's threshold is kept out of presets; it is moved here so that the second instance
    // can show its own -1 dB untouched.
    setParam (a->getParameters(), bo::ids::limiter::threshold, -25.0f);
    a->getEffectChain().getSaturator().getCurveModel().setShape (bo::dsp::sineFold);

    juce::MemoryBlock preset;
    a->getPresetState (preset);

    auto b = makeProcessor (rate, 256);
    // A lock and a UI scale are set on the receiving side because a preset load treats them
    // differently: it clears the lock and leaves the scale.
    b->getRandomizableMap().setRandomizable (bo::ids::outputGain, false);
    b->setUIScale (0.8f);
    b->setPresetState (preset.getData(), (int) preset.getSize());

    EXPECT_FLOAT_EQ (raw (*b, bo::ids::outputGain), -8.0f);
    EXPECT_FLOAT_EQ (raw (*b, bo::ids::limiter::threshold), -1.0f) << "excluded ids stay";
    EXPECT_EQ (b->getEffectChain().getSaturator().getCurveModel().getShape(), (int) bo::dsp::sineFold);
    EXPECT_TRUE (b->getRandomizableMap().getFlags().empty()) << "a preset load clears every lock";
    EXPECT_FLOAT_EQ (b->getUIScale(), 0.8f) << "a preset carries no editor settings";

    // A preset without a "Modulation" element keeps the instance's modulation; with one it replaces it.
    boModulationManager::ModulationSettings lfo;
    lfo.lfoEnabled = true;
    b->getModulationManager().setModulation (bo::ids::outputPan, lfo);
    auto withoutModulation = decode (preset);
    // The source has no modulation of its own, yet its preset contains the element. Removing it
    // separates "says nothing" from "says none": the first keeps the LFO, the second deletes it.
    withoutModulation->removeChildElement (withoutModulation->getChildByName ("Modulation"), true);
    const auto noModulation = encode (*withoutModulation);
    b->setPresetState (noModulation.getData(), (int) noModulation.getSize());
    EXPECT_TRUE (b->getModulationManager().hasModulation (bo::ids::outputPan));
    b->setPresetState (preset.getData(), (int) preset.getSize());
    EXPECT_FALSE (b->getModulationManager().hasModulation (bo::ids::outputPan));

    // The loaded sound must also be in the current slot's tree, or switching away and back could
    // bring the old one. The slot stores normalised values, hence the comparison with getValue.
    const auto current = b->getSlotManager().getSlotTree (b->getSlotManager().getCurrentSlot());
    ASSERT_TRUE (current.isValid());
    EXPECT_NEAR ((double) current.getProperty (bo::ids::outputGain),
                 (double) b->getParameters().getParameter (bo::ids::outputGain)->getValue(), 1.0e-6);
}

TEST (StateManager, PresetFiles)
{
    auto folder = testOutputFolder().getChildFile ("presets");
    // Clears what an earlier run may have left, so the missing file really is missing.
    folder.deleteRecursively();
    folder.createDirectory();

    auto p = makeProcessor (rate, 256);
    setParam (p->getParameters(), bo::ids::outputGain, -4.0f);
    juce::MemoryBlock block;
    p->getPresetState (block);

    const auto file = folder.getChildFile (juce::String ("mine") + bo::StateManager::presetExtension);
    // Written and read back, the block must be the same byte for byte.
    ASSERT_TRUE (bo::StateManager::writePresetFile (file, block));

    juce::MemoryBlock content;
    ASSERT_TRUE (bo::StateManager::readPresetFile (file, content));
    EXPECT_EQ (content, block);

    const auto big = folder.getChildFile ("big.vellicor2preset");
    {
        // The inner scope closes the stream, so the five mebibytes are on disk before the file is
        // read.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        juce::MemoryBlock chunk (1024 * 1024, true);

        for (int i = 0; i < 5; ++i)
            out.write (chunk.getData(), chunk.getSize());
    }

    // Refused: missing, a folder, over the cap, and a device that never ends.
    for (const auto& refused : { folder.getChildFile ("missing.vellicor2preset"), folder, big, juce::File ("/dev/zero") })
    {
        // The block starts with ten bytes, so the check shows that a refusal empties it and
        // doesn't just leave it as it was.
        content.setSize (10);
        EXPECT_FALSE (bo::StateManager::readPresetFile (refused, content)) << refused.getFullPathName();
        EXPECT_EQ (content.getSize(), 0u);
    }
}

//==================================================================================================
// The equaliser seeds and the player's file through the access hooks that the processor fills once
// those effects are in the chain.
TEST (StateManager, SeedsAndPlayerFileReachTheirOwners)
{
    auto p = makeProcessor (rate, 256);

    // Stands in for an equaliser and records what the manager asks of it. The functions it hands
    // out keep a pointer to this object, so it must stay in place as long as the manager may call
    // them.
    struct Seeds
    {
        juce::String text = "seeds", lastRead = "<none>";
        int resets = 0;

        bo::GraphicEqSeedAccess access()
        {
            return { [this] { return text; }, [this] (const juce::String& t) { lastRead = t; }, [this] { ++resets; } };
        }
    } second, first;

    juce::StringArray loaded;
    // Reports a fixed path when saving and collects the files it is told to open, so opening is
    // observed without a real player.
    bo::StateManager::PlayerAccess player { [] { return juce::String ("/music/take.wav"); },
                                            [&] (const juce::File& f) { loaded.add (f.getFullPathName()); } };

    bo::StateManager manager;
    // The second equaliser's hooks are passed before the first's. The null arguments are owners
    // this test doesn't use.
    manager.setup (&p->getParameters(), nullptr, nullptr, nullptr, {}, second.access(), first.access(), player, nullptr, nullptr);

    juce::MemoryBlock block;
    manager.getState (block);
    const auto xml = decode (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("GraphicEQSeeds")->getStringAttribute ("seeds"), "seeds");
    EXPECT_EQ (xml->getChildByName ("GraphicEQSeeds")->getStringAttribute ("seeds_1"), "seeds");
    EXPECT_EQ (xml->getChildByName ("AudioPlayer")->getStringAttribute ("path"), "/music/take.wav");

    auto loadWith = [&] (std::function<void (juce::XmlElement&)> change)
    {
        juce::XmlElement copy (*xml);
        change (copy);
        const auto b = encode (copy);
        // The marker means that the hook wasn't called, which an empty text can't express, because
        // empty text is how seeds are reset.
        second.lastRead = first.lastRead = "<none>";
        manager.setState (b.getData(), (int) b.getSize());
    };

    // Only "seeds_1": the second equaliser's seeds reset (empty text), the first's load.
    loadWith ([] (juce::XmlElement& x) { x.getChildByName ("GraphicEQSeeds")->removeAttribute ("seeds"); });
    EXPECT_EQ (second.lastRead, "");
    EXPECT_EQ (first.lastRead, "seeds");

    // The older element name reads the same way; "seeds_1" absent leaves the first alone.
    loadWith ([] (juce::XmlElement& x)
    {
        x.removeChildElement (x.getChildByName ("GraphicEQSeeds"), true);
        x.createNewChildElement ("EQ2Seeds")->setAttribute ("seeds", "old");
    });
    EXPECT_EQ (second.lastRead, "old");
    EXPECT_EQ (first.lastRead, "<none>");

    // The player's file is reopened only when it is a regular file with an audio extension.
    auto folder = testOutputFolder().getChildFile ("player-paths");
    folder.deleteRecursively();
    folder.createDirectory();
    // The upper-case extension shows that case doesn't matter, and the one-letter content that the
    // file's data isn't examined at this point.
    const auto wav = folder.getChildFile ("take.WAV");
    wav.replaceWithText ("x");
    folder.getChildFile ("notes.txt").replaceWithText ("x");
    folder.getChildFile ("folder.wav").createDirectory();
    const auto pipe = folder.getChildFile ("pipe.wav");
    // A named pipe has the right extension but isn't a regular file. Opening one for reading waits
    // until somebody writes, which could hang a load.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("link.flac");
    // A link is accepted when its target is a regular file. Here the link's own name carries an
    // audio extension as well.
    ASSERT_TRUE (wav.createSymbolicLink (link, true));

    const std::pair<juce::String, bool> paths[] = {
        { wav.getFullPathName(), true },
        { link.getFullPathName(), true },
        { folder.getChildFile ("notes.txt").getFullPathName(), false },
        { folder.getChildFile ("folder.wav").getFullPathName(), false },
        { pipe.getFullPathName(), false },
        { folder.getChildFile ("missing.wav").getFullPathName(), false },
        { "take.wav", false },
        { "/dev/null", false },
        { "", false },
    };

    for (const auto& [path, accepted] : paths)
    {
        // The rule is checked directly first and then through a whole load, where an accepted path
        // reaches the player once and a refused one not at all.
        EXPECT_EQ (bo::StateManager::isAcceptedPlayerFile (path), accepted) << path;

        loaded.clear();
        // The path is copied by an explicit capture because a structured binding can't be captured
        // by name in C++17.
        loadWith ([path = path] (juce::XmlElement& x) { x.getChildByName ("AudioPlayer")->setAttribute ("path", path); });
        EXPECT_EQ (loaded.size(), accepted ? 1 : 0) << path;
    }
}

//==================================================================================================
// Damaged copies of a real block (bit flips, truncations, spliced and random bytes) never crash
// the reader and leave the instance processing finite audio.
TEST (StateManager, FuzzedBlocksNeverHarmTheInstance)
{
    auto p = makeProcessor (rate, 512);
    p->getSlotManager().captureSlot (1);
    p->getSlotManager().captureSlot (4);
    const auto valid = saveState (*p);
    const auto* bytes = static_cast<const juce::uint8*> (valid.getData());
    const auto size = (int) valid.getSize();

    std::mt19937 random (1234);
    // Gives a number from 0 to n - 1, so n must be at least 1. The fixed seed above makes a
    // failing round repeatable.
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };

    for (int round = 0; round < 600; ++round)
    {
        // The damage starts from the good block in each round, while the instance keeps whatever
        // earlier rounds did to it.
        juce::MemoryBlock block (valid);
        auto* data = static_cast<juce::uint8*> (block.getData());

        switch (round % 4)
        {
            case 0: // bit flips, anywhere including the header
                // Flips one to eight bits; the same bit may be hit twice and end up unchanged.
                for (int k = 1 + below (8); --k >= 0;)
                    data[below (size)] ^= (juce::uint8) (1u << below (8));
                break;

            case 1: // truncation
                // The new size runs from 0 to one byte less than the whole, so empty blocks and
                // cut headers occur too.
                block.setSize ((size_t) below (size));
                break;

            case 2: // a run of random bytes over the text
            {
                // The run may begin inside the header, and it stops at the end of the block when
                // fewer than 64 bytes are left.
                const auto at = below (size);
                for (int k = 0; k < 64 && at + k < size; ++k)
                    data[at + k] = (juce::uint8) below (256);
                break;
            }

            default: // random bytes behind a valid header
            {
                block.setSize ((size_t) (8 + below (4096)));
                // Resizing can move the memory, so the pointer is fetched again before it is
                // written through.
                data = static_cast<juce::uint8*> (block.getData());
                for (size_t k = 8; k < block.getSize(); ++k)
                    data[k] = (juce::uint8) below (256);
                // The length matches the random bytes, so the block isn't refused for its length
                // and the text itself gets examined.
                static_cast<juce::uint32*> (block.getData())[1] = (juce::uint32) (block.getSize() - 8);
                break;
            }
        }

        p->setStateInformation (block.getData(), (int) block.getSize());

        // Checking every 25th round saves time and still meets each kind of damage, since rounds
        // 0, 25, 50 and 75 leave remainders 0, 1, 2 and 3 when divided by 4.
        if (round % 25 == 0)
            ASSERT_TRUE (processesFiniteAudio (*p)) << "round " << round;
    }

    // After all the damage a good block must still load and bring its slots back.
    load (*p, valid);
    EXPECT_TRUE (processesFiniteAudio (*p));
    EXPECT_TRUE (p->getSlotManager().getSlotTree (4).isValid());
    juce::ignoreUnused (bytes);
}

// The graphic equalisers' seeds travel in the state, the slots and presets.
TEST (StateManager, GraphicEqualiserSeedsTravel)
{
    auto a = makeProcessor (rate, 256);
    auto& first = a->getEffectChain().getGraphicEQ (0);
    auto& second = a->getEffectChain().getGraphicEQ (1);
    // The two equalisers get different seeds, so texts that arrive crossed over would be noticed.
    first.setSeedAtFrequency (1000.0f, 0.75f);
    second.setSeedAtFrequency (200.0f, -0.5f);
    const auto firstText = first.seedsToBase64();
    const auto secondText = second.seedsToBase64();

    auto b = makeProcessor (rate, 256);
    load (*b, saveState (*a));
    EXPECT_EQ (b->getEffectChain().getGraphicEQ (0).seedsToBase64(), firstText);
    EXPECT_EQ (b->getEffectChain().getGraphicEQ (1).seedsToBase64(), secondText);

    const auto xml = decode (saveState (*a));
    // The naming is easy to get wrong: "seeds" belongs to the second equaliser and "seeds_1" to
    // the first.
    EXPECT_EQ (xml->getChildByName ("GraphicEQSeeds")->getStringAttribute ("seeds"), secondText);
    EXPECT_EQ (xml->getChildByName ("GraphicEQSeeds")->getStringAttribute ("seeds_1"), firstText);

    // An empty slot brings zero seeds; switching back brings the slot's own.
    auto& slots = a->getSlotManager();
    ASSERT_TRUE (slots.requestSlot (2));
    // Finishes the switch at once, without the audio blocks and message-loop runs used elsewhere.
    slots.completeWithoutAudio();
    EXPECT_NE (first.seedsToBase64(), firstText);
    ASSERT_TRUE (slots.requestSlot (0));
    slots.completeWithoutAudio();
    // Slot 0 was never captured by hand, so its seeds can return only because leaving it stored
    // them.
    EXPECT_EQ (first.seedsToBase64(), firstText);
    EXPECT_EQ (second.seedsToBase64(), secondText);
}
