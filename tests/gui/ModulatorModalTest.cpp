/*
 * Tests the modulation editor of one parameter against a real audio processor. A test opens a
 * modal through makeModulatorModal, works its controls directly, and checks the result where it
 * ends up: in the record held by the modulation manager, in the plugin parameter, or in the
 * samples processBlock returns. The modal keeps its own copy of the record, so many checks compare
 * that copy with the stored one. Locks, clipboard and engine belong to the processor and are
 * shared by the modals opened on it. Button clicks sent with triggerClick are posted, so the
 * message loop must run before their effect can be seen.
 */
#include "ControlTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "core/BoEffectAudioProcessor.h"
#include "core/ModulationManager.h"
#include "gui/views/boModulatorModal.h"

using namespace testutil;
using bo::gui::boModulatorModal;
using bo::modulation::ModulationSettings;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
// Low enough to leave headroom for the gain tests: at +6 dB the level becomes about 0.499, still
// under full scale.
constexpr float inputLevel = 0.25f;

class ModulatorModalTest : public GuiTest
{
protected:
    ModulatorModalTest()
    {
        // JUCE's prepareToPlay does not record the rate and block size by itself; this call does,
        // so it comes first and getSampleRate() agrees with what is prepared.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // The modal keeps pointers into the processor through its target. Tests hold the result in a
    // local, which goes out of scope before the fixture's processor does.
    std::unique_ptr<boModulatorModal> make (const juce::String& id = bo::ids::outputGain, const juce::String& name = "Output Gain")
    {
        return bo::gui::makeModulatorModal (*lnf, processor, id, name);
    }

    boModulationManager& manager() { return processor.getModulationManager(); }
    // Reads the record back from the manager and not from the modal, so a control that changed
    // just the modal's own copy would be noticed.
    ModulationSettings stored (const juce::String& id = bo::ids::outputGain) { return manager().getModulation (id); }

    // The parameter's value in its own unit, such as dB, converted from the 0 to 1 value that JUCE
    // stores. The id must exist: an unknown one gives a null pointer here.
    float plain (const juce::String& id)
    {
        auto* p = processor.getParameters().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor.getParameters().getParameter (id);
        // Notifying the host also informs the parameter's listeners, which is how an attached knob
        // gets to follow a value set by a test.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Runs DC through the processor for the given time; answers the last output sample. */
    float process (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float last = 0.0f;

        // Works in whole blocks and so rounds up: 1600 samples are 25 blocks of 64, while 100
        // would run 2 blocks. With 0 samples nothing runs and the answer is 0.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // processBlock writes its output over the input, so the DC has to be filled in again
            // before the next block.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), inputLevel, blockSize);

            processor.processBlock (buffer, midi);
            last = buffer.getSample (0, blockSize - 1);
        }

        return last;
    }

    /** A modal in a call-out box on a plain parent (no display needed), as the editor shows it. */
    struct Shown
    {
        // Takes the modal by reference without owning it, so the modal must outlive this object.
        // The extra 120 pixels each way leave room around the modal for the box's border and
        // arrow.
        Shown (boCustomLookAndFeel& lnf, boModulatorModal& modal)
        {
            desk.setLookAndFeel (&lnf);
            desk.setSize (modal.getWidth() + 120, modal.getHeight() + 120);
            box = std::make_unique<juce::CallOutBox> (modal, juce::Rectangle<int> (20, 20, 40, 40), &desk);
        }

        ~Shown()
        {
            // The box goes while its parent and the look-and-feel are still in place. The
            // look-and-feel is then taken off the parent, because JUCE does not allow one to be
            // deleted while a component still uses it.
            box.reset();
            desk.setLookAndFeel (nullptr);
        }

        juce::Component desk;
        std::unique_ptr<juce::CallOutBox> box;
    };

    BoEffectAudioProcessor processor;
};

// The lock keys are the same for every parameter; a parameter's centre value is locked separately,
// under its own id. Invert, mapping, sync and note have no key in this list.
const char* const allLockKeys[] = {
    "MOD_LFO_ENABLE", "MOD_RATE", "MOD_LFO_DEPTH", "MOD_WAVEFORM", "MOD_SMOOTHING", "MOD_PHASE", "MOD_CHAOS_AMOUNT",
    "MOD_PERLIN_OCTAVES", "MOD_PERLIN_OFFSET", "MOD_LFO_COMBINE", "MOD_ENV_ENABLE", "MOD_ENV_ATTACK", "MOD_ENV_RELEASE",
    "MOD_ENV_THRESHOLD", "MOD_ENV_AMOUNT", "MOD_ENV_SOURCE", "MOD_ENV_COMBINE",
};

/** A record with every field away from its default (and from the randomisers' reach where they
    have limits), to see which fields a handler touched. */
ModulationSettings unusualSettings()
{
    ModulationSettings s;
    s.lfoEnabled = true;
    s.envEnabled = true;
    // Lies below the 0.1 that a random depth starts at, so any draw must change it. The threshold
    // of 0.9 (drawn up to 0.5) and the amount of 8 (drawn up to 4) work the same way.
    s.lfoDepth = 0.05f;
    s.lfoCombineMode = 3;
    s.envCombineMode = 4;
    s.mappingMode = 2;
    s.smoothing = 0.97f;
    s.waveform = 8;
    s.rate = 0.99f;
    s.noteValueIndex = 12;
    s.tempoSync = true;
    s.phase = 0.995f;
    s.chaosAmount = 0.12f;
    s.perlinOctaves = 0.87f;
    s.perlinOffset = 42.0f;
    s.envAttackMs = 0.5f + 1.0f;
    s.envReleaseMs = 1000.0f;
    s.envThreshold = 0.9f;
    s.envAmount = 8.0f;
    s.envSource = 1;
    s.envInvert = true;
    return s;
}

} // namespace

// Opening the editor for a parameter binds it: the centre knob is the parameter (its range, its
// default for a double click, both directions of the attachment), the title names it, the controls
// show the parameter's stored modulation, the locks come from the processor's map and the read-out
// runs.
TEST_F (ModulatorModalTest, OpeningBindsTheParameter)
{
    auto before = unusualSettings();
    before.tempoSync = false;
    // The record and the lock are put in place before the modal is made, because binding is the
    // moment at which the controls take them over.
    manager().setModulation (bo::ids::outputGain, before);
    processor.getRandomizableMap().setRandomizable ("MOD_RATE", false);

    auto modal = make();
    auto* parameter = processor.getParameters().getParameter (bo::ids::outputGain);
    const auto& range = parameter->getNormalisableRange();

    EXPECT_EQ (modal->titleLabel.getText(), "Output Gain Mod");
    EXPECT_EQ (modal->centreSlider.parameterId, bo::ids::outputGain);
    EXPECT_EQ (modal->centreSlider.getName(), "Output Gain");
    EXPECT_DOUBLE_EQ (modal->centreSlider.getMinimum(), range.start);
    EXPECT_DOUBLE_EQ (modal->centreSlider.getMaximum(), range.end);
    EXPECT_DOUBLE_EQ (modal->centreSlider.defaultValue, 0.0);
    // The modal holds the sanitised record, so the expectation is passed through the same function
    // and not compared raw.
    EXPECT_EQ (modal->getSettings(), before.sanitised());
    EXPECT_NEAR (modal->depthSlider.getValue(), (double) before.lfoDepth, 1.0e-6);
    // Item ids are the record's index plus one, since JUCE uses id 0 for "nothing selected":
    // waveform 8 is id 9, and source 1 in the next line is id 2.
    EXPECT_EQ (modal->waveformBox.getSelectedId(), 9);
    EXPECT_EQ (modal->sourceBox.getSelectedId(), 2);
    EXPECT_TRUE (modal->lfoEnableButton.getToggleState());
    EXPECT_TRUE (modal->isTimerRunning());
    EXPECT_EQ (modal->getBounds().getWidth(), 580);
    EXPECT_EQ (modal->getBounds().getHeight(), 452);
    EXPECT_FALSE (modal->pasteButton.isEnabled()) << "nothing has been copied yet";
    EXPECT_FALSE ((bool) modal->rateSlider.getProperties()["randomizable"]);
    EXPECT_TRUE ((bool) modal->depthSlider.getProperties()["randomizable"]);
    EXPECT_EQ (modal->lfoEnableButton.lockMap, &processor.getRandomizableMap());

    // First the parameter is moved and the knob must follow, then the knob is moved and the
    // parameter must follow. A one-way attachment would pass just one of the two.
    setPlain (bo::ids::outputGain, -6.0f);
    EXPECT_NEAR (modal->centreSlider.getValue(), -6.0, 1.0e-4);
    modal->centreSlider.setValue (9.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (bo::ids::outputGain), 9.0f, 1.0e-4f);

    // The centre knob shows the modulation ring through the manager's display list.
    manager().refreshControls();
    EXPECT_TRUE ((bool) modal->centreSlider.getProperties()["hasModulation"]);
}

// An id the tree does not know, or no target at all: the centre knob stays unbound, the read-outs
// keep their dashes, and without a manager nothing leaves the modal.
TEST_F (ModulatorModalTest, UnknownParameterAndNoTarget)
{
    // Built directly, without makeModulatorModal, so it has no target, manager or parameter tree.
    // The calls below must cope with that and still update the modal's own record.
    boModulatorModal unbound (*lnf);
    unbound.depthSlider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (unbound.getSettings().lfoDepth, 0.9f) << "edits change the modal's own copy";
    unbound.randomiseAll();
    unbound.copyButton.triggerClick();
    unbound.timerCallback();
    EXPECT_EQ (unbound.baseLabel.getText(), "Base: --");
    EXPECT_FLOAT_EQ (unbound.getHistoryMax(), 0.1f) << "the trace stays as it was without a manager";

    // Unlike the modal above, this one has a manager, but its id matches no parameter. Records are
    // stored by id alone, so its edits still reach the manager while the centre knob remains
    // unattached.
    auto modal = make ("noSuchParameter", "Nothing");
    const auto centreBefore = modal->centreSlider.getValue();
    modal->timerCallback();
    modal->resetAll();
    modal->randomiseAll();
    EXPECT_TRUE (modal->centreSlider.parameterId.isEmpty());
    EXPECT_EQ (modal->centreSlider.getValue(), centreBefore);
    EXPECT_EQ (modal->modLabel.getText(), "Mod: --");
    EXPECT_EQ (stored ("noSuchParameter"), modal->getSettings()) << "the settings still go to the manager";
}

// An editor that closes lets go of the target first: the modal, still waiting for its call-out box
// to go, then outlives the processor harmlessly (checked under AddressSanitizer).
TEST_F (ModulatorModalTest, OutlivesTheProcessorOnceReleased)
{
    // A processor of its own, since the fixture's cannot be destroyed in the middle of a test.
    auto other = std::make_unique<BoEffectAudioProcessor>();
    other->prepareToPlay (sampleRate, blockSize);
    auto modal = bo::gui::makeModulatorModal (*lnf, *other, bo::ids::outputGain, "Output Gain");
    modal->lfoEnableButton.setToggleState (true, juce::sendNotificationSync);

    // Must come before the processor is deleted: it stops the timer and drops the pointers that
    // the calls after the reset would otherwise follow into freed memory.
    modal->clearTarget();
    EXPECT_FALSE (modal->isTimerRunning());
    other.reset();

    // From here on the timer, two knobs, the randomiser and a posted click are exercised with the
    // processor gone. The short message loop lets the click and other pending messages arrive
    // before the modal is deleted too.
    modal->timerCallback();
    modal->depthSlider.setValue (0.2, juce::sendNotificationSync);
    modal->centreSlider.setValue (modal->centreSlider.getMaximum(), juce::sendNotificationSync);
    modal->randomiseAll();
    modal->copyButton.triggerClick();
    runMessageLoopFor (20);
    modal.reset();
}

// Every knob's lock key, caption, tooltip, range, step and default (for a double click).
TEST_F (ModulatorModalTest, KnobRangesAndDefaults)
{
    auto modal = make();
    auto& m = *modal;

    struct Row { boRandomizableSlider& knob; const char* key; const char* caption; const char* tooltip;
                 double minimum, maximum, interval, defaultValue, skew; };
    // A skew of 0.5 gives the lower values more of the knob's travel: JUCE squares the position,
    // so Release at half travel reads 10 + 990 * 0.25 = 257.5 ms, not 505, and Amount reads 2.25.
    const Row rows[] = {
        { m.rateSlider, "MOD_RATE", "Rate", "LFO speed: controls how fast the modulation oscillates", 0, 1, 0.01, 0.5, 1 },
        { m.noteSlider, "", "Note", "Note value - syncs LFO rate to DAW tempo", 0, 15, 1, 7, 1 },
        { m.depthSlider, "MOD_LFO_DEPTH", "Depth", "LFO depth: amount of modulation applied to the parameter", 0, 1, 0.01, 0.5, 1 },
        { m.smoothSlider, "MOD_SMOOTHING", "Smooth", "Smoothing: reduces abrupt changes in modulation output", 0, 1, 0.01, 0, 1 },
        { m.phaseSlider, "MOD_PHASE", "Phase", "Phase offset: shifts the starting point of the LFO cycle", 0, 1, 0.01, 0, 1 },
        { m.chaosSlider, "MOD_CHAOS_AMOUNT", "Chaos", "Chaos amount: 0=periodic, 1=fully chaotic", 0, 1, 0.01, 0.5, 1 },
        { m.detailSlider, "MOD_PERLIN_OCTAVES", "Detail", "Perlin detail: 0=smooth, 1=detailed (more octaves)", 0, 1, 0.01, 0.5, 1 },
        { m.seedSlider, "MOD_PERLIN_OFFSET", "Seed", "Perlin seed: generates unique noise patterns (0-99)", 0, 99, 1, 0, 1 },
        { m.attackSlider, "MOD_ENV_ATTACK", "Attack", "Attack: how quickly envelope responds to level increases (ms)", 1, 100, 0.1, 10, 1 },
        { m.releaseSlider, "MOD_ENV_RELEASE", "Release", "Release: how quickly envelope responds to level decreases (ms)", 10, 1000, 1, 100, 0.5 },
        { m.thresholdSlider, "MOD_ENV_THRESHOLD", "Thresh", "Threshold: minimum signal level required for envelope to activate", 0, 1, 0.01, 0, 1 },
        { m.amountSlider, "MOD_ENV_AMOUNT", "Amount", "Amount: multiplier for envelope effect (higher = more dramatic)", 0, 9, 0.01, 1, 0.5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (row.knob.parameterId, row.key);
        EXPECT_EQ (row.knob.getName(), row.caption);
        EXPECT_EQ (row.knob.getTooltip(), row.tooltip);
        EXPECT_DOUBLE_EQ (row.knob.getMinimum(), row.minimum);
        EXPECT_DOUBLE_EQ (row.knob.getMaximum(), row.maximum);
        EXPECT_DOUBLE_EQ (row.knob.getInterval(), row.interval);
        EXPECT_DOUBLE_EQ (row.knob.defaultValue, row.defaultValue);
        EXPECT_DOUBLE_EQ (row.knob.getSkewFactor(), row.skew);
        EXPECT_EQ (row.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (row.knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (row.knob.isTextBoxEditable());

        // A double click restores the default, and the record follows.
        row.knob.setValue (row.maximum, juce::sendNotificationSync);
        row.knob.mouseDoubleClick (mouseEvent (row.knob, { 30.0f, 30.0f }, mods::left, 2));
        EXPECT_DOUBLE_EQ (row.knob.getValue(), row.defaultValue);
    }

    runMessageLoopFor (20);   // the double clicks notify asynchronously
    // Ties two sets of defaults together: the knobs' double-click values above and the initial
    // values of ModulationSettings. Changing one without the other fails here.
    EXPECT_EQ (stored(), ModulationSettings().sanitised()) << "every knob back at its default gives the default record";
}

// The choice boxes, toggles and buttons of the table: items, lock keys, tooltips, defaults.
TEST_F (ModulatorModalTest, ChoicesTogglesAndButtons)
{
    auto modal = make();
    auto& m = *modal;
    const auto times = juce::String::charToString ((juce::juce_wchar) 0x00D7);

    // defaultItem is an item id, counted from 1, not an index into items.
    struct BoxRow { boRandomizableComboBox& box; const char* key; juce::StringArray items; const char* tooltip; int defaultItem; };
    const BoxRow boxes[] = {
        { m.mappingBox, "", { "Linear", "Log", "Prop" }, "Mapping: how modulation offset is applied to the base value", 1 },
        { m.waveformBox, "MOD_WAVEFORM", { "Sin", "Tri", "Saw", "Rmp", "Sqr", "S&H", "Smth", "Chaos", "Perlin" }, "LFO waveform shape", 1 },
        { m.lfoCombineBox, "MOD_LFO_COMBINE", boModulatorModal::makeCombineModeItems(), "How LFO combines with other modulation sources", 1 },
        { m.sourceBox, "MOD_ENV_SOURCE", { "Input", "Player", "Sidechain" }, "Source: which audio signal to follow for envelope", 3 },
        { m.envCombineBox, "MOD_ENV_COMBINE", boModulatorModal::makeCombineModeItems(), "How envelope combines with other modulation sources", 1 },
    };

    for (const auto& row : boxes)
    {
        SCOPED_TRACE (row.tooltip);
        EXPECT_EQ (row.box.parameterId, row.key);
        EXPECT_EQ (row.box.getTooltip(), row.tooltip);
        EXPECT_EQ (row.box.defaultValue, row.defaultItem);
        // Fatal on purpose: with a different count the loop below would compare items that do not
        // exist on one of the sides.
        ASSERT_EQ (row.box.getNumItems(), row.items.size());

        for (int i = 0; i < row.items.size(); ++i)
        {
            EXPECT_EQ (row.box.getItemText (i), row.items[i]);
            EXPECT_EQ (row.box.getItemId (i), i + 1);
        }
    }

    EXPECT_EQ (boModulatorModal::makeCombineModeItems().joinIntoString (" "), "+ - " + times + " \xc3\xb7 \xc3\xb8");

    struct ToggleRow { juce::Button& button; const char* key; const char* tooltip; const char* text; };
    const ToggleRow toggles[] = {
        { m.lfoEnableButton, "MOD_LFO_ENABLE", "Enable/disable LFO modulation", "" },
        { m.envEnableButton, "MOD_ENV_ENABLE", "Enable/disable envelope follower modulation", "" },
        { m.invertButton, "", "Invert envelope: loud = low, quiet = high", "1-env" },
        { m.syncButton, "", "Sync LFO rate to DAW tempo", "" },
        { m.copyButton, "", "Copy modulation settings", "Copy" },
        { m.pasteButton, "", "Paste modulation settings", "Paste" },
        { m.closeButton, "", "Close modulation editor", "x" },
    };

    for (const auto& row : toggles)
    {
        SCOPED_TRACE (row.tooltip);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip);
        EXPECT_EQ (row.button.getButtonText(), row.text);
    }

    // juce::Button has no parameterId, so the lock keys of the two enable toggles are checked on
    // the controls' own types and not through the rows above.
    EXPECT_EQ (m.lfoEnableButton.parameterId, "MOD_LFO_ENABLE");
    EXPECT_EQ (m.envEnableButton.parameterId, "MOD_ENV_ENABLE");
    EXPECT_TRUE (m.syncButton.getClickingTogglesState());
    EXPECT_EQ (m.lfoGroup.getText(), "       LFO");
    EXPECT_EQ (m.envGroup.getText(), "       Signal Env");
    EXPECT_TRUE ((bool) m.getProperties()["useBackgroundColour"]);

    // Double-clicking the source box selects "Sidechain"; the envelope strip's reset gives "Input".
    m.sourceBox.mouseDoubleClick (mouseEvent (m.sourceBox, { 10.0f, 10.0f }, mods::left, 2));
    runMessageLoopFor (20);
    // The source has two different "defaults": a double click on the box selects item 3, whereas
    // the strip's reset goes back to the record's default, item 1. Both must reach the stored
    // record.
    EXPECT_EQ (stored().envSource, ModulationSettings::sidechainSource);
    m.envStrip.resetAction();
    EXPECT_EQ (m.sourceBox.getSelectedId(), 1);
    EXPECT_EQ (stored().envSource, ModulationSettings::inputSource);
}

// Every control writes its field through the manager at once (the record the engine runs).
TEST_F (ModulatorModalTest, EveryEditGoesThroughTheManager)
{
    auto modal = make();
    auto& m = *modal;
    using S = ModulationSettings;

    // An edit works on the control and its check sees nothing but the stored record, so a row
    // passes only if the value went the whole way to the manager.
    struct Row { const char* what; std::function<void()> edit; std::function<bool (const S&)> check; };
    // The rows run in order on one modal, and earlier edits stay in force. Knob values differ from
    // the defaults, so a knob that writes nothing fails. Box ids come out one lower in the record,
    // as waveform id 8 does as 7. The exact float comparisons hold because the knob's double
    // rounds to the same float as the literal.
    const Row rows[] = {
        { "LFO on", [&] { m.lfoEnableButton.setToggleState (true, juce::sendNotificationSync); }, [] (const S& s) { return s.lfoEnabled; } },
        { "rate", [&] { m.rateSlider.setValue (0.8, juce::sendNotificationSync); }, [] (const S& s) { return s.rate == 0.8f; } },
        { "sync", [&] { m.syncButton.setToggleState (true, juce::sendNotificationSync); }, [] (const S& s) { return s.tempoSync; } },
        { "note", [&] { m.noteSlider.setValue (10.0, juce::sendNotificationSync); }, [] (const S& s) { return s.noteValueIndex == 10; } },
        { "depth", [&] { m.depthSlider.setValue (0.3, juce::sendNotificationSync); }, [] (const S& s) { return s.lfoDepth == 0.3f; } },
        { "waveform", [&] { m.waveformBox.setSelectedId (8, juce::sendNotificationSync); }, [] (const S& s) { return s.waveform == 7; } },
        { "smooth", [&] { m.smoothSlider.setValue (0.25, juce::sendNotificationSync); }, [] (const S& s) { return s.smoothing == 0.25f; } },
        { "phase", [&] { m.phaseSlider.setValue (0.75, juce::sendNotificationSync); }, [] (const S& s) { return s.phase == 0.75f; } },
        { "chaos", [&] { m.chaosSlider.setValue (0.9, juce::sendNotificationSync); }, [] (const S& s) { return s.chaosAmount == 0.9f; } },
        { "detail", [&] { m.detailSlider.setValue (0.1, juce::sendNotificationSync); }, [] (const S& s) { return s.perlinOctaves == 0.1f; } },
        { "seed", [&] { m.seedSlider.setValue (17.0, juce::sendNotificationSync); }, [] (const S& s) { return s.perlinOffset == 17.0f; } },
        { "LFO combine", [&] { m.lfoCombineBox.setSelectedId (3, juce::sendNotificationSync); }, [] (const S& s) { return s.lfoCombineMode == 2; } },
        { "mapping", [&] { m.mappingBox.setSelectedId (2, juce::sendNotificationSync); }, [] (const S& s) { return s.mappingMode == 1; } },
        { "envelope on", [&] { m.envEnableButton.setToggleState (true, juce::sendNotificationSync); }, [] (const S& s) { return s.envEnabled; } },
        { "attack", [&] { m.attackSlider.setValue (55.5, juce::sendNotificationSync); }, [] (const S& s) { return s.envAttackMs == 55.5f; } },
        { "release", [&] { m.releaseSlider.setValue (400.0, juce::sendNotificationSync); }, [] (const S& s) { return s.envReleaseMs == 400.0f; } },
        { "threshold", [&] { m.thresholdSlider.setValue (0.2, juce::sendNotificationSync); }, [] (const S& s) { return s.envThreshold == 0.2f; } },
        { "amount", [&] { m.amountSlider.setValue (4.5, juce::sendNotificationSync); }, [] (const S& s) { return s.envAmount == 4.5f; } },
        { "source", [&] { m.sourceBox.setSelectedId (2, juce::sendNotificationSync); }, [] (const S& s) { return s.envSource == 1; } },
        { "invert", [&] { m.invertButton.setToggleState (true, juce::sendNotificationSync); }, [] (const S& s) { return s.envInvert; } },
        { "envelope combine", [&] { m.envCombineBox.setSelectedId (5, juce::sendNotificationSync); }, [] (const S& s) { return s.envCombineMode == 4; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        row.edit();
        EXPECT_TRUE (row.check (stored()));
        // With in-range edits, the modal's copy and the manager's record have to stay identical
        // after every step, not just at the end.
        EXPECT_EQ (stored(), m.getSettings());
    }

    process (blockSize);   // the engine takes the record over on the audio thread
    EXPECT_TRUE (manager().getEngine().isActive (bo::ids::outputGain)) << "the engine runs the edited record";
}

// An LFO set up in the modal moves the parameter's sound in processBlock, and switching it off in
// the modal stops it: the modal edits what the engine runs. Output gain at -6 dB with an LFO held
// at its top (global rate 0, phase 3/4) at depth 1/4 of the 48 dB range gives +6 dB.
TEST_F (ModulatorModalTest, LfoSetUpInTheModalMovesTheSound)
{
    // Set before prepareToPlay is called again, so that the processor is prepared with this factor
    // and not with the one from the fixture's constructor.
    processor.setOversamplingFactor (0);
    setPlain (bo::ids::outputGain, -6.0f);
    setPlain (bo::ids::globalModRate, 0.0f);
    // With the limiter off, the output is just the DC times the gain, which lets the levels be
    // computed exactly.
    setPlain (bo::ids::limiter::enabled, 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    // Expected sample for a gain in dB, with the input at 0.25: -6 dB gives about 0.1253, +6 dB
    // about 0.4988 and -18 dB about 0.0315.
    const auto level = [] (float db) { return inputLevel * juce::Decibels::decibelsToGain (db); };
    // process() returns the last sample alone, so after 4096 samples, about 85 ms, the gain has
    // had time to settle and its ramp is not measured.
    EXPECT_NEAR (process (4096), level (-6.0f), 1.0e-4f) << "unmodulated";

    auto modal = make();
    modal->depthSlider.setValue (0.25, juce::sendNotificationSync);
    modal->phaseSlider.setValue (0.75, juce::sendNotificationSync);
    modal->lfoEnableButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_NEAR (process (4096), level (6.0f), 1.0e-3f) << "the modal's LFO did not reach the sound";

    modal->phaseSlider.setValue (0.25, juce::sendNotificationSync);   // held at the bottom
    // The same swing of 12 dB, a quarter of 48, now counts downwards from the base: -6 - 12 = -18
    // dB.
    EXPECT_NEAR (process (4096), level (-18.0f), 1.0e-4f);

    modal->lfoEnableButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_NEAR (process (4096), level (-6.0f), 1.0e-4f) << "switching the LFO off in the modal must stop it";
}

// Turning sync on swaps the Rate knob for the Note knob in the same place; the Note knob names the
// note value of its value truncated and limited. The waveform decides the fourth and fifth knobs.
TEST_F (ModulatorModalTest, SyncAndWaveformVisibility)
{
    auto modal = make();
    auto& m = *modal;
    EXPECT_TRUE (m.rateSlider.isVisible());
    EXPECT_FALSE (m.noteSlider.isVisible());

    m.syncButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (m.rateSlider.isVisible());
    EXPECT_TRUE (m.noteSlider.isVisible());
    // Rate and Note share one place, so the layout has to position the hidden knob as well as the
    // visible one.
    EXPECT_EQ (m.noteSlider.getBounds(), m.rateSlider.getBounds());

    struct NoteRow { double value; const char* text; };
    // The index runs from 0 to 15. 9.7 is cut to 9 and not rounded to 10, 40 is limited to 15 and
    // -3 to 0, so text can be asked for any value without running off the table.
    for (const auto& row : { NoteRow { 0.0, "4/1" }, NoteRow { 7.0, "1/4" }, NoteRow { 9.7, "1/4T" }, NoteRow { 15.0, "1/32" }, NoteRow { 40.0, "1/32" }, NoteRow { -3.0, "4/1" } })
        EXPECT_EQ (m.noteSlider.getTextFromValue (row.value), row.text) << row.value;

    struct WaveRow { int item; bool chaos, detail, seed; };
    // The item is an id, hence the minus one when its text is looked up. The last row goes back
    // from Perlin to a plain shape, which proves that the extra knobs are hidden again and not
    // merely shown on demand.
    const WaveRow waves[] = {
        { 1, false, false, false }, { 5, false, false, false }, { 7, false, false, false },
        { 8, true, false, false }, { 9, false, true, true }, { 2, false, false, false },
    };

    for (const auto& row : waves)
    {
        SCOPED_TRACE (m.waveformBox.getItemText (row.item - 1));
        m.waveformBox.setSelectedId (row.item, juce::sendNotificationSync);
        EXPECT_EQ (m.chaosSlider.isVisible(), row.chaos);
        EXPECT_EQ (m.detailSlider.isVisible(), row.detail);
        EXPECT_EQ (m.seedSlider.isVisible(), row.seed);
    }

    EXPECT_EQ (m.chaosSlider.getBounds(), m.detailSlider.getBounds()) << "Chaos and Detail share the fourth column";
    // One column further right: a knob of 60 plus a gap of 5.
    EXPECT_EQ (m.seedSlider.getX() - m.detailSlider.getX(), 65);
}

// Copy on one parameter's modal and Paste on another's: the second parameter gets the first one's
// modulation in the manager and on its controls. Paste before any copy does nothing; a copy from a
// parameter without settings keeps the clipboard but enables Paste.
TEST_F (ModulatorModalTest, CopyAndPasteBetweenTwoParameters)
{
    auto first = make (bo::ids::outputGain, "Output Gain");
    // A disabled JUCE button ignores a triggered click. Enabling it by hand lets the click reach
    // the paste handler, which must then cope with an empty clipboard.
    first->pasteButton.setEnabled (true);
    first->pasteButton.triggerClick();
    runMessageLoopFor (20);
    EXPECT_FALSE (manager().hasModulation (bo::ids::outputGain)) << "paste before any copy";

    // The parameter has no record yet, because opening a modal does not create one. Copying then
    // enables Paste although there is nothing to paste.
    first->copyButton.triggerClick();
    runMessageLoopFor (20);
    EXPECT_TRUE (first->pasteButton.isEnabled());
    EXPECT_FALSE (manager().isClipboardValid()) << "a parameter without settings leaves the clipboard empty";

    // The first edit gives the parameter its record, so the second copy below has something to put
    // on the clipboard.
    first->lfoEnableButton.setToggleState (true, juce::sendNotificationSync);
    first->depthSlider.setValue (0.7, juce::sendNotificationSync);
    first->waveformBox.setSelectedId (4, juce::sendNotificationSync);
    first->envEnableButton.setToggleState (true, juce::sendNotificationSync);
    first->amountSlider.setValue (3.0, juce::sendNotificationSync);
    first->copyButton.triggerClick();
    runMessageLoopFor (20);

    // Opened after the copy, on another parameter: its Paste button is enabled from the start,
    // because the clipboard sits in the shared manager and not in a modal.
    auto second = make (bo::ids::inputGain, "Input Gain");
    EXPECT_TRUE (second->pasteButton.isEnabled());
    second->pasteButton.triggerClick();
    runMessageLoopFor (20);

    EXPECT_EQ (stored (bo::ids::inputGain), stored (bo::ids::outputGain));
    EXPECT_EQ (second->getSettings(), stored (bo::ids::outputGain));
    EXPECT_DOUBLE_EQ (second->depthSlider.getValue(), 0.7);
    EXPECT_EQ (second->waveformBox.getSelectedId(), 4);
    EXPECT_TRUE (second->lfoEnableButton.getToggleState());
    // The engine takes new records over while audio is processed, so one block has to run before
    // it reports the pasted modulation as active.
    process (blockSize);
    EXPECT_TRUE (manager().getEngine().isActive (bo::ids::inputGain));
}

// The resets: the header's resets the centre value to the parameter's default and the record to
// defaults; the LFO strip keeps the LFO's switch, waveform, sync and note; the envelope strip keeps
// its switch. Locks do not hold a reset back (as everywhere in the editor).
TEST_F (ModulatorModalTest, ResetsRestoreDefaultsAndKeepTheChoices)
{
    manager().setModulation (bo::ids::outputGain, unusualSettings());
    setPlain (bo::ids::outputGain, 12.0f);
    auto modal = make();
    // Taken from the modal and not from unusualSettings(), so that it holds the values as
    // sanitised on the way in.
    const auto before = modal->getSettings();
    const ModulationSettings d;

    // The resets run from narrow to wide on one modal. The header's comes last because it would
    // wipe the unusual values that the two strips are checked against.
    modal->lfoStrip.resetAction();
    auto s = stored();
    EXPECT_EQ (s.lfoEnabled, before.lfoEnabled);
    EXPECT_EQ (s.waveform, before.waveform);
    EXPECT_EQ (s.tempoSync, before.tempoSync);
    EXPECT_EQ (s.noteValueIndex, before.noteValueIndex);
    EXPECT_EQ (s.rate, d.rate);
    EXPECT_EQ (s.lfoDepth, d.lfoDepth);
    EXPECT_EQ (s.lfoCombineMode, d.lfoCombineMode);
    EXPECT_EQ (s.smoothing, d.smoothing);
    EXPECT_EQ (s.phase, d.phase);
    EXPECT_EQ (s.chaosAmount, d.chaosAmount);
    EXPECT_EQ (s.perlinOctaves, d.perlinOctaves);
    EXPECT_EQ (s.perlinOffset, d.perlinOffset);
    EXPECT_EQ (s.envAmount, before.envAmount) << "the LFO reset leaves the envelope alone";
    EXPECT_DOUBLE_EQ (modal->depthSlider.getValue(), 0.5);

    modal->envStrip.resetAction();
    s = stored();
    EXPECT_TRUE (s.envEnabled);
    EXPECT_EQ (s.envAttackMs, d.envAttackMs);
    EXPECT_EQ (s.envReleaseMs, d.envReleaseMs);
    EXPECT_EQ (s.envThreshold, d.envThreshold);
    EXPECT_EQ (s.envAmount, d.envAmount);
    EXPECT_EQ (s.envSource, d.envSource);
    EXPECT_EQ (s.envInvert, d.envInvert);
    EXPECT_EQ (s.envCombineMode, d.envCombineMode);
    // Mapping belongs to neither strip, so it is still unusual here; the header's reset below is
    // what returns it to its default.
    EXPECT_EQ (s.mappingMode, before.mappingMode);

    modal->headerStrip.resetAction();
    EXPECT_EQ (stored(), d);
    EXPECT_EQ (modal->getSettings(), d);
    EXPECT_FLOAT_EQ (plain (bo::ids::outputGain), 0.0f);
    EXPECT_FALSE (modal->lfoEnableButton.getToggleState());
}

// Randomising leaves every field of a locked control alone, in all three handlers; the locks are the
// shared MOD_* keys, so a lock set in one parameter's modal holds in every other's. Unlocked fields
// move within their ranges, and fields a handler does not own never move.
TEST_F (ModulatorModalTest, RandomiseKeepsLockedFields)
{
    // A reference to the processor's live map, so locks changed here are the ones the modal's
    // handlers look up.
    auto& locks = processor.getRandomizableMap();
    manager().setModulation (bo::ids::outputGain, unusualSettings());
    setPlain (bo::ids::outputGain, 12.0f);

    // Lock the rate by its gesture in another parameter's modal, the rest directly.
    {
        auto other = make (bo::ids::inputGain, "Input Gain");
        // A right-button press on a knob is the gesture for its lock. The modal it was made in is
        // gone at the end of this block, but the lock stays in the processor's map.
        other->rateSlider.mouseDown (mouseEvent (other->rateSlider, { 20.0f, 20.0f }, mods::right));
    }

    // false means locked: the map says whether a control may be randomised.
    for (auto* key : allLockKeys)
        locks.setRandomizable (key, false);

    // The centre value is not part of the modulation record; its lock goes by the parameter's own
    // id, and the last check of the locked half relies on it.
    locks.setRandomizable (bo::ids::outputGain, false);

    auto modal = make();
    EXPECT_FALSE ((bool) modal->rateSlider.getProperties()["randomizable"]);
    const auto before = modal->getSettings();

    // One draw could land on the old value by chance, so the handlers run repeatedly to make a
    // field that ignores its lock show up.
    for (int i = 0; i < 20; ++i)
    {
        modal->randomiseAll();
        modal->randomiseLfo();
        modal->randomiseEnvelope();
    }

    auto after = modal->getSettings();
    after.envInvert = before.envInvert;   // the one randomised field without a lock
    EXPECT_EQ (after, before);
    EXPECT_EQ (stored(), modal->getSettings());
    EXPECT_FLOAT_EQ (plain (bo::ids::outputGain), 12.0f) << "the locked parameter keeps its centre value";

    // Unlocked: each handler moves what it owns, within range, and nothing else.
    locks.clear();
    // Binding again after the locks are cleared makes the controls take over the map's new state.
    modal->setTarget (bo::ids::outputGain, "Output Gain", &manager(), &locks, &processor.getParameters());

    // One field of the record: a getter that turns it into a float, so that switches, indices and
    // amounts share one table; the inclusive range for a random value; and one flag per handler
    // that is true when that handler may change the field.
    struct Field { const char* name; std::function<float (const ModulationSettings&)> get; float low, high; bool all, lfo, env; };
    // randomiseAll is not simply the other two together: it also flips the two enable switches,
    // but leaves chaos, detail, seed and both combine modes alone. Mapping, sync and note have no
    // owner, so they must stay put under all three handlers.
    const Field fields[] = {
        { "lfoEnabled", [] (const ModulationSettings& s) { return (float) s.lfoEnabled; }, 0, 1, true, false, false },
        { "envEnabled", [] (const ModulationSettings& s) { return (float) s.envEnabled; }, 0, 1, true, false, false },
        { "lfoDepth", [] (const ModulationSettings& s) { return s.lfoDepth; }, 0.1f, 1, true, true, false },
        { "rate", [] (const ModulationSettings& s) { return s.rate; }, 0, 1, true, true, false },
        { "waveform", [] (const ModulationSettings& s) { return (float) s.waveform; }, 0, 8, true, true, false },
        { "smoothing", [] (const ModulationSettings& s) { return s.smoothing; }, 0, 1, true, true, false },
        { "phase", [] (const ModulationSettings& s) { return s.phase; }, 0, 1, true, true, false },
        { "chaosAmount", [] (const ModulationSettings& s) { return s.chaosAmount; }, 0, 1, false, true, false },
        { "perlinOctaves", [] (const ModulationSettings& s) { return s.perlinOctaves; }, 0, 1, false, true, false },
        { "perlinOffset", [] (const ModulationSettings& s) { return s.perlinOffset; }, 0, 99, false, true, false },
        { "lfoCombineMode", [] (const ModulationSettings& s) { return (float) s.lfoCombineMode; }, 0, 4, false, true, false },
        { "envAttackMs", [] (const ModulationSettings& s) { return s.envAttackMs; }, 1, 100, true, false, true },
        { "envReleaseMs", [] (const ModulationSettings& s) { return s.envReleaseMs; }, 10, 1000, true, false, true },
        { "envThreshold", [] (const ModulationSettings& s) { return s.envThreshold; }, 0, 0.5f, true, false, true },
        { "envAmount", [] (const ModulationSettings& s) { return s.envAmount; }, 0.5f, 4, true, false, true },
        { "envSource", [] (const ModulationSettings& s) { return (float) s.envSource; }, 0, 2, true, false, true },
        { "envCombineMode", [] (const ModulationSettings& s) { return (float) s.envCombineMode; }, 0, 4, false, false, true },
        { "mappingMode", [] (const ModulationSettings& s) { return (float) s.mappingMode; }, 0, 2, false, false, false },
        { "tempoSync", [] (const ModulationSettings& s) { return (float) s.tempoSync; }, 0, 1, false, false, false },
        { "noteValueIndex", [] (const ModulationSettings& s) { return (float) s.noteValueIndex; }, 0, 15, false, false, false },
    };

    // Pairs a handler with the Field flag that describes it, both as member pointers, so one loop
    // can call the handler and look up in the table what it may touch.
    struct Handler { const char* name; void (boModulatorModal::* run)(); bool Field::* owns; };
    const Handler handlers[] = {
        { "randomiseAll", &boModulatorModal::randomiseAll, &Field::all },
        { "randomiseLfo", &boModulatorModal::randomiseLfo, &Field::lfo },
        { "randomiseEnvelope", &boModulatorModal::randomiseEnvelope, &Field::env },
    };

    for (const auto& handler : handlers)
    {
        // Starts each handler from the same record. The record has to be stored before setTarget,
        // which loads it into the modal; in the other order the modal would go on with the
        // previous handler's values.
        manager().setModulation (bo::ids::outputGain, unusualSettings());
        modal->setTarget (bo::ids::outputGain, "Output Gain", &manager(), &locks, &processor.getParameters());
        const auto start = modal->getSettings();
        // A field is marked once any of the 40 draws differs from the start and the mark is never
        // taken back, so a later return to the old value does no harm.
        std::vector<bool> moved (std::size (fields), false);

        // Forty draws make a false alarm very unlikely: a switch drawn evenly would keep its old
        // value through all of them about once in 2 to the power of 40.
        for (int i = 0; i < 40; ++i)
        {
            ((*modal).*(handler.run)) ();
            const auto now = modal->getSettings();
            // Compared after every draw, so a handler that updates the modal without telling the
            // manager fails at once.
            EXPECT_EQ (stored(), now);

            for (size_t f = 0; f < std::size (fields); ++f)
            {
                const auto& field = fields[f];
                const auto value = field.get (now);
                moved[f] = moved[f] || value != field.get (start);
                // Reads as "owned implies in range". Fields the handler does not own are skipped,
                // as the unusual start values may lie outside the random range, such as a
                // threshold of 0.9 against 0.5.
                EXPECT_TRUE (! (field.*(handler.owns)) || (value >= field.low && value <= field.high))
                    << handler.name << " put " << field.name << " at " << value;
            }
        }

        for (size_t f = 0; f < std::size (fields); ++f)
            EXPECT_EQ (moved[f], fields[f].*(handler.owns)) << handler.name << " and " << fields[f].name;
    }

    EXPECT_EQ (modal->getSettings().perlinOffset, std::trunc (modal->getSettings().perlinOffset)) << "the seed is a whole number";
}

// The read-out: base and modulated texts of the parameter, and the trace of the modulator's output
// with its range (a flat output is drawn against -0.01 .. 0.01).
TEST_F (ModulatorModalTest, ReadoutsAndTrace)
{
    processor.setOversamplingFactor (0);
    setPlain (bo::ids::outputGain, -6.0f);
    setPlain (bo::ids::globalModRate, 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    auto modal = make();

    // The test plays the timer itself, so the number of points in the trace does not depend on
    // real time. No audio has run yet, and the trace is flat at zero.
    modal->timerCallback();
    EXPECT_FLOAT_EQ (modal->getHistoryMin(), -0.01f);
    EXPECT_FLOAT_EQ (modal->getHistoryMax(), 0.01f);
    auto* parameter = processor.getParameters().getParameter (bo::ids::outputGain);
    EXPECT_EQ (modal->baseLabel.getText(), "Base: " + parameter->getText (parameter->getValue(), 64));
    // Without modulation the two read-outs show the same value.
    EXPECT_EQ (modal->modLabel.getText(), "Mod: " + parameter->getText (parameter->getValue(), 64));

    modal->depthSlider.setValue (0.25, juce::sendNotificationSync);
    modal->phaseSlider.setValue (0.75, juce::sendNotificationSync);
    modal->lfoEnableButton.setToggleState (true, juce::sendNotificationSync);
    // Four blocks give the engine time to take the record over and publish its output, which the
    // next tick then reads.
    process (blockSize * 4);
    modal->timerCallback();

    const auto published = manager().getNormalisedModulation (bo::ids::outputGain);
    EXPECT_GT (published, 0.001f);
    EXPECT_FLOAT_EQ (modal->getHistoryMax(), published);
    // The points before the LFO came on are still in the trace, so its minimum is 0 while the
    // newest point sets the maximum.
    EXPECT_FLOAT_EQ (modal->getHistoryMin(), 0.0f);
    // Depth 0.25 at the LFO's top adds a quarter of the 48 dB range: -6 + 12 = 6 dB. The text is
    // made by the parameter itself, so the format matches whatever it uses.
    EXPECT_EQ (modal->modLabel.getText(), "Mod: " + parameter->getText (parameter->convertTo0to1 (6.0f), 64));
}

// Layout at scale 1: header band, centre row, the two groups at y 125 and 270, 140 high each.
TEST_F (ModulatorModalTest, LayoutAtScaleOne)
{
    auto modal = make();
    auto& m = *modal;

    struct Row { const char* name; juce::Rectangle<int> actual, expected; };
    // Gaps are 5 pixels and knobs 60, so columns step by 65, as from 220 to 285. The first LFO
    // step is wider, because the sync button ends at 85 and Depth starts at 90. The envelope group
    // repeats the LFO group's rows 145 lower (140 plus the gap): knobs at 167 and 312, boxes at
    // 235 and 380.
    const Row rows[] = {
        { "header strip", m.headerStrip.getBounds(), { 5, 4, 84, 22 } },
        { "copy", m.copyButton.getBounds(), { 94, 4, 60, 22 } },
        { "paste", m.pasteButton.getBounds(), { 159, 4, 60, 22 } },
        { "close", m.closeButton.getBounds(), { 550, 4, 25, 22 } },
        { "title", m.titleLabel.getBounds(), { 224, 0, 321, 30 } },
        { "centre", m.centreSlider.getBounds(), { 5, 45, 60, 60 } },
        { "base", m.baseLabel.getBounds(), { 70, 60, 80, 16 } },
        { "mod", m.modLabel.getBounds(), { 70, 75, 80, 16 } },
        { "mapping", m.mappingBox.getBounds(), { 70, 93, 75, 22 } },
        { "graph", m.getGraphArea(), { 155, 45, 420, 60 } },
        { "LFO group", m.lfoGroup.getBounds(), { 5, 125, 570, 140 } },
        { "envelope group", m.envGroup.getBounds(), { 5, 270, 570, 140 } },
        { "LFO toggle", m.lfoEnableButton.getBounds(), { 9, 128, 22, 22 } },
        { "LFO strip", m.lfoStrip.getBounds(), { 36, 128, 84, 22 } },
        { "envelope toggle", m.envEnableButton.getBounds(), { 9, 273, 22, 22 } },
        { "rate", m.rateSlider.getBounds(), { 13, 167, 60, 60 } },
        { "sync", m.syncButton.getBounds(), { 65, 197, 20, 20 } },
        { "depth", m.depthSlider.getBounds(), { 90, 167, 60, 60 } },
        { "smooth", m.smoothSlider.getBounds(), { 155, 167, 60, 60 } },
        { "phase", m.phaseSlider.getBounds(), { 220, 167, 60, 60 } },
        { "chaos", m.chaosSlider.getBounds(), { 285, 167, 60, 60 } },
        { "seed", m.seedSlider.getBounds(), { 350, 167, 60, 60 } },
        { "waveform", m.waveformBox.getBounds(), { 13, 235, 75, 22 } },
        { "LFO combine", m.lfoCombineBox.getBounds(), { 519, 235, 48, 22 } },
        { "attack", m.attackSlider.getBounds(), { 13, 312, 60, 60 } },
        { "amount", m.amountSlider.getBounds(), { 208, 312, 60, 60 } },
        { "source", m.sourceBox.getBounds(), { 13, 380, 90, 22 } },
        { "invert", m.invertButton.getBounds(), { 108, 380, 65, 22 } },
        { "envelope combine", m.envCombineBox.getBounds(), { 519, 380, 48, 22 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.name;
}

// Dragging: a press in the header band's empty part or on the title moves the call-out box with the
// mouse; a press below the band does not; a control in the band takes its own clicks.
TEST_F (ModulatorModalTest, DragFromTheHeaderBandMovesTheBox)
{
    auto modal = make();
    Shown shown (*lnf, *modal);
    auto& box = *shown.box;
    const auto start = box.getPosition();

    // The hit test answers the modal and not the label, which is what lets a press on the title
    // start a drag.
    EXPECT_EQ (modal->getComponentAt (modal->titleLabel.getBounds().getCentre()), modal.get()) << "the title lets clicks through";
    EXPECT_EQ (modal->getComponentAt (modal->copyButton.getBounds().getCentre()), &modal->copyButton);

    // y 12 lies inside the header band, which is 30 high like the title, and x 300 is right of the
    // Paste button, which ends at 219.
    modal->mouseDown (mouseEvent (*modal, { 300.0f, 12.0f }));
    ASSERT_TRUE (modal->isDragging());
    modal->mouseDrag (mouseEvent (*modal, { 340.0f, 32.0f }));
    // The box moves by the distance from the press to the drag point: 340 - 300 = 40 and 32 - 12 =
    // 20.
    EXPECT_EQ (box.getPosition(), start + juce::Point<int> (40, 20));
    modal->mouseUp (mouseEvent (*modal, { 340.0f, 32.0f }));
    EXPECT_FALSE (modal->isDragging());

    const auto moved = box.getPosition();
    // y 40 is below the band and above the centre row at 45, so no control is hit either. The drag
    // that follows must do nothing, since none was started.
    modal->mouseDown (mouseEvent (*modal, { 300.0f, 40.0f }));
    EXPECT_FALSE (modal->isDragging());
    modal->mouseDrag (mouseEvent (*modal, { 320.0f, 60.0f }));
    EXPECT_EQ (box.getPosition(), moved);

    boModulatorModal loose (*lnf);
    loose.mouseDown (mouseEvent (loose, { 300.0f, 12.0f }));
    EXPECT_FALSE (loose.isDragging()) << "no call-out box, nothing to move";
}

// Snapshots of the modal in its call-out box: an LFO running (trace and ring), and the envelope
// follower alone (the LFO group greyed). Open and look at them.
TEST_F (ModulatorModalTest, SnapshotsOfLfoAndEnvelopeModes)
{
    processor.setOversamplingFactor (0);
    // Unlike the sound tests, which hold the LFO still with a rate of 0, this one needs it to run
    // so that the trace gets a shape.
    setPlain (bo::ids::globalModRate, 4.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    {
        auto modal = make();
        modal->lfoEnableButton.setToggleState (true, juce::sendNotificationSync);
        modal->depthSlider.setValue (0.4, juce::sendNotificationSync);
        modal->waveformBox.setSelectedId (9, juce::sendNotificationSync);
        modal->rateSlider.setValue (0.3, juce::sendNotificationSync);
        Shown shown (*lnf, *modal);

        // As many ticks as the trace has points, so the snapshot shows a full history with none of
        // the initial values left.
        for (int tick = 0; tick < boModulatorModal::historySize; ++tick)
        {
            // 48000 / 30 = 1600 samples, or 25 whole blocks.
            process (1600);   // one 30 Hz tick of audio
            modal->timerCallback();
        }

        // The ring around the centre knob is updated here and not by the timer, so this has to
        // precede the snapshot.
        manager().refreshControls();
        EXPECT_GT (modal->getHistoryMax() - modal->getHistoryMin(), 0.01f) << "a running LFO draws a trace";
        snapshot (shown.desk, "modulator-modal-lfo");
    }

    {
        auto modal = make (bo::ids::inputGain, "Input Gain");
        modal->envEnableButton.setToggleState (true, juce::sendNotificationSync);
        modal->amountSlider.setValue (2.5, juce::sendNotificationSync);
        Shown shown (*lnf, *modal);

        // 120 ticks are 4 seconds of audio at constant level.
        for (int tick = 0; tick < 120; ++tick)   // the follower rises on the input and holds
        {
            process (1600);
            modal->timerCallback();
        }

        EXPECT_GT (modal->getHistoryMax(), 0.01f) << "the follower's rise shows in the trace";
        const auto image = snapshot (shown.desk, "modulator-modal-envelope");

        // The LFO group is greyed, the envelope group is not: sample a point of each group's body.
        const auto offset = modal->getBoundsInParent().getPosition() + shown.box->getPosition();
        // In the modal this is (575 - 20, 265 - 8) = (555, 257), the first row under the combine
        // box, which covers y 235 to 256. Moving that box down or making it taller would put the
        // sample on it; the envelope point at y 402 is just as close to its own box.
        const auto lfoPoint = offset + juce::Point<int> (modal->lfoGroup.getRight() - 20, modal->lfoGroup.getBottom() - 8);
        const auto envPoint = offset + juce::Point<int> (modal->envGroup.getRight() - 20, modal->envGroup.getBottom() - 8);
        // The colour of a disabled group: its background blended towards the overlay colour by the
        // overlay's alpha.
        const auto greyed = lnf->groupBkgColour.interpolatedWith (lnf->disabledOverlayColour, lnf->disabledOverlayAlpha);
        EXPECT_TRUE (closeTo (image.getPixelAt (lfoPoint.x, lfoPoint.y), greyed));
        EXPECT_TRUE (closeTo (image.getPixelAt (envPoint.x, envPoint.y), lnf->groupBkgColour));
    }
}

// The modal on the desktop as the editor shows it: a call-out box that owns it; "x" dismisses the
// box and deletes the modal.
class ModulatorModalDesktop : public testutil::DesktopTest
{
protected:
    BoEffectAudioProcessor processor;
};

TEST_F (ModulatorModalDesktop, LaunchedInACallOutBoxAndClosedByX)
{
    processor.prepareToPlay (sampleRate, blockSize);
    auto modal = bo::gui::makeModulatorModal (*lnf, processor, bo::ids::outputGain, "Output Gain");
    // Taken before the unique_ptr is moved away. A SafePointer turns null when its component is
    // deleted, which is how the end of the test can tell that box and modal are really gone.
    juce::Component::SafePointer<boModulatorModal> safeModal (modal.get());

    // Ownership of the modal passes to the box. The rectangle is the area the box points at, and
    // the returned reference is valid only until the box is dismissed.
    auto& box = bo::gui::launchModulatorModal (std::move (modal), { 600, 300, 60, 60 });
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    // Fatal if the box never shows, because the position and drag checks below need it in place.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.isShowing(); }));
    EXPECT_TRUE (box.isOnDesktop());
    EXPECT_EQ (safeModal->getParentComponent(), &box);
    EXPECT_EQ (&box.getLookAndFeel(), lnf.get());

    const auto start = box.getPosition();
    safeModal->mouseDown (mouseEvent (*safeModal, { 300.0f, 12.0f }));
    safeModal->mouseDrag (mouseEvent (*safeModal, { 280.0f, 42.0f }));
    safeModal->mouseUp (mouseEvent (*safeModal, { 280.0f, 42.0f }));
    EXPECT_EQ (box.getPosition(), start + juce::Point<int> (-20, 30));

    safeModal->closeButton.triggerClick();
    // The click and the deletion both happen in later messages, so the loop runs until the two
    // pointers are null. The wait also gets the modal deleted before the fixture destroys the
    // processor it is bound to.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return safeModal == nullptr && safeBox == nullptr; }))
        << "the x button must dismiss the box and delete the modal";
}
