#pragma once

#include "RandomizationRegistry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class boRandomizableSlider;
class boRandomizableButton;
class boRandomizableComboBox;
namespace bo { class HpLpControl; class TempoSyncControl; }

namespace bo::gui
{

class RandomizableEffectComponent;
class TwoValueRotarySlider;

/** The controls of one panel, each declared once with the id of its parameter (the part after the
    panel's prefix) and what its binding needs. The panel's binding steps are loops over the rows,
    in row order:

        attach      an attachment per row to prefix + id (an id the tree lacks leaves the row unbound)
        configure   the panel's per-control hooks, the knobs' text boxes, the ids of boxes and ranges
        prepare     lock map, id, default from the parameter, tags (the panel's, or the row's own)
        register    each control with the registry
        reset       each row back to its parameter's default

    Kinds of row: a knob, a toggle, a choice box, a two-value range (its low id names its lock), a
    tempo-sync control and a high-pass / low-pass control (each stands for the knobs inside it,
    which it binds itself), and a parameter without a control on the panel (one of a closed
    advanced panel), which only resets.

        ControlTable controls { *this, { ControlTable::knob (mixKnob, "Mix"),
                                         ControlTable::toggle (enableToggle, "Enabled") } };

    The table owns the attachments and registers itself with its panel (the panel base's table
    pointer). Declare it after the controls, so that its attachments go before them. Message
    thread only. */
class ControlTable
{
public:
    enum class Kind { knob, toggle, choice, range, tempoSync, filter, parameter };

    /** How a row goes back to its default. */
    enum class Reset
    {
        toParameterDefault,   // the parameter's default (a composite control: its own reset)
        toStoredDefault,      // the control's stored defaultValue (toggles)
        toFirstItem,          // item 1, whatever the parameter's default (choice boxes)
        never                 // the panel's reset leaves it alone
    };

    struct Row
    {
        Kind kind = Kind::knob;
        juce::Component* control = nullptr;
        juce::String id, highId;              // highId: a range's high end
        juce::String syncId, linkId;          // a tempo-sync control's toggles (linkId may be empty)
        std::function<double()> tempo;        // a tempo-sync control's tempo
        std::optional<juce::StringArray> ownTags;
        int textBoxWidth = 0, textBoxHeight = 20;
        bool textBoxScales = false;           // the text box grows with the UI scale
        bool randomised = true;               // prepared and registered
        bool itemIdIsValue = false;           // a choice box whose item ids are the parameter's values
        Reset resetRule = Reset::toParameterDefault;

        /** The text box below a knob (the knobs inside a composite control), width x height pixels,
            editable; scaled: times the look and feel's UI scale. Knobs and tempo-sync controls
            have 70 x 20 unless given; a width of 0 leaves the knob's text box alone. */
        Row& textBox (int width, int height = 20, bool scaled = false) { textBoxWidth = width; textBoxHeight = height; textBoxScales = scaled; return *this; }
        /** Tags of its own instead of the panel's (an enable toggle's, for example; empty: none). */
        Row& tags (juce::StringArray t)  { ownTags = std::move (t); return *this; }
        /** Bound only: no lock, no tags, not registered, left alone by reset (unless a reset rule
            follows). A toggle still gets its id (for its host menu), a knob its default (for its
            double click). */
        Row& boundOnly()                 { randomised = false; resetRule = Reset::never; return *this; }
        Row& reset (Reset rule)          { resetRule = rule; return *this; }
        /** A choice box whose item ids are the values themselves (the phaser's stage counts): its
            default item is the default value, not the default index + 1. */
        Row& itemIdsAreValues()          { itemIdIsValue = true; return *this; }
    };

    static Row knob (boRandomizableSlider& knob, juce::String id);
    static Row toggle (boRandomizableButton& toggle, juce::String id);
    static Row choice (boRandomizableComboBox& box, juce::String id);
    static Row range (TwoValueRotarySlider& range, juce::String lowId, juce::String highId);
    /** The control binds leftId + "Rate" (or "Time") and + "NoteValue", the same for rightId, the
        tempo-sync toggle to syncId and the link toggle to linkId (when not empty). */
    static Row tempoSync (TempoSyncControl& control, juce::String leftId, juce::String rightId, juce::String syncId,
                          juce::String linkId, std::function<double()> tempo);
    /** The control binds id + "HPFFreq", + "LPFFreq" and + "FilterQ"; textBox is its Q knob's. */
    static Row filter (HpLpControl& control, juce::String id);
    static Row parameter (juce::String id);

    ControlTable (RandomizableEffectComponent& panel, std::vector<Row> rows);
    ~ControlTable();

    //==============================================================================================
    /** Binds every row to prefix + its id (replacing earlier attachments); later steps use the
        tree and the prefix given here. */
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& prefix);

    /** The panel's registerSlider / registerButton hooks for each knob and toggle, the knobs'
        text boxes (scaled ones by uiScale), and the ids of choice boxes and ranges. */
    void configure (float uiScale);

    /** Lock map, id, default and tags for every randomised row (tags: the row's own, else
        panelTags). */
    void prepare (RandomizableMap* lockMap, const juce::StringArray& panelTags);

    /** Registers every randomised row's controls with the registry. */
    void registerControls (RandomizationRegistry& registry);

    /** Every row back to its default, by its rule. Nothing before attach. */
    void reset();

    /** Every parameter id the rows bind or reset, after attach (composite controls: every id
        they bind). */
    juce::StringArray getParameterIds() const;

    /** The ids the panel's reset puts back to their defaults, after attach. */
    juce::StringArray getResetIds() const;

    /** A control the table registers with the registry and the id it stands for (a range
        appears twice, with its low and its high id). */
    struct BoundControl { juce::Component* control; juce::String parameterId; };

    /** Every control the table registers, composite controls' knobs included, after attach. */
    std::vector<BoundControl> getRandomisedControls() const;

    const std::vector<Row>& getRows() const noexcept { return rows; }

private:
    juce::String fullId (const juce::String& id) const { return prefix + id; }
    juce::StringArray idsOf (const Row& row) const;

    RandomizableEffectComponent& panel;
    std::vector<Row> rows;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::String prefix;

    // Each of the framework's attachment kinds, held alike; released in the destructor.
    std::vector<std::shared_ptr<void>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTable)
};

} // namespace bo::gui
