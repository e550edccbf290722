/*
 * Ties theme file keys to Theme members in one table and uses it to read and write themes as JSON.
 * Loading checks the file's size and bracket depth, parses it, copies the keys that are present
 * over the current values and then tries the older key names. Writing walks the same table, so an
 * entry added there is handled in both directions. The shared theme from getInstance starts with
 * the defaults and puts the user's default file on top.
 */
#include "gui/Theme.h"

#include <variant>

namespace bo
{

namespace
{
using Field = std::variant<juce::Colour Theme::*, float Theme::*, bool Theme::*>;

// The alternative held in field tells which type the member has, and so how loadFromFile and
// toJsonText convert its value.
struct Entry
{
    const char* key;
    Field field;
};

// Every field in declaration order, which is also the order of the keys in a written file.
const Entry fields[] = {
    { "backgroundColour",           &Theme::backgroundColour },
    { "fillColour",                 &Theme::fillColour },
    { "sliderTrackColour",          &Theme::sliderTrackColour },
    { "buttonTrackColour",          &Theme::buttonTrackColour },
    { "randomizableColour",         &Theme::randomizableColour },
    { "textColour",                 &Theme::textColour },
    { "outlineColour",              &Theme::outlineColour },
    { "groupTitleBarColour",        &Theme::groupTitleBarColour },
    { "groupTitleBarTextColour",    &Theme::groupTitleBarTextColour },
    { "groupBkgColour",             &Theme::groupBkgColour },
    { "buttonTextColour",           &Theme::buttonTextColour },
    { "lowFillColour",              &Theme::lowFillColour },
    { "highFillColour",             &Theme::highFillColour },
    { "graphLineColour",            &Theme::graphLineColour },
    { "modulationColour",           &Theme::modulationColour },
    { "meterBkgColour",             &Theme::meterBkgColour },
    { "disabledOverlayColour",      &Theme::disabledOverlayColour },
    { "disabledOverlayAlpha",       &Theme::disabledOverlayAlpha },
    { "disabledOverlayDither",      &Theme::disabledOverlayDither },
    { "parameterArtColour",         &Theme::parameterArtColour },
    { "graphBackgroundColour",      &Theme::graphBackgroundColour },
    { "graphGridColour",            &Theme::graphGridColour },
    { "graphGridAlpha",             &Theme::graphGridAlpha },
    { "visualizerLeftColour",       &Theme::visualizerLeftColour },
    { "visualizerRightColour",      &Theme::visualizerRightColour },
    { "visualizerBackgroundColour", &Theme::visualizerBackgroundColour },
    { "visualizerOutline",          &Theme::visualizerOutline },
    { "tabBackgroundColour",        &Theme::tabBackgroundColour },
};

/** True when the brackets of the text (outside strings) nest no deeper than the limit. */
bool nestsWithin (const juce::String& text, int limit)
{
    // With a limit of 2, the text {"a":[{}]} reaches depth 3 at the inner brace and is refused.
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            // A backslash shields just the next character, so an escaped quote does not end the
            // string and a bracket after it is still not counted.
            if (escaped)          escaped = false;
            else if (c == '\\')   escaped = true;
            else if (c == '"')    inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }

    return true;
}
} // namespace

Theme::Theme() = default;

Theme::Theme (WithDefaultFile)
{
    loadDefaultFile();
}

Theme& Theme::getInstance()
{
    // Built on the first call through the tagged constructor, which reads the default file; later
    // calls return the same object without reading it again.
    static Theme instance { Theme::WithDefaultFile{} };
    return instance;
}

void Theme::resetToDefaults()
{
    // The cast assigns only the ThemePalette part of this object. parameterArtColour is taken from
    // a default-constructed Theme, whose constructor does not load the default file.
    static_cast<ThemePalette&> (*this) = ThemePalette();
    parameterArtColour = Theme().parameterArtColour;
}

juce::File Theme::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("brevant olsker")
        .getChildFile ("vellicor2.thm");
}

void Theme::loadDefaultFile()
{
    const auto file = getDefaultFile();

    // When the file is absent, or loadFromFile refuses it, the values already in place stay.
    if (file.existsAsFile())
        loadFromFile (file);
}

void Theme::readColourProperty (const juce::DynamicObject& object, const juce::Identifier& key, juce::Colour& colour)
{
    if (! object.hasProperty (key))
        return;

    const auto text = object.getProperty (key).toString();

    // The text is read as hexadecimal with alpha first: "ff102030" is opaque with red 10, green 20
    // and blue 30. An empty text leaves the colour as it was.
    if (text.isNotEmpty())
        colour = juce::Colour::fromString (text);
}

bool Theme::loadFromFile (const juce::File& file)
{
    // A theme file comes from outside: refuse anything that cannot be one before reading it.
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return false;

    const auto text = file.loadFileAsString();

    // This must come before the parse: the JSON parser calls itself for nested values, so very
    // deep text could exhaust the stack.
    if (! nestsWithin (text, maxNestingDepth))
        return false;

    const auto parsed = juce::JSON::parse (text);
    // The object belongs to parsed, which must outlive this pointer. It is null when the text is
    // not valid JSON or its top level is not an object.
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return false;

    const juce::Identifier sliderTrack ("sliderTrackColour"), buttonTrack ("buttonTrackColour"),
                           groupTitleBar ("groupTitleBarColour");

    // Keys the file lacks keep their current value, so a partial file changes only part of the
    // theme, and what it leaves alone is not reset to the defaults.
    for (const auto& entry : fields)
    {
        const juce::Identifier key (entry.key);

        if (auto* colour = std::get_if<juce::Colour Theme::*> (&entry.field))
        {
            // get_if returns a pointer to the stored member pointer, so one star fetches the
            // member pointer and the ->* operator applies it to this theme.
            readColourProperty (*object, key, this->**colour);
        }
        else if (object->hasProperty (key))
        {
            const auto& value = object->getProperty (key);

            if (auto* alpha = std::get_if<float Theme::*> (&entry.field))
                this->**alpha = (float) (double) value;
            else if (auto* flag = std::get_if<bool Theme::*> (&entry.field))
                this->**flag = (bool) value;
        }
    }

    // Files from before the two track colours were split name one "trackColour" for both.
    if (! object->hasProperty (sliderTrack) && ! object->hasProperty (buttonTrack))
    {
        // A file whose only track key is "trackColour" with "ff112233" ends with that colour in
        // both fields.
        readColourProperty (*object, "trackColour", sliderTrackColour);
        buttonTrackColour = sliderTrackColour;
    }

    // ... and call the title bar colour "groupFillColour".
    if (! object->hasProperty (groupTitleBar))
        readColourProperty (*object, "groupFillColour", groupTitleBarColour);

    return true;
}

juce::String Theme::toJsonText() const
{
    auto* object = new juce::DynamicObject();
    // The var takes shared ownership of the new object, which is freed when the last reference
    // goes; nothing here deletes it by hand.
    const juce::var holder (object);

    for (const auto& entry : fields)
    {
        juce::var value;

        // The argument true includes alpha, giving the eight hex digits that readColourProperty
        // expects.
        if (auto* colour = std::get_if<juce::Colour Theme::*> (&entry.field))
            value = (this->**colour).toDisplayString (true);
        else if (auto* alpha = std::get_if<float Theme::*> (&entry.field))
            value = (double) (this->**alpha);
        else if (auto* flag = std::get_if<bool Theme::*> (&entry.field))
            value = this->**flag;

        object->setProperty (entry.key, value);
    }

    // The arguments ask for a single line and up to 15 decimal places, enough for a value such as
    // 0.6f, widened to double, to load back as the same float.
    return juce::JSON::toString (holder, true, 15);
}

void Theme::saveToDefaultFile() const
{
    saveToFile (getDefaultFile());
}

void Theme::saveToFile (const juce::File& file) const
{
    const auto folder = file.getParentDirectory();

    // The folder may not exist before the first save; createDirectory also makes missing parents.
    if (! folder.isDirectory())
        folder.createDirectory();

    // The two false arguments select UTF-8 without a byte order mark.
    file.replaceWithText (toJsonText(), false, false, "\r\n");
}

} // namespace bo
