/*
 * Checks how the settings singleton reads, defaults, writes and shares its values, using a real
 * JSON file in a temporary home folder. The fixture clears the folder before a test, and loadFrom
 * writes given text and then resets the singleton so that the text is what it reads. Because the
 * singleton outlives a single test, a test resets it after changing the file and before reading
 * values. The last test goes through processor instances to show that the looper mode lives in the
 * shared settings.
 */
#include "TestHelpers.h"

#include "core/SettingsManager.h"

#include <gtest/gtest.h>

using bo::SettingsManager;

namespace
{
    /** Each test starts from a given settings file (or none) in the test process's own user folder. */
    struct SettingsFixture : ::testing::Test
    {
        juce::File file = SettingsManager::getSettingsFile();

        void SetUp() override
        {
            // Never delete a real user's settings: the test main moves the home folder to a temporary one.
            ASSERT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << file.getFullPathName();
            file.getParentDirectory().deleteRecursively();
        }
        // The singleton lives on between tests, so it is reset here or the next test would start
        // with this one's values.
        void TearDown() override { file.getParentDirectory().deleteRecursively(); SettingsManager::getInstance().resetForTesting(); }

        // The folder has to be created again because SetUp removed it. The reset comes after the
        // write, since values already held would hide the new content. The returned reference is
        // the singleton itself, not a copy.
        SettingsManager& loadFrom (const juce::String& content)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText (content);
            auto& m = SettingsManager::getInstance();
            m.resetForTesting();
            return m;
        }
    };
}

TEST_F (SettingsFixture, PlaceAndDefaults)
{
    EXPECT_EQ (file.getFileName(), "vellicor2_settings.json");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "brevant olsker");

    auto& m = SettingsManager::getInstance();
    m.resetForTesting();
    EXPECT_TRUE (m.getLastPresetDirectory().isEmpty());
    EXPECT_TRUE (m.getLastThemeDirectory().isEmpty());
    EXPECT_TRUE (m.getLastAudioDirectory().isEmpty());
    EXPECT_EQ (m.getLooperMode(), bo::advancedLooper);
    EXPECT_TRUE (m.getDisplaySignalLevels());
    EXPECT_EQ (m.getUIScale(), -1.0f);
}

TEST_F (SettingsFixture, ReadsKeysAsText)
{
    // A number where text is expected is converted, so 5 reads as "5", and a key that is absent
    // keeps its empty default.
    auto& m = loadFrom ("{ \"lastPresetDirectory\": \"/tmp/presets\", \"lastThemeDirectory\": 5 }");
    EXPECT_EQ (m.getLastPresetDirectory(), "/tmp/presets");
    EXPECT_EQ (m.getLastThemeDirectory(), "5");
    EXPECT_TRUE (m.getLastAudioDirectory().isEmpty());
}

TEST_F (SettingsFixture, MalformedFilesKeepTheDefaults)
{
    // The array and the bare number are valid JSON but have no keys to look up, while "{ not json"
    // does not parse; either way the defaults must stay.
    for (const auto* content : { "[ \"lastPresetDirectory\" ]", "42", "{ not json", "" })
    {
        auto& m = loadFrom (content);
        EXPECT_TRUE (m.getLastPresetDirectory().isEmpty()) << content;
        EXPECT_TRUE (m.getLastThemeDirectory().isEmpty()) << content;
    }
}

TEST_F (SettingsFixture, WritesAllThreeKeysInOrderWithCrLf)
{
    auto& m = SettingsManager::getInstance();
    m.resetForTesting();
    // Set in the reverse of the expected file order, so the order on disk must come from the
    // writer and not from the calls.
    m.setLastAudioDirectory ("/a");
    m.setLastThemeDirectory ("/t");
    m.setLastPresetDirectory (juce::File ("/p"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // 0xef is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE ((unsigned char) bytes[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto p = text.indexOf ("\"lastPresetDirectory\"");
    const auto t = text.indexOf ("\"lastThemeDirectory\"");
    const auto a = text.indexOf ("\"lastAudioDirectory\"");
    // indexOf gives -1 for a missing key, so p >= 0 with rising positions proves that all three
    // are present.
    EXPECT_TRUE (p >= 0 && p < t && t < a) << text;

    auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["lastPresetDirectory"].toString(), "/p");
    EXPECT_EQ (parsed["lastThemeDirectory"].toString(), "/t");
    EXPECT_EQ (parsed["lastAudioDirectory"].toString(), "/a");

    // The same folder again does not rewrite the file.
    file.replaceWithText ("marker");
    // The marker replaces the JSON on disk while the singleton still holds "/p"; a write would
    // wipe the marker out.
    m.setLastPresetDirectory (juce::File ("/p"));
    EXPECT_EQ (file.loadFileAsString(), "marker");
}

TEST_F (SettingsFixture, InstancesShareTheLooperModeAndClampIt)
{
    auto a = testutil::makeProcessor();
    auto b = testutil::makeProcessor();

    a->setLooperMode (0);
    EXPECT_EQ (SettingsManager::getInstance().getLooperMode(), bo::simpleLooper);

    a->setLooperMode (5);
    EXPECT_EQ (a->getLooperMode(), 1);
    a->setLooperMode (-1);
    EXPECT_EQ (a->getLooperMode(), 0);

    int calls = 0;
    // The mode is 0 at this point from the other instance's call, so b setting 1 is a change even
    // though b was not used before.
    SettingsManager::getInstance().looperModeCallback = [&calls] (bo::LooperMode) { ++calls; };
    b->setLooperMode (1);
    EXPECT_EQ (calls, 1);
    b->setLooperMode (1);
    EXPECT_EQ (calls, 1) << "no callback when the mode does not change";

    a->setOversamplingFactor (7);
    EXPECT_EQ (a->getOversamplingFactor(), 4);
}
