/*
 * Checks the modulation settings record and the manager that stores one such record per parameter
 * id. The first tests take the record through value trees and XML, read older layouts and limit
 * bad values. The rest use the manager of a real processor, so that ids belong to actual
 * parameters: a stored setting creates a modulator in the engine, a tick takes it over, and the
 * refresh calls copy the result to the registered controls. Saving and restoring use the same
 * record form inside a Modulation element.
 */
#include "TestHelpers.h"

#include "core/ModulationManager.h"
#include "blocks/ParameterIds.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boRandomizableSlider.h"

#include <gtest/gtest.h>

using bo::modulation::ModulationSettings;

namespace
{
    const juce::String tremoloDepth = bo::ids::tremolo::depth;

    // The usual depth of 0.7 differs from the record's default of 0.5, so a comparison notices
    // when a depth was lost and replaced by the default.
    ModulationSettings lfoSettings (float depth = 0.7f)
    {
        ModulationSettings s;
        s.lfoEnabled = true;
        s.lfoDepth = depth;
        return s;
    }

    /** A record with every field away from its default (and inside its range). */
    ModulationSettings everyFieldChanged()
    {
        // The numbers are exact in binary (0.375, 0.0625 and so on), so round trips can be
        // compared with ==. A field added to the record needs a non-default value here, otherwise
        // losing it on the way would go unnoticed. Waveform 8 is the highest one accepted.
        ModulationSettings s;
        s.lfoEnabled = true;      s.envEnabled = true;      s.lfoDepth = 0.25f;
        s.lfoCombineMode = 2;     s.envCombineMode = 4;     s.mappingMode = 1;
        s.enabled = true;         s.sourceType = 2;         s.depth = 0.75f;
        s.smoothing = 0.125f;     s.waveform = 8;           s.rate = 0.375f;
        s.noteValueIndex = 12;    s.tempoSync = true;       s.phase = 0.625f;
        s.chaosAmount = 0.875f;   s.perlinOctaves = 1.0f;   s.perlinOffset = 42.0f;
        s.envAttackMs = 3.5f;     s.envReleaseMs = 250.0f;  s.envThreshold = 0.0625f;
        s.envAmount = 2.5f;       s.envSource = 2;          s.envInvert = true;
        s.randomMode = 3;         s.randomRate = 0.9375f;   s.randomSmoothness = 0.1875f;
        return s;
    }

    ModulationSettings throughXml (const ModulationSettings& s)
    {
        // XML attributes hold text, so the tree read back carries strings where the first one had
        // bools, ints and doubles. This tests the parsing that a direct tree round trip skips.
        const auto xml = s.toValueTree().createXml();
        return ModulationSettings::fromValueTree (juce::ValueTree::fromXml (*xml));
    }

    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        // Malformed text gives a null pointer, so a caller that dereferences the result depends on
        // the text being well formed.
        return juce::parseXML (juce::String (text));
    }
}

//==================================================================================================
TEST (ModulationSettings, TreeRoundTripKeepsEveryFieldInRecordOrder)
{
    const auto s = everyFieldChanged();
    const auto tree = s.toValueTree();

    EXPECT_EQ (tree.getType().toString(), "ModulationSettings");
    // An assertion and not an expectation, because the loop below reads 27 properties by index.
    ASSERT_EQ (tree.getNumProperties(), 27);

    // Properties keep the order in which they were set, so this list fixes the order of the
    // attributes in saved files. A renamed or moved field fails here.
    const char* const order[] = { "lfoEnabled", "envEnabled", "lfoDepth", "lfoCombineMode", "envCombineMode", "mappingMode",
                                  "enabled", "sourceType", "depth", "smoothing", "waveform", "rate", "noteValueIndex",
                                  "tempoSync", "phase", "chaosAmount", "perlinOctaves", "perlinOffset", "envAttackMs",
                                  "envReleaseMs", "envThreshold", "envAmount", "envSource", "envInvert", "randomMode",
                                  "randomRate", "randomSmoothness" };

    for (int i = 0; i < 27; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);

    // One property of each kind: flags are stored as bools, numbers with fractions as doubles and
    // choices as ints.
    EXPECT_TRUE (tree.getProperty ("lfoEnabled").isBool());
    EXPECT_TRUE (tree.getProperty ("lfoDepth").isDouble());
    EXPECT_TRUE (tree.getProperty ("waveform").isInt());

    EXPECT_TRUE (ModulationSettings::fromValueTree (tree) == s);
    EXPECT_TRUE (throughXml (s) == s) << "the XML text form must read back to the same record";
    // An invalid tree reads as the defaults, so callers may pass the result of a failed lookup.
    EXPECT_TRUE (ModulationSettings::fromValueTree ({}) == ModulationSettings {});
}

TEST (ModulationSettings, OlderFormsAreRead)
{
    struct Case { const char* xml; std::function<void (const ModulationSettings&)> check; };

    // The depth x 9 of the older envelope gives 0.5 x 9 = 4.5. A rate of 5 Hz must read as 5 / 20
    // = 0.25, and 500 Hz stops at the limit of 1. The older flag counts the other way round from
    // the source index: 0 becomes source 1 and 1 becomes source 0.
    const Case cases[] = {
        // Single-source LFO: enabled + depth.
        { R"(<ModulationSettings enabled="1" sourceType="0" depth="0.3" waveform="2" rate="0.25"/>)",
          [] (const ModulationSettings& s) { EXPECT_TRUE (s.lfoEnabled); EXPECT_FALSE (s.envEnabled); EXPECT_FLOAT_EQ (s.lfoDepth, 0.3f);
                                             // The older switch also stays readable: enabled is
                                             // kept beside the new LFO flag derived from it.
                                             EXPECT_EQ (s.waveform, 2); EXPECT_FLOAT_EQ (s.rate, 0.25f); EXPECT_TRUE (s.enabled); } },
        // Single-source envelope: the follower on, its amount from the depth (depth x 9).
        { R"(<ModulationSettings enabled="1" sourceType="1" depth="0.5"/>)",
          [] (const ModulationSettings& s) { EXPECT_FALSE (s.lfoEnabled); EXPECT_TRUE (s.envEnabled); EXPECT_FLOAT_EQ (s.envAmount, 4.5f); } },
        // Older random source: the generator chosen by randomMode, the rate from randomRate.
        { R"(<ModulationSettings enabled="1" sourceType="2" depth="0.6" randomMode="2" randomRate="0.8"/>)",
          [] (const ModulationSettings& s) { EXPECT_TRUE (s.lfoEnabled); EXPECT_FLOAT_EQ (s.lfoDepth, 0.6f);
                                             // With randomMode 2 the source becomes an ordinary
                                             // LFO with the chaos waveform, so its depth and rate
                                             // move to the LFO's fields.
                                             EXPECT_EQ (s.waveform, ModulationSettings::chaos); EXPECT_FLOAT_EQ (s.rate, 0.8f); } },
        // Switched off: nothing enabled, the older fields kept.
        { R"(<ModulationSettings enabled="0" sourceType="1" depth="0.9"/>)",
          [] (const ModulationSettings& s) { EXPECT_FALSE (s.isActive()); EXPECT_EQ (s.sourceType, 1); EXPECT_FLOAT_EQ (s.depth, 0.9f); } },
        // Rate in Hz, and the older boolean envelope source.
        { R"(<ModulationSettings lfoEnabled="1" rateHz="5" envSourcePre="0"/>)",
          [] (const ModulationSettings& s) { EXPECT_FLOAT_EQ (s.rate, 0.25f); EXPECT_EQ (s.envSource, 1); } },
        { R"(<ModulationSettings lfoEnabled="1" rateHz="500" envSourcePre="1"/>)",
          [] (const ModulationSettings& s) { EXPECT_FLOAT_EQ (s.rate, 1.0f); EXPECT_EQ (s.envSource, 0); } },
        // The current form without a waveform keeps the default; a waveform of 9 or more reads as sine.
        { R"(<ModulationSettings lfoEnabled="1" waveform="9"/>)",
          [] (const ModulationSettings& s) { EXPECT_EQ (s.waveform, 0); } },
        // Missing properties take the defaults.
        { R"(<ModulationSettings lfoEnabled="0"/>)",
          [] (const ModulationSettings& s) { EXPECT_TRUE (s == ModulationSettings {}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto xml = parse (c.xml);
        // Stops here if a case's text does not parse, since the next line dereferences the
        // element.
        ASSERT_NE (xml, nullptr);
        c.check (ModulationSettings::fromValueTree (juce::ValueTree::fromXml (*xml)));
    }
}

TEST (ModulationSettings, SanitisingLimitsEveryFieldAndReplacesNonFiniteValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Mixes three kinds of bad input: NaN and infinity, finite numbers outside the range, and
    // unknown choices. Each kind has its own rule in the checks below.
    ModulationSettings hostile;
    hostile.lfoEnabled = true;     hostile.envEnabled = true;
    hostile.lfoDepth = nan;        hostile.lfoCombineMode = 99;   hostile.envCombineMode = -3;
    hostile.mappingMode = 7;       hostile.sourceType = -1;       hostile.depth = inf;
    hostile.smoothing = -5.0f;     hostile.waveform = 1000;       hostile.rate = 1.0e30f;
    hostile.noteValueIndex = 1 << 30;                              hostile.phase = -inf;
    hostile.chaosAmount = 7.0f;    hostile.perlinOctaves = -3.0f; hostile.perlinOffset = 1.0e9f;
    hostile.envAttackMs = 0.0f;    hostile.envReleaseMs = nan;    hostile.envThreshold = 2.0f;
    hostile.envAmount = inf;       hostile.envSource = 17;        hostile.randomMode = 12;
    hostile.randomRate = nan;      hostile.randomSmoothness = -1.0f;

    const auto s = hostile.sanitised();
    // The defaults stand in for values that are not finite. A finite value goes to the nearest
    // limit instead, so 1e30 as a rate gives 1 while an infinite depth gives the default depth.
    const ModulationSettings d;

    EXPECT_EQ (s.lfoDepth, d.lfoDepth);
    EXPECT_EQ (s.lfoCombineMode, 0);       // unknown combine modes behave like add
    EXPECT_EQ (s.envCombineMode, 0);
    EXPECT_EQ (s.mappingMode, 0);          // unknown mapping modes are additive
    EXPECT_EQ (s.sourceType, 0);
    EXPECT_EQ (s.depth, d.depth);
    EXPECT_EQ (s.smoothing, 0.0f);
    // An unknown waveform falls back to 0 and is not moved to the highest valid one, which would
    // pick a different sound source.
    EXPECT_EQ (s.waveform, 0);
    EXPECT_EQ (s.rate, 1.0f);
    // Unlike the modes and the waveform, the note index is limited to its range 0 to 15, so a huge
    // index gives the last note value.
    EXPECT_EQ (s.noteValueIndex, 15);
    EXPECT_EQ (s.phase, d.phase);
    EXPECT_EQ (s.chaosAmount, 1.0f);
    EXPECT_EQ (s.perlinOctaves, 0.0f);
    EXPECT_EQ (s.perlinOffset, 99.0f);
    EXPECT_EQ (s.envAttackMs, 1.0f);
    EXPECT_EQ (s.envReleaseMs, d.envReleaseMs);
    EXPECT_EQ (s.envThreshold, 1.0f);
    EXPECT_EQ (s.envAmount, d.envAmount);
    EXPECT_EQ (s.envSource, 0);            // unknown sources read "Input"
    EXPECT_EQ (s.randomMode, 0);
    EXPECT_EQ (s.randomRate, d.randomRate);
    EXPECT_EQ (s.randomSmoothness, 0.0f);

    // Sanitising must not touch a valid record, because the manager applies it to whatever it
    // stores.
    EXPECT_TRUE (everyFieldChanged().sanitised() == everyFieldChanged()) << "valid records pass unchanged";

    // Hostile text in a loaded tree reads without overflow and sanitises the same way.
    const auto xml = parse (R"(<ModulationSettings lfoEnabled="1" lfoDepth="nan" waveform="-4" noteValueIndex="1e300" rate="1e300" smoothing="1e400" envAttackMs="inf"/>)");
    // Values such as 1e300 are finite as doubles but fit neither a float nor an int, so they have
    // to be limited before conversion; converting first would be undefined behaviour in C++.
    const auto loaded = ModulationSettings::fromValueTree (juce::ValueTree::fromXml (*xml)).sanitised();
    EXPECT_EQ (loaded.lfoDepth, d.lfoDepth);
    EXPECT_EQ (loaded.waveform, 0);
    EXPECT_EQ (loaded.noteValueIndex, 15);
    EXPECT_EQ (loaded.rate, 1.0f);
    // 1e400 is too large even for a double and reads as infinity, so it gives the default. The
    // rate of 1e300 above is still finite and goes to its limit.
    EXPECT_EQ (loaded.smoothing, d.smoothing);
    EXPECT_EQ (loaded.envAttackMs, d.envAttackMs);
}

//==================================================================================================
class ModulationManagerTest : public ::testing::Test
{
protected:
    // Members are built in the order written: the processor first, then the two references into
    // it. Moving the references above it would use the pointer before it is set.
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor (48000.0, 256);
    boModulationManager& manager = processor->getModulationManager();
    bo::modulation::ModulationEngine& engine = manager.getEngine();
};

TEST_F (ModulationManagerTest, SetGetRemoveMoveAndClear)
{
    const juce::String gain = bo::ids::outputGain, pan = bo::ids::outputPan;

    // Asking for an id without settings returns the defaults and creates no modulator.
    EXPECT_TRUE (manager.getModulation (gain) == ModulationSettings {});
    EXPECT_FALSE (engine.hasModulator (gain));

    manager.setModulation (gain, lfoSettings());
    EXPECT_TRUE (manager.getModulation (gain) == lfoSettings());
    EXPECT_TRUE (engine.hasModulator (gain));

    // Settings are stored sanitised.
    auto wild = lfoSettings();
    wild.waveform = 42;
    manager.setModulation (pan, wild);
    // 42 is no waveform, so reading it back as 0 shows that the stored copy was sanitised; the
    // engine and later saves work from that copy.
    EXPECT_EQ (manager.getModulation (pan).waveform, 0);

    // A move takes the settings and the modulator away from the source id and sets both up under
    // the target.
    manager.moveModulation (gain, tremoloDepth);
    EXPECT_FALSE (manager.hasModulation (gain));
    EXPECT_FALSE (engine.hasModulator (gain));
    EXPECT_TRUE (manager.getModulation (tremoloDepth) == lfoSettings());
    EXPECT_TRUE (engine.hasModulator (tremoloDepth));

    manager.moveModulation ("noSuchId", gain);   // nothing to move
    EXPECT_FALSE (engine.hasModulator (gain));

    manager.removeModulation (pan);
    EXPECT_FALSE (engine.hasModulator (pan));
    manager.removeModulation (pan);              // harmless twice

    manager.clearAllModulation();
    EXPECT_FALSE (manager.hasModulation (tremoloDepth));
    EXPECT_TRUE (engine.hasModulator (tremoloDepth)) << "clearing keeps the modulators, inactive";
    // The engine takes over changed settings in a tick, so without this one the modulator could
    // still report its earlier state.
    engine.tick();
    EXPECT_FALSE (engine.isActive (tremoloDepth));
}

TEST_F (ModulationManagerTest, SettingsStoredBeforeAttachGetTheirModulatorAtAttach)
{
    // A manager without a parameter tree can store settings but creates no modulators yet. As a
    // local it is destroyed before the fixture's processor, whose tree it attaches to.
    boModulationManager fresh;
    fresh.setModulation (bo::ids::outputGain, lfoSettings());
    EXPECT_FALSE (fresh.getEngine().hasModulator (bo::ids::outputGain));

    fresh.attach (processor->getParameters());
    EXPECT_TRUE (fresh.getEngine().hasModulator (bo::ids::outputGain));
    // This engine belongs to the new manager and has not been prepared by the processor, so the
    // test does it before ticking.
    fresh.getEngine().prepare (48000.0, 64);
    fresh.getEngine().tick();
    EXPECT_TRUE (fresh.getEngine().isActive (bo::ids::outputGain));
}

TEST_F (ModulationManagerTest, ClipboardAndToggle)
{
    // With an empty clipboard a paste changes nothing. It must not store default settings, which
    // would make the parameter count as modulated.
    manager.pasteModulation (bo::ids::outputGain);          // nothing copied yet
    EXPECT_FALSE (manager.hasModulation (bo::ids::outputGain));

    manager.copyModulation ("nothingHere");                 // leaves the clipboard invalid
    EXPECT_FALSE (manager.isClipboardValid());

    manager.setModulation (bo::ids::outputPan, lfoSettings (0.2f));
    manager.copyModulation (bo::ids::outputPan);
    // Copying from an id without settings is ignored, so the paste below still gets the depth of
    // 0.2 copied before.
    manager.copyModulation ("nothingHere");                 // keeps the previous clipboard
    manager.pasteModulation (bo::ids::outputGain);
    EXPECT_TRUE (manager.getModulation (bo::ids::outputGain) == lfoSettings (0.2f));

    // Toggle: defaults switch both parts on; again switches both off; with depth and amount at 0
    // only the LFO comes on.
    const juce::String id = tremoloDepth;
    // The id has no settings yet, so the toggle starts from the defaults, whose depth and amount
    // make both parts worth switching on.
    manager.toggleModulation (id);
    EXPECT_TRUE (manager.getModulation (id).lfoEnabled);
    EXPECT_TRUE (manager.getModulation (id).envEnabled);
    manager.toggleModulation (id);
    EXPECT_FALSE (manager.getModulation (id).lfoEnabled || manager.getModulation (id).envEnabled);

    ModulationSettings zero;
    zero.lfoDepth = 0.0f;
    zero.envAmount = 0.0f;
    // Stores a record in which neither part would have an effect. The toggle then switches on the
    // LFO alone, so that a click still leaves something enabled.
    manager.setModulation (id, zero);
    manager.toggleModulation (id);
    EXPECT_TRUE (manager.getModulation (id).lfoEnabled);
    EXPECT_FALSE (manager.getModulation (id).envEnabled);
}

TEST_F (ModulationManagerTest, ModulationElementRoundTrips)
{
    // All four global values differ from what an empty Global element would give (1, 0, off, 7),
    // so a value lost in saving cannot pass by chance.
    engine.setGlobalRate (3.25f);
    engine.setGlobalSmoothing (120.0f);
    engine.setGlobalTempoSync (true);
    engine.setGlobalNoteValueIndex (9);

    manager.setModulation (bo::ids::outputGain, everyFieldChanged());
    manager.setModulation (tremoloDepth, lfoSettings());

    auto inactive = lfoSettings (0.0f);                     // LFO on at depth 0: not saved
    manager.setModulation (bo::ids::outputPan, inactive);

    const auto xml = manager.createModulationXml();
    // Checked before use, because the lines below read from the element.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Modulation");
    ASSERT_NE (xml->getChildByName ("Global"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Global")->getStringAttribute ("tempoSync"), "1");

    juce::StringArray ids;
    for (auto* p : xml->getChildWithTagNameIterator ("Parameter"))
        ids.add (p->getStringAttribute ("id"));
    // Compares the joined list, which catches a wrong order and an extra entry as well as an
    // absent one. The pan is left out since its LFO has depth 0.
    EXPECT_EQ (ids.joinIntoString (","), juce::String (bo::ids::outputGain) + "," + tremoloDepth) << "active settings only, in id order";

    // Through the text form, into a second processor.
    const auto text = xml->toString();
    // A second processor starts without the first one's settings, so what it holds after the
    // restore came from the text, apart from the entry added next.
    auto other = testutil::makeProcessor (48000.0, 256);
    auto& otherManager = other->getModulationManager();
    otherManager.setModulation ("flangerDepth", lfoSettings());   // must be cleared by the restore
    otherManager.restoreFromXml (juce::parseXML (text).get());

    EXPECT_TRUE (otherManager.getModulation (bo::ids::outputGain) == everyFieldChanged());
    // 0.7 has no exact binary form, so this comparison holds only if the text carries enough
    // digits to give back the same float.
    EXPECT_TRUE (otherManager.getModulation (tremoloDepth) == lfoSettings());
    EXPECT_FALSE (otherManager.hasModulation (bo::ids::outputPan));
    EXPECT_FALSE (otherManager.hasModulation ("flangerDepth"));
    // Clearing during a restore works like clearAllModulation: the settings go, while the engine
    // keeps the modulator in an inactive state.
    EXPECT_TRUE (otherManager.getEngine().hasModulator ("flangerDepth")) << "restoring keeps the old modulator, inactive";

    auto& e = otherManager.getEngine();
    EXPECT_FLOAT_EQ (e.getGlobalRate(), 3.25f);
    EXPECT_FLOAT_EQ (e.getGlobalSmoothing(), 120.0f);
    EXPECT_TRUE (e.getGlobalTempoSync());
    EXPECT_EQ (e.getGlobalNoteValueIndex(), 9);
}

TEST_F (ModulationManagerTest, RestoreReadsPartialAndOlderElements)
{
    manager.setModulation (bo::ids::outputGain, lfoSettings());

    // Another tag: ignored entirely.
    manager.restoreFromXml (parse ("<Other><Global rate=\"2\"/></Other>").get());
    // A null element, which is what a failed parse gives, is ignored like a wrong tag. Settings
    // and global values stay as they were; 7.83 is the engine's starting rate.
    manager.restoreFromXml (nullptr);
    EXPECT_TRUE (manager.hasModulation (bo::ids::outputGain));
    EXPECT_FLOAT_EQ (engine.getGlobalRate(), 7.83f);

    // "Global" without attributes: rate 1 Hz, smoothing 0, sync off, note 7. A parameter whose
    // child has another tag is still read; one without id or child is skipped; an older
    // single-source child is read; hostile global values are limited.
    manager.restoreFromXml (parse (R"(<Modulation>
        <Global/>
        <Parameter id="outputPan"><Settings lfoEnabled="1" lfoDepth="0.4"/></Parameter>
        <Parameter id=""><ModulationSettings lfoEnabled="1"/></Parameter>
        <Parameter id="tremoloDepth"/>
        <Parameter id="flangerDepth"><ModulationSettings enabled="1" sourceType="1" depth="0.2"/></Parameter>
        <Something id="wahFreq"><ModulationSettings lfoEnabled="1"/></Something>
      </Modulation>)").get());

    // An empty Global element gives 1 Hz, not the engine's own starting value of 7.83. The two
    // defaults differ, so one must not be used for the other.
    EXPECT_FLOAT_EQ (engine.getGlobalRate(), 1.0f);
    EXPECT_FLOAT_EQ (engine.getGlobalSmoothing(), 0.0f);
    EXPECT_FALSE (engine.getGlobalTempoSync());
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 7);

    // The first restore with the right tag replaces everything: a parameter that is not listed
    // loses its modulation.
    EXPECT_FALSE (manager.hasModulation (bo::ids::outputGain));
    EXPECT_FLOAT_EQ (manager.getModulation (bo::ids::outputPan).lfoDepth, 0.4f);
    EXPECT_FALSE (manager.hasModulation (tremoloDepth));
    // The entry holds valid settings, but its own tag is not Parameter, so it is skipped. For the
    // child of a Parameter the tag does not matter, as the pan shows.
    EXPECT_FALSE (manager.hasModulation ("wahFreq"));
    EXPECT_TRUE (manager.getModulation ("flangerDepth").envEnabled);
    // The older single-source envelope is converted on this path too: 0.2 x 9 = 1.8.
    EXPECT_FLOAT_EQ (manager.getModulation ("flangerDepth").envAmount, 1.8f);

    manager.restoreFromXml (parse (R"(<Modulation><Global rate="1e9" smoothing="-4" noteValueIndex="99999999999" tempoSync="1"/>
        <Parameter id="outputGain"><ModulationSettings lfoEnabled="1" lfoDepth="inf" waveform="77" noteValueIndex="-5"/></Parameter>
      </Modulation>)").get());

    EXPECT_FLOAT_EQ (engine.getGlobalRate(), 99.0f);
    EXPECT_FLOAT_EQ (engine.getGlobalSmoothing(), 0.0f);
    // 99999999999 does not fit a 32-bit int. It must end at the upper limit of 15 and not wrap
    // round to some other index.
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 15);
    EXPECT_TRUE (engine.getGlobalTempoSync());
    const auto s = manager.getModulation (bo::ids::outputGain);
    // The infinite depth becomes the default of 0.5, while the finite index of -5 below is moved
    // to its nearest limit, 0.
    EXPECT_EQ (s.lfoDepth, 0.5f);
    EXPECT_EQ (s.waveform, 0);
    EXPECT_EQ (s.noteValueIndex, 0);
}

TEST_F (ModulationManagerTest, GlobalModulationParametersDriveTheEngine)
{
    auto& tree = processor->getParameters();
    testutil::setParam (tree, bo::ids::globalModRate, 2.5f);
    testutil::setParam (tree, bo::ids::globalModSmoothing, 200.0f);
    testutil::setParam (tree, bo::ids::globalModTempoSync, 1.0f);
    testutil::setParam (tree, bo::ids::globalModNoteValue, 3.0f);

    // The value passes through the parameter's normalised 0 to 1 form on its way to the engine, so
    // it may come back slightly rounded; the tolerances allow for that. The switch and the index
    // must match exactly.
    EXPECT_NEAR (engine.getGlobalRate(), 2.5f, 0.01f);
    EXPECT_NEAR (engine.getGlobalSmoothing(), 200.0f, 0.5f);
    EXPECT_TRUE (engine.getGlobalTempoSync());
    EXPECT_EQ (engine.getGlobalNoteValueIndex(), 3);
}

TEST_F (ModulationManagerTest, ControlsShowTheirModulation)
{
    // Held by a pointer so that it can be destroyed in the middle of the test, while the manager
    // still has it registered.
    auto slider = std::make_unique<boRandomizableSlider>();
    slider->parameterId = bo::ids::outputPan;
    bo::gui::TwoValueRotarySlider rotary;
    rotary.lowParameterId = bo::ids::outputGain;

    juce::String requested;
    manager.setOpenEditorCallback ([&] (const juce::String& id, const juce::String&, juce::Rectangle<int>) { requested = id; });

    manager.registerSlider (slider.get());
    // Registering the same control twice must not list it twice, or it would be refreshed twice
    // and would have to be dropped twice.
    manager.registerSlider (slider.get());                 // listed once
    manager.registerRotarySlider (&rotary);

    // Registering installs the control's callbacks. Asserted first, since calling an empty
    // std::function throws.
    ASSERT_TRUE (slider->onModulationRequest);
    slider->onModulationRequest (bo::ids::outputPan, "Pan", {});
    EXPECT_EQ (requested, bo::ids::outputPan);

    ASSERT_TRUE (rotary.onModulationToggle);
    // Goes through the rotary's callback, not the manager, so it tests the link from the control.
    // The gain had no settings, and the toggle starts from the defaults.
    rotary.onModulationToggle (bo::ids::outputGain);        // defaults: both parts on
    EXPECT_TRUE (manager.getModulation (bo::ids::outputGain).isActive());

    // An LFO held at its top (rate 0, phase 3/4 cycle) on the pan, whose range is -1..1.
    auto s = lfoSettings (0.25f);
    s.phase = 0.75f;
    engine.setGlobalRate (0.0f);
    manager.setModulation (bo::ids::outputPan, s);
    // The properties read below come from the engine's current value, which needs one tick to take
    // over the pan's new settings.
    engine.tick();

    manager.refreshControls();
    auto& props = slider->getProperties();
    EXPECT_TRUE ((bool) props["hasModulation"]);
    EXPECT_NEAR ((double) props["modulationValue"], 0.25, 1.0e-4);
    // Pan 0 is the middle of -1 to 1, so 0.5 normalised. Adding the depth of 0.25 gives 0.75,
    // which is -1 + 0.75 x 2 = 0.5 in the parameter's own units, the value checked next.
    EXPECT_NEAR ((double) props["modulationModulatedNorm"], 0.75, 1.0e-4) << "pan 0 moved by a quarter of the range";
    EXPECT_NEAR (manager.getModulatedValue (bo::ids::outputPan), 0.5f, 1.0e-4f);
    EXPECT_TRUE (rotary.lowHasModulation);

    manager.removeModulation (bo::ids::outputPan);
    manager.refreshControls();
    // The properties object belongs to the slider, so this is its last use before the slider is
    // destroyed.
    EXPECT_FALSE ((bool) props["hasModulation"]);

    // A destroyed control is dropped without harm.
    slider.reset();
    // Refreshed twice: the first call meets the destroyed control, and the second shows that the
    // list still works after that.
    manager.refreshControls();
    manager.refreshControls();
    // An unknown parameter answers with the middle of the normalised range, so a control without a
    // parameter gets a usable position.
    EXPECT_EQ (manager.getModulatedNormalisedValue ("noSuchParameter"), 0.5f);
}

TEST_F (ModulationManagerTest, EveryWayOfEndingAModulationClearsItsDisplayOnceOnScreen)
{
    // The refresh does nothing while nothing is modulated and no control shows a modulation; a
    // control that still shows one, also one that was off screen when the modulation ended, must
    // be drawn once more without it.
    const juce::String pan = bo::ids::outputPan, gain = bo::ids::outputGain;
    // Both modulations are ended in each variant, so that nothing is modulated afterwards and the
    // shortcut of the refresh could apply. In the third, both move to the same target and that one
    // is then removed as well.
    const std::pair<const char*, std::function<void()>> endings[] = {
        { "removed", [&] { manager.removeModulation (pan); manager.removeModulation (gain); } },
        { "switched off", [&] { manager.toggleModulation (pan); manager.toggleModulation (gain); } },
        { "moved away", [&] { manager.moveModulation (pan, tremoloDepth); manager.moveModulation (gain, tremoloDepth); manager.removeModulation (tremoloDepth); } },
        { "replaced by a state", [&] { manager.restoreFromXml (parse ("<Modulation/>").get()); } },
    };

    for (const auto& [ending, endIt] : endings)
    {
        // New controls for each ending, so a display flag left from the previous variant cannot
        // decide the result.
        boRandomizableSlider slider; // no window: off screen for the timer's refresh
        slider.parameterId = pan;
        bo::gui::TwoValueRotarySlider rotary;
        // Uses the rotary's high side, while the test above uses the low side.
        rotary.highParameterId = gain;
        manager.registerSlider (&slider);
        manager.registerRotarySlider (&rotary);

        manager.setModulation (pan, lfoSettings (0.25f));
        manager.setModulation (gain, lfoSettings (0.25f));
        // The full refresh updates the controls although they are off screen. It puts them in the
        // state the test starts from: both showing a modulation.
        manager.refreshControls();
        ASSERT_TRUE ((bool) slider.getProperties()["hasModulation"]) << ending;
        ASSERT_TRUE (rotary.highHasModulation) << ending;

        endIt();
        manager.refreshControlsOnScreen(); // both off screen: left as they are
        // Called twice, because the first call must not mark the off-screen controls as done. If
        // it did, the display would never be cleared later.
        manager.refreshControlsOnScreen();
        EXPECT_TRUE ((bool) slider.getProperties()["hasModulation"]) << ending;
        EXPECT_TRUE (rotary.highHasModulation) << ending;

        // Nothing is modulated any more, yet this refresh still has to reach both controls,
        // because they were last drawn with a modulation.
        manager.refreshControls(); // shown again
        EXPECT_FALSE ((bool) slider.getProperties()["hasModulation"]) << ending;
        EXPECT_FALSE (rotary.highHasModulation) << ending;
    }
}
