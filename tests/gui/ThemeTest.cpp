/*
 * Tests the theme record and its file format: the exact text it writes, where the default file
 * lives, and how forgiving reading is. Most tests write a small file into the test's home folder,
 * load it into a fresh record and compare single fields or the whole record as JSON text. Loading
 * works on top of the values a record already holds, so the starting values are part of each
 * expectation. The last test uses the shared instance and therefore clears its callback when done.
 */
#include "GuiTestFixture.h"

#include <vector>

namespace
{
const char* const defaultThemeText =
    "{\"backgroundColour\": \"FFDEDEDE\", \"fillColour\": \"FFFF7F00\", \"sliderTrackColour\": \"FF424242\", "
    "\"buttonTrackColour\": \"FF424242\", \"randomizableColour\": \"FF0080FF\", \"textColour\": \"FF161616\", "
    "\"outlineColour\": \"FF161616\", \"groupTitleBarColour\": \"FFC4C4C4\", \"groupTitleBarTextColour\": \"FF161616\", "
    "\"groupBkgColour\": \"FFDEDEDE\", \"buttonTextColour\": \"FFFFFFFF\", \"lowFillColour\": \"FF7FDE00\", "
    "\"highFillColour\": \"FF0080FF\", \"graphLineColour\": \"FF0080FF\", \"modulationColour\": \"FF7FDE00\", "
    "\"meterBkgColour\": \"FF2C2C2C\", \"disabledOverlayColour\": \"FFDEDEDE\", \"disabledOverlayAlpha\": 0.5, "
    "\"disabledOverlayDither\": false, \"parameterArtColour\": \"FF969696\", \"graphBackgroundColour\": \"FFDEDEDE\", "
    "\"graphGridColour\": \"FF808080\", \"graphGridAlpha\": 0.300000011920929, \"visualizerLeftColour\": \"FF0080FF\", "
    "\"visualizerRightColour\": \"FFFF7F00\", \"visualizerBackgroundColour\": \"FF2C2C2C\", \"visualizerOutline\": true, "
    "\"tabBackgroundColour\": \"FFDEDEDE\"}";

class ThemeFile : public testutil::GuiTest
{
protected:
    // Calls that leave the name out overwrite the same "test.thm", so load the file before writing
    // the next one.
    juce::File write (const juce::String& text, const juce::String& name = "test.thm")
    {
        auto file = home.getFolder().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }
};

/** Every colour, alpha and flag of a record, in one comparable text. */
std::string fieldsOf (const bo::Theme& t)
{
    return t.toJsonText().toStdString();
}
} // namespace

TEST_F (ThemeFile, DefaultRecordWritesTheExactOneLineText)
{
    const auto file = home.getFolder().getChildFile ("default.thm");
    bo::Theme().saveToFile (file);

    juce::MemoryBlock bytes;
    // Reads raw bytes because loading the file as a string would drop a byte-order mark unnoticed.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_EQ (text.toStdString(), defaultThemeText);
    EXPECT_EQ (bytes.getSize(), 915u);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_NE ((juce::uint8) bytes[0], 0xef) << "no byte-order mark";
}

TEST_F (ThemeFile, SaveToDefaultFileCreatesTheMakersFolderAndLoadReadsItBack)
{
    const auto expected = home.getFolder().getChildFile (".config/brevant olsker/vellicor2.thm");
    EXPECT_EQ (bo::Theme::getDefaultFile(), expected);
    // Neither the file nor its folder may exist yet, or the test would not show that saving
    // creates the folder.
    ASSERT_FALSE (expected.getParentDirectory().exists());

    bo::Theme saved;
    saved.fillColour = juce::Colour (0xff123456);
    saved.saveToDefaultFile();
    ASSERT_TRUE (expected.existsAsFile());

    bo::Theme loaded;
    loaded.loadDefaultFile();
    EXPECT_EQ (loaded.fillColour, juce::Colour (0xff123456));
}

TEST_F (ThemeFile, SaveThenLoadGivesBackEveryFieldIncludingFloats)
{
    bo::Theme saved;
    // A fixed seed gives the same field values on every run, so a failure can be repeated.
    juce::Random random (7);

    // Change every field: colours with alpha, odd floats, flipped flags.
    auto object = juce::JSON::parse (saved.toJsonText());

    // Points into `object`, which keeps ownership, so the edits below end up in the text written
    // from it.
    auto* fields = object.getDynamicObject();

    for (int i = 0; i < fields->getProperties().size(); ++i)
    {
        const auto key = fields->getProperties().getName (i);
        const auto value = fields->getProperty (key);

        if (value.isString())
            fields->setProperty (key, juce::Colour ((juce::uint32) random.nextInt()).toDisplayString (true));
        else if (value.isBool())
            fields->setProperty (key, ! (bool) value);
        else
            fields->setProperty (key, (double) (float) random.nextDouble());
    }

    ASSERT_TRUE (saved.loadFromFile (write (juce::JSON::toString (object, true, 15), "changed.thm")));

    const auto file = home.getFolder().getChildFile ("sub/folder/roundtrip.thm");
    saved.saveToFile (file);
    ASSERT_TRUE (file.existsAsFile()) << "saving creates the missing folders";

    bo::Theme loaded;
    ASSERT_TRUE (loaded.loadFromFile (file));
    EXPECT_EQ (fieldsOf (loaded), fieldsOf (saved));
    EXPECT_EQ (loaded.disabledOverlayAlpha, saved.disabledOverlayAlpha);
    EXPECT_EQ (loaded.graphGridAlpha, saved.graphGridAlpha);
    // Without this, a load that ignored the file would leave two default records that match each
    // other.
    EXPECT_NE (fieldsOf (loaded), fieldsOf (bo::Theme())) << "the changes must not be lost";
}

TEST_F (ThemeFile, LegacyTrackAndGroupKeys)
{
    struct Case
    {
        const char* json;
        // The colours expected after loading, as ARGB values.
        juce::uint32 sliderTrack, buttonTrack, groupTitleBar;
    };

    // The record starts from slider track 11.., button track 22.., title bar 33.. in each case.
    const std::vector<Case> cases {
        // "trackColour" alone sets both track colours.
        { R"({"trackColour": "FF0000AA"})", 0xff0000aa, 0xff0000aa, 0xff333333 },
        // With one of the new keys present, "trackColour" is ignored.
        { R"({"trackColour": "FF0000AA", "buttonTrackColour": "FF0000BB"})", 0xff111111, 0xff0000bb, 0xff333333 },
        { R"({"trackColour": "FF0000AA", "sliderTrackColour": "FF0000CC"})", 0xff0000cc, 0xff222222, 0xff333333 },
        // None of the three: the button track follows the current slider track.
        { R"({"fillColour": "FF010203"})", 0xff111111, 0xff111111, 0xff333333 },
        // An empty "trackColour" changes nothing but the button track still follows.
        { R"({"trackColour": ""})", 0xff111111, 0xff111111, 0xff333333 },
        // "groupFillColour" names the title bar, unless "groupTitleBarColour" is present.
        { R"({"sliderTrackColour": "FF111111", "groupFillColour": "FF0000DD"})", 0xff111111, 0xff222222, 0xff0000dd },
        { R"({"sliderTrackColour": "FF111111", "groupFillColour": "FF0000DD", "groupTitleBarColour": "FF0000EE"})",
          0xff111111, 0xff222222, 0xff0000ee },
    };

    for (const auto& c : cases)
    {
        // A fresh record per case, since loading keeps whatever the file does not mention. The
        // three different starting colours show where a result came from: a button track of
        // 0xff111111 was copied from the slider track. In the last two cases the file repeats the
        // slider's starting colour; its key being present is what keeps the button track at
        // 0xff222222.
        bo::Theme theme;
        theme.sliderTrackColour = juce::Colour (0xff111111);
        theme.buttonTrackColour = juce::Colour (0xff222222);
        theme.groupTitleBarColour = juce::Colour (0xff333333);

        ASSERT_TRUE (theme.loadFromFile (write (c.json))) << c.json;
        EXPECT_EQ (theme.sliderTrackColour, juce::Colour (c.sliderTrack)) << c.json;
        EXPECT_EQ (theme.buttonTrackColour, juce::Colour (c.buttonTrack)) << c.json;
        EXPECT_EQ (theme.groupTitleBarColour, juce::Colour (c.groupTitleBar)) << c.json;
    }
}

TEST_F (ThemeFile, ReadingIsLenientAndOnTopOfTheCurrentValues)
{
    bo::Theme theme;
    theme.fillColour = juce::Colour (0xff445566);
    theme.textColour = juce::Colour (0xff778899);

    // Mixes types on purpose: an alpha given as a string, flags given as 1 and 0, and an unknown
    // key with nested data. None of them makes the load fail.
    ASSERT_TRUE (theme.loadFromFile (write (R"({
        "textColour": "",
        "outlineColour": "#ff00ff",
        "meterBkgColour": "80102030",
        "disabledOverlayAlpha": 2,
        "graphGridAlpha": "0.7",
        "disabledOverlayDither": 1,
        "visualizerOutline": 0,
        "someFutureKey": [1, 2, {"x": 3}]
    })")));

    EXPECT_EQ (theme.fillColour, juce::Colour (0xff445566)) << "absent key keeps the current value";
    EXPECT_EQ (theme.textColour, juce::Colour (0xff778899)) << "empty string keeps the current value";
    EXPECT_EQ (theme.outlineColour, juce::Colour (0x00ff00ff)) << "six digits give alpha 0";
    EXPECT_EQ (theme.meterBkgColour, juce::Colour (0x80102030));
    EXPECT_EQ (theme.disabledOverlayAlpha, 2.0f) << "an alpha is stored as read";
    EXPECT_FLOAT_EQ (theme.graphGridAlpha, 0.7f);
    EXPECT_TRUE (theme.disabledOverlayDither);
    EXPECT_FALSE (theme.visualizerOutline);
    EXPECT_EQ (theme.backgroundColour, bo::Theme().backgroundColour);
}

TEST_F (ThemeFile, UnreadableFilesChangeNothingAndReportFalse)
{
    // Valid JSON whose padding alone is as long as the size limit, so the file is over the limit
    // and size is the one reason to refuse it.
    juce::String huge = "{\"fillColour\": \"FF000000\", \"pad\": \"";
    huge << juce::String::repeatedString ("x", (int) bo::Theme::maxFileBytes) << "\"}";

    // Several cases carry a black fill colour, so a reader that took values before rejecting the
    // file would be caught by the comparison with the defaults. The nested case puts 30000 arrays
    // inside each other, and loading has to return false for it too.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "empty", "" },
        { "not json", "this is not a theme" },
        { "array", R"([{"fillColour": "FF000000"}])" },
        { "number", "42" },
        { "larger than a theme can be", huge },
        { "deeply nested", "{\"fillColour\": \"FF000000\", \"x\": " + juce::String::repeatedString ("[", 30000)
                               + juce::String::repeatedString ("]", 30000) + "}" },
    };

    for (const auto& [what, text] : cases)
    {
        bo::Theme theme;
        EXPECT_FALSE (theme.loadFromFile (write (text))) << what;
        EXPECT_EQ (fieldsOf (theme), fieldsOf (bo::Theme())) << what;
    }

    bo::Theme theme;
    EXPECT_FALSE (theme.loadFromFile (home.getFolder().getChildFile ("missing.thm")));
    EXPECT_FALSE (theme.loadFromFile (home.getFolder())) << "a folder is not a file";
    EXPECT_EQ (fieldsOf (theme), fieldsOf (bo::Theme()));
}

TEST_F (ThemeFile, ResetRestoresTheDefaultsAndLeavesTheCallback)
{
    // The shared instance outlives this test, unlike the local records used above.
    auto& theme = bo::Theme::getInstance();
    int calls = 0;
    theme.onChange = [&calls] { ++calls; };
    theme.fillColour = juce::Colours::red;
    theme.visualizerOutline = false;

    theme.resetToDefaults();

    EXPECT_EQ (fieldsOf (theme), defaultThemeText);
    EXPECT_TRUE ((bool) theme.onChange);
    // Covers the two direct assignments as well as the reset: whoever changes the record has to
    // call the callback.
    EXPECT_EQ (calls, 0) << "no operation of the record calls the callback";
    // The lambda refers to the local `calls`, so it must not stay in the shared theme after this
    // test returns.
    theme.onChange = nullptr;
}
