/*
 * Turns a plug-in instance into a binary XML block and back, in two forms: the full state a host
 * keeps and the smaller preset. Saving starts from a copy of the parameter tree and adds a child
 * element for each further section, taken from the objects and callbacks handed over in setup.
 * Both load paths run through restore, which lets readBlock judge the block before it changes
 * anything and then passes the root to one restore method per section. Parameters go first because
 * the pitch-shifter refresh that follows depends on them, and a preset's slot capture comes after
 * its sections. The static file helpers at the end cap how much of a preset file is read and
 * decide which audio files a state may reopen.
 */
#include "StateManager.h"

#include "ModulationManager.h"
#include "blocks/ParameterIds.h"
#include "RandomizationStores.h"
#include "StateText.h"
#include "dsp/WaveshaperCurveModel.h"

#include <algorithm>
#include <iterator>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace bo
{

namespace
{
    using namespace statetext;

    // Counted in characters, and applied to the two stored directories as well as the player's
    // file.
    constexpr int maxStoredPathLength = 4096;
    // A stored tab index has to be below this, so 0, 1 and 2 are taken.
    constexpr int numTabs = 3;

    const char* const parameterLocksTag = "ParameterLocks";
    // A slot's modulation carries this tag inside its slot element; getState renames it on the way
    // out and restoreSlots renames it back to "Modulation".
    const char* const slotModulationTag = "SlotModulation";

    /** An element's text attribute as a number; "missing" when it is absent. */
    std::optional<double> numberAttribute (const juce::XmlElement& e, const char* name, double missing)
    {
        // Two failures stay apart here: an absent attribute gives "missing", while a present one
        // that is no finite number gives nothing, which lets callers keep the current value.
        if (! e.hasAttribute (name))
            return missing;

        return parseNumber (e.getStringAttribute (name));
    }

    // Puts a stored section into the tree in place of the child of the same type. The new child is
    // built from the XML first, so an element that gives no valid tree leaves the old child where
    // it was.
    void replaceTreeChild (juce::ValueTree& parent, const juce::XmlElement& element)
    {
        auto child = juce::ValueTree::fromXml (element);

        if (! child.isValid())
            return;

        const auto old = parent.getChildWithName (child.getType());

        if (old.isValid())
            parent.removeChild (old, nullptr);

        // The null undo manager, here and in the removal, keeps a load out of any undo history.
        parent.appendChild (child, nullptr);
    }

    bool isAcceptablePath (const juce::String& path)
    {
        // Empty text is accepted, so a state saved with no directory chosen hands the setter an
        // empty path instead of being skipped.
        return path.isEmpty() || (path.length() <= maxStoredPathLength && juce::File::isAbsolutePath (path));
    }
}

//==================================================================================================
void StateManager::setup (juce::AudioProcessorValueTreeState* newTree, SlotManager* slots,
                          ParameterRandomizableStore* newParameterStore, RandomizableMap* newMap,
                          std::function<void()> pitchShifterRefresh,
                          GraphicEqSeedAccess secondEqSeeds, GraphicEqSeedAccess firstEqSeeds,
                          PlayerAccess newPlayer, bo::dsp::WaveshaperCurveModel* newCurve,
                          boModulationManager* modulation)
{
    // The tree is the one pointer that saving and loading cannot do without: with it null,
    // getState and getPresetState leave destData untouched and readBlock refuses the block. The
    // other pointers and functions are tested where they are used.
    tree = newTree;
    slotManager = slots;
    parameterStore = newParameterStore;
    randomizableMap = newMap;
    refreshPitchShifter = std::move (pitchShifterRefresh);
    eq2Seeds = std::move (secondEqSeeds);
    eq1Seeds = std::move (firstEqSeeds);
    player = std::move (newPlayer);
    curve = newCurve;
    modulationManager = modulation;
}

//==================================================================================================
void StateManager::appendSeeds (juce::XmlElement& root) const
{
    // The element is written even when neither equaliser is present. A later load then finds no
    // "seeds" attribute and hands the second equaliser empty text.
    auto* seeds = root.createNewChildElement ("GraphicEQSeeds");

    if (eq2Seeds.isPresent())
        seeds->setAttribute ("seeds", eq2Seeds.toText());
    if (eq1Seeds.isPresent())
        seeds->setAttribute ("seeds_1", eq1Seeds.toText());
}

void StateManager::appendCurve (juce::XmlElement& root) const
{
    auto* element = root.createNewChildElement ("WaveshaperCurve");

    // Without a curve the element stays empty.
    if (curve != nullptr)
    {
        element->setAttribute ("curve", curve->toBase64());
        element->setAttribute ("editMode", curve->getEditMode());
        element->setAttribute ("preset", curve->getShape());
    }
}

// Builds the full state. The live tree is only copied, and the current slot is captured first
// because the slots section below is written from the slot trees, not from the live parameters.
void StateManager::getState (juce::MemoryBlock& destData)
{
    if (tree == nullptr)
        return;

    // The current slot always holds the saved settings.
    if (slotManager != nullptr)
    {
        slotManager->waitUntilIdle (50);
        slotManager->captureSlot (slotManager->getCurrentSlot());
    }

    // The lock store is renewed in the copy that is saved, so a save on a host thread never
    // changes the live tree.
    auto copy = tree->copyState();

    if (parameterStore != nullptr)
        parameterStore->writeToState (copy);

    if (randomizableMap != nullptr)
        randomizableMap->writeToTree (copy);

    // The root element takes its tag from the tree's type, which is what readBlock compares when
    // the block comes back.
    auto xml = copy.createXml();

    if (xml == nullptr)
        return;

    // Only the full state carries a version. A preset has none, and readBlock accepts a block
    // without one.
    xml->setAttribute ("formatVersion", formatVersion);

    appendSeeds (*xml);

    {
        auto* element = xml->createNewChildElement ("AudioPlayer");
        // With no file loaded the element is still written but has no "path"; on load that reads
        // as an empty path, which is refused, so the player keeps what it has.
        const auto path = player.getPath != nullptr ? player.getPath() : juce::String();

        if (path.isNotEmpty())
            element->setAttribute ("path", path);
    }

    appendCurve (*xml);

    if (slotManager != nullptr)
    {
        auto* slots = xml->createNewChildElement ("ComparisonSlots");
        slots->setAttribute ("currentSlot", slotManager->getCurrentSlot());

        for (int i = 0; i < SlotManager::numSlots; ++i)
        {
            const auto slotTree = slotManager->getSlotTree (i);

            // A slot with no valid tree gets no element, and restoreSlots then leaves that slot's
            // snapshot entry as it was constructed.
            if (! slotTree.isValid())
                continue;

            if (auto element = slotTree.createXml())
            {
                // The index becomes part of the tag, "Slot0", "Slot1" and so on, and restoreSlots
                // looks slots up by that name, so a skipped slot does not shift the others. The
                // XML is a separate object, so renaming it does not touch the slot's own tree.
                element->setTagName ("Slot" + juce::String (i));

                if (auto modulation = slotManager->getSlotModulation (i))
                {
                    modulation->setTagName (slotModulationTag);
                    // addChildElement takes ownership of a raw pointer, hence the release here and
                    // for the other added elements.
                    element->addChildElement (modulation.release());
                }

                slots->addChildElement (element.release());
            }
        }
    }

    if (modulationManager != nullptr)
        if (auto modulation = modulationManager->createModulationXml())
            xml->addChildElement (modulation.release());

    // From here on a section or attribute is written only if its getter is set. The matching load
    // code treats an absent one as nothing to change.
    if (callbacks.getUIScale != nullptr)
        xml->createNewChildElement ("UIScale")->setAttribute ("factor", (double) callbacks.getUIScale());

    if (callbacks.getSelectedTab != nullptr)
        xml->createNewChildElement ("SelectedTab")->setAttribute ("index", callbacks.getSelectedTab());

    if (callbacks.getPresetDirectory != nullptr || callbacks.getThemeDirectory != nullptr)
    {
        auto* dirs = xml->createNewChildElement ("LastDirectories");

        if (callbacks.getPresetDirectory != nullptr)
            dirs->setAttribute ("preset", callbacks.getPresetDirectory());
        if (callbacks.getThemeDirectory != nullptr)
            dirs->setAttribute ("theme", callbacks.getThemeDirectory());
    }

    {
        auto* settings = xml->createNewChildElement ("Settings");

        // Switches are stored as 1 or 0, which parseBool reads back.
        if (callbacks.getParameterArtEnabled != nullptr)
            settings->setAttribute ("parameterArtEnabled", callbacks.getParameterArtEnabled() ? 1 : 0);
        if (callbacks.getAdaaEnabled != nullptr)
            settings->setAttribute ("adaaEnabled", callbacks.getAdaaEnabled() ? 1 : 0);
        if (callbacks.getOversamplingFactor != nullptr)
            settings->setAttribute ("oversamplingFactor", callbacks.getOversamplingFactor());
        if (callbacks.getDisplaySignalLevels != nullptr)
            settings->setAttribute ("displaySignalLevels", callbacks.getDisplaySignalLevels() ? 1 : 0);
        if (callbacks.getLooperMode != nullptr)
            settings->setAttribute ("looperMode", callbacks.getLooperMode());
    }

    // The framework puts an 8-byte header, a marker and the text length, in front of the XML text.
    // readBlock relies on that layout.
    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

// Builds the preset block. It neither captures a slot nor renews the lock stores, so any lock data
// in it is what the tree already held, and it leaves out the player, slots and editor settings
// that belong to one instance.
void StateManager::getPresetState (juce::MemoryBlock& destData)
{
    if (tree == nullptr)
        return;

    auto xml = tree->copyState().createXml();

    if (xml == nullptr)
        return;

    appendSeeds (*xml);
    appendCurve (*xml);

    if (modulationManager != nullptr)
        if (auto modulation = modulationManager->createModulationXml())
            xml->addChildElement (modulation.release());

    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> StateManager::readBlock (const void* data, int sizeInBytes) const
{
    // The first 8 bytes are the header, so a block of 8 bytes or fewer holds no text.
    if (tree == nullptr || data == nullptr || sizeInBytes <= 8)
        return {};

    // The framework's strings assume valid UTF-8: an invalid sequence in the text makes later
    // string operations (a substring of an attribute) write past their buffers. A block whose
    // text is not valid UTF-8 was not written by us and is not read.
    const auto* bytes = static_cast<const char*> (data);
    // The text length is stored little-endian after the 4-byte marker. A stored length too large
    // for an int turns negative in the cast, such as 0xFFFFFFFF becoming -1, and is refused by the
    // test below.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    // Only bytes that are really there are checked: a 108-byte block that declares 500 bytes of
    // text has 100 of them tested.
    if (declaredLength <= 0
         || ! juce::CharPointer_UTF8::isValidString (bytes + 8, juce::jmin (sizeInBytes - 8, declaredLength)))
        return {};

    // Read from a copy with a few zero bytes behind the block: the framework's UTF-8 decoder may
    // look past the last byte of a text that ends inside a multi-byte character.
    juce::MemoryBlock padded ((size_t) sizeInBytes + 8, true);
    padded.copyFrom (data, 0, (size_t) sizeInBytes);

    // The original size is passed, not the padded one, so the extra zeros never count as part of
    // the block.
    auto xml = juce::AudioProcessor::getXmlFromBinary (padded.getData(), sizeInBytes);

    // The tag has to match the live tree's type, so XML from something else is turned away before
    // any of it is applied.
    if (xml == nullptr || ! xml->hasTagName (tree->state.getType().toString()))
        return {};

    // Older blocks carry no version; a block of another version is not ours to read.
    if (xml->hasAttribute ("formatVersion"))
    {
        // Minimum and maximum are both formatVersion, so "1" and "1.0" pass, while "2", "1.5" and
        // "abc" give nothing and the block is refused.
        const auto version = parseInt (xml->getStringAttribute ("formatVersion"), formatVersion, formatVersion);

        if (! version)
            return {};
    }

    return xml;
}

// restoreParameters asks this only about ids that slots exclude. Adding an id here therefore has
// an effect only if SlotManager::isExcludedFromSlots also names it.
bool StateManager::isRestoredOnlyByState (const juce::String& parameterId)
{
    static const char* const settings[] = { ids::limiter::threshold, ids::limiter::attack, ids::limiter::release,
                                            ids::limiter::makeup, ids::limiter::enabled, ids::looper::gain,
                                            ids::looper::displayLargeIcons, ids::looper::limiterSwapped,
                                            ids::looper::mode, ids::advancedLooper::tiedBuffers };

    return std::any_of (std::begin (settings), std::end (settings), [&] (const char* id) { return parameterId == id; });
}

// Applies the stored parameter values one by one; a value that is missing, unknown or unreadable
// leaves that parameter as it is. With fromState set, the global settings of isRestoredOnlyByState
// are taken too.
void StateManager::restoreParameters (const juce::XmlElement& root, bool fromState)
{
    for (auto* child : root.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        // "PARAM" children carry the id; an older form named each element by its id.
        const auto id = child->hasTagName ("PARAM") ? child->getStringAttribute ("id") : child->getTagName();

        // The section elements sit beside the parameters under the same root. Having no "value"
        // attribute of their own, sections such as "UIScale" or "AudioPlayer" drop out here.
        if (id.isEmpty() || ! child->hasAttribute ("value"))
            continue;

        // An ordinary id passes in both forms. An excluded one passes only from a state and only
        // if listed: "looperMode" is applied from a state and skipped in a preset, and a transport
        // pulse is skipped in both.
        if (SlotManager::isExcludedFromSlots (id) && ! (fromState && isRestoredOnlyByState (id)))
            continue;

        auto* parameter = tree->getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto value = parseNumber (child->getStringAttribute ("value"));

        if (! value)
            continue;

        // A choice, whole-number or switch value outside its range names nothing (a band count
        // of a billion): it is dropped. Continuous values are limited to the range.
        if (parameter->isDiscrete() || parameter->isBoolean())
        {
            const auto& range = parameter->getNormalisableRange();

            if (*value < (double) range.start || *value > (double) range.end)
                continue;
        }

        // Stored values are in the parameter's own units, while the setter wants 0..1. In a linear
        // range of 0 to 200, a stored 50 is set as 0.25 and a stored 500 ends at 1.0.
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 ((float) *value)));
    }
}

// Both stores are read again after a preset load as well as a state load, but a preset's own
// ParameterRandomizableStore section is ignored, so loading a preset does not bring in that lock
// store.
void StateManager::restoreLockStores (const juce::XmlElement& root, bool fromState)
{
    if (parameterStore != nullptr)
    {
        // An older state's "ParameterLocks" is kept in the tree and written back with later states.
        if (auto* locks = root.getChildByName (parameterLocksTag))
            replaceTreeChild (tree->state, *locks);

        // A state's own lock store replaces the live one, so the loaded instance has the locks
        // that were saved rather than the ones it had before.
        if (fromState)
            if (auto* stored = root.getChildByName (ParameterRandomizableStore::statesType.toString()))
                replaceTreeChild (tree->state, *stored);

        // Has to follow the replacements above, because the store reads from the tree they have
        // just changed.
        parameterStore->readFromParameterTree();
    }

    if (randomizableMap != nullptr)
    {
        // A temporary tree of the same type carries the stored section to the map, so the live
        // tree is not altered. If the block has no such section, the map is given a holder without
        // children.
        juce::ValueTree holder (tree->state.getType());

        if (auto* states = root.getChildByName (RandomizableMap::statesType.toString()))
        {
            auto child = juce::ValueTree::fromXml (*states);

            if (child.isValid())
                holder.appendChild (child, nullptr);
        }

        randomizableMap->readFromTree (holder);
    }
}

void StateManager::restoreSeeds (const juce::XmlElement& root)
{
    auto* seeds = root.getChildByName ("GraphicEQSeeds");

    // Older blocks keep the seeds under this tag.
    if (seeds == nullptr)
        seeds = root.getChildByName ("EQ2Seeds");

    if (seeds == nullptr)
        return;

    // An absent "seeds" is empty text, which resets the second equaliser's seeds.
    if (eq2Seeds.isPresent())
        eq2Seeds.fromText (seeds->getStringAttribute ("seeds"));

    // Unlike "seeds", an absent "seeds_1" leaves the first equaliser's current seeds alone.
    if (eq1Seeds.isPresent() && seeds->hasAttribute ("seeds_1"))
        eq1Seeds.fromText (seeds->getStringAttribute ("seeds_1"));
}

void StateManager::restorePlayer (const juce::XmlElement& root)
{
    auto* element = root.getChildByName ("AudioPlayer");

    if (element == nullptr || player.load == nullptr)
        return;

    const auto path = element->getStringAttribute ("path");

    // A path that is refused, such as one to a file that has since been moved, leaves the player
    // as it is and does not stop the rest of the load.
    if (isAcceptedPlayerFile (path))
        player.load (juce::File (path));
}

void StateManager::restoreCurve (const juce::XmlElement& root)
{
    auto* element = root.getChildByName ("WaveshaperCurve");

    if (element == nullptr || curve == nullptr)
        return;

    const auto text = element->getStringAttribute ("curve");

    // Empty text is not handed on, so the current curve stays.
    if (text.isNotEmpty())
        curve->fromBase64 (text);

    // An absent mode counts as 0 and an unreadable one changes nothing. Numbers are rounded down
    // and then limited: 1.9 gives 1, 7 gives 2 and -0.5 gives 0.
    if (const auto mode = numberAttribute (*element, "editMode", 0.0))
        curve->setEditMode ((int) juce::jlimit (0.0, 2.0, std::floor (*mode)));
}

// Gathers the slots into one snapshot and hands it over in a single call, so the slot manager
// never sees a half-read section.
void StateManager::restoreSlots (const juce::XmlElement& root)
{
    auto* element = root.getChildByName ("ComparisonSlots");

    if (element == nullptr || slotManager == nullptr)
        return;

    SlotManager::SlotsSnapshot snapshot;
    const auto current = numberAttribute (*element, "currentSlot", 0.0);
    // An absent or unreadable index selects slot 0, and 9 is limited to 5. The 5 is the index of
    // the last of the six slots and has to change together with SlotManager::numSlots.
    snapshot.currentSlot = current ? (int) juce::jlimit (0.0, 5.0, std::floor (*current)) : 0;

    for (int i = 0; i < SlotManager::numSlots; ++i)
    {
        auto* slot = element->getChildByName ("Slot" + juce::String (i));

        if (slot == nullptr)
            continue;

        // Only what a slot holds is taken: stored values of slotted parameters that read as
        // finite numbers (limited to 0..1) and the three texts, whose own readers check them.
        juce::ValueTree slotTree (slot->getTagName());

        for (int a = 0; a < slot->getNumAttributes(); ++a)
        {
            const auto name = slot->getAttributeName (a);
            const auto& text = slot->getAttributeValue (a);

            if (name == SlotManager::eq2SeedsProperty.toString() || name == SlotManager::eq1SeedsProperty.toString()
                || name == SlotManager::curveProperty.toString())
            {
                slotTree.setProperty (name, text, nullptr);
            }
            else if (! SlotManager::isExcludedFromSlots (name) && tree->getParameter (name) != nullptr)
            {
                // Slot values are stored as 0..1, unlike the plain units of the "PARAM" children,
                // so no conversion is done: "1.7" is stored as 1.0, and "abc" leaves the property
                // out.
                if (const auto value = parseNumber (text))
                    slotTree.setProperty (name, juce::jlimit (0.0, 1.0, *value), nullptr);
            }
        }

        snapshot.trees[(size_t) i] = slotTree;

        if (auto* modulation = slot->getChildByName (slotModulationTag))
        {
            // The snapshot needs its own copy, because the parsed root is destroyed when restore
            // returns.
            snapshot.modulation[(size_t) i] = std::make_unique<juce::XmlElement> (*modulation);
            snapshot.modulation[(size_t) i]->setTagName ("Modulation");
        }
    }

    slotManager->restoreSnapshot (std::move (snapshot));
}

void StateManager::restoreModulation (const juce::XmlElement& root)
{
    // A block without a "Modulation" section leaves the current modulation alone. The element
    // still belongs to the root.
    if (modulationManager != nullptr)
        if (auto* element = root.getChildByName ("Modulation"))
            modulationManager->restoreFromXml (element);
}

void StateManager::restoreEditorSettings (const juce::XmlElement& root)
{
    // A factor outside the range is ignored, not limited: 2.0 is applied, while 3.0 or 0 keeps the
    // current scale. An absent attribute counts as 1.0.
    if (auto* e = root.getChildByName ("UIScale"); e != nullptr && callbacks.setUIScale != nullptr)
        if (const auto factor = numberAttribute (*e, "factor", 1.0); factor && *factor > 0.0 && *factor <= (double) maxUIScale)
            callbacks.setUIScale ((float) *factor);

    if (auto* e = root.getChildByName ("SelectedTab"); e != nullptr && callbacks.setSelectedTab != nullptr)
        if (const auto index = e->hasAttribute ("index") ? parseInt (e->getStringAttribute ("index"), 0, numTabs - 1) : std::optional<int> (0))
            callbacks.setSelectedTab (*index);

    if (auto* e = root.getChildByName ("LastDirectories"))
    {
        auto take = [e] (const char* name, const std::function<void (const juce::String&)>& setter)
        {
            // An absent attribute and an unacceptable path both leave the setter uncalled, so the
            // current directory stays.
            if (setter != nullptr && e->hasAttribute (name))
                if (const auto path = e->getStringAttribute (name); isAcceptablePath (path))
                    setter (path);
        };

        take ("preset", callbacks.setPresetDirectory);
        take ("theme", callbacks.setThemeDirectory);
    }

    if (auto* e = root.getChildByName ("Settings"))
    {
        auto takeBool = [e] (const char* name, const std::function<void (bool)>& setter)
        {
            if (setter != nullptr && e->hasAttribute (name))
                if (const auto value = parseBool (e->getStringAttribute (name)))
                    setter (*value);
        };

        // The processor's setters limit the numbers to their ranges.
        auto takeInt = [e] (const char* name, const std::function<void (int)>& setter)
        {
            // The full int range is allowed here, but the check still matters: "1.5" and
            // "3000000000" are dropped, which keeps the conversion to int within its limits.
            if (setter != nullptr && e->hasAttribute (name))
                if (const auto value = parseInt (e->getStringAttribute (name), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
                    setter (*value);
        };

        takeBool ("parameterArtEnabled", callbacks.setParameterArtEnabled);
        takeBool ("adaaEnabled", callbacks.setAdaaEnabled);
        takeInt ("oversamplingFactor", callbacks.setOversamplingFactor);
        takeBool ("displaySignalLevels", callbacks.setDisplaySignalLevels);
        takeInt ("looperMode", callbacks.setLooperMode);
    }
}

bool StateManager::setState (const void* data, int sizeInBytes)
{
    return restore (data, sizeInBytes, true);
}

bool StateManager::setPresetState (const void* data, int sizeInBytes)
{
    return restore (data, sizeInBytes, false);
}

// Shared by both load forms. The whole block is judged before the first change, so a false result
// means nothing was touched; after that, each section can skip fields without failing the load.
bool StateManager::restore (const void* data, int sizeInBytes, bool isState)
{
    const auto root = readBlock (data, sizeInBytes);

    if (root == nullptr)
        return false;

    restoreParameters (*root, isState);

    // Runs after the parameters because the refresh re-reads them.
    if (refreshPitchShifter != nullptr)
        refreshPitchShifter();

    restoreLockStores (*root, isState);
    restoreSeeds (*root);

    if (isState)
        restorePlayer (*root);

    restoreCurve (*root);

    if (isState)
        restoreSlots (*root);

    restoreModulation (*root);

    if (isState)
        restoreEditorSettings (*root);
    else if (slotManager != nullptr)
        slotManager->captureSlot (slotManager->getCurrentSlot()); // the preset becomes the current slot's content

    // Runs for presets and states alike, but not for a refused block.
    if (callbacks.afterRestore != nullptr)
        callbacks.afterRestore();

    // True means the block was recognised, not that every field in it was taken.
    return true;
}

//==================================================================================================
bool StateManager::readPresetFile (const juce::File& file, juce::MemoryBlock& content)
{
    // Emptied first, so a caller never finds old data after a failure.
    content.reset();

    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxPresetFileBytes)
        return false;

    // Never more than the cap is read, even from a file that grows or reports no length.
    in.readIntoMemoryBlock (content, (ssize_t) maxPresetFileBytes + 1);

    // Reading one byte past the cap is what tells a file of exactly the allowed size from a larger
    // one: 4194304 bytes pass and 4194305 are refused.
    if ((juce::int64) content.getSize() > maxPresetFileBytes)
    {
        content.reset();
        return false;
    }

    return true;
}

bool StateManager::writePresetFile (const juce::File& file, const juce::MemoryBlock& content)
{
    // The framework writes to a temporary file and then swaps it in, so a failed write leaves the
    // earlier preset in place. An empty block makes it delete the file instead.
    return file.replaceWithData (content.getData(), content.getSize());
}

bool StateManager::isAcceptedPlayerFile (const juce::String& path)
{
    // Tested before the File is built, since juce::File expects an absolute path.
    if (path.isEmpty() || path.length() > maxStoredPathLength || ! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);

    // The comparison ignores case, so "LOOP.WAV" is accepted too.
    if (! file.hasFileExtension ("wav;aiff;aif;flac;mp3;ogg"))
        return false;

   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    // A regular file only: never a device, a pipe or a socket named like an audio file.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted, while a missing file
    // makes the call fail and is refused.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

} // namespace bo
