/*
 * Drives one panel's controls from a list of rows: each binding step loops over the rows and
 * switches on the kind, which also decides the concrete type the row's control pointer is cast to.
 * attach has to come first, since it stores the tree and the prefix from which the later steps
 * build full parameter ids. Tempo-sync and filter controls bind themselves during attach and
 * afterwards report their inner knobs and ids to the other steps. The panel finds the table
 * through a pointer that the constructor sets and the destructor clears.
 */
#include "ControlTable.h"

#include "RandomizableEffectComponent.h"
#include "gui/controls/HpLpControl.h"
#include "gui/controls/ParameterDefaults.h"
#include "gui/controls/TempoSyncControl.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/TwoValueRotarySliderAttachment.h"
#include "gui/controls/boRandomizableButton.h"
#include "gui/controls/boRandomizableComboBox.h"
#include "gui/controls/boRandomizableSlider.h"

namespace bo::gui
{

namespace
{
    // An unchecked downcast, right only while the row's kind matches the control's real type; the
    // factory functions below set the two together. It dereferences the pointer, so a parameter
    // row, which has no control, must never reach it.
    template <typename Control>
    Control& as (const ControlTable::Row& row) { return *static_cast<Control*> (row.control); }

    /** An attachment of the control to the parameter, unless the tree lacks it (the control then
        stays unbound). */
    template <typename Attachment, typename Control>
    void bindControl (std::vector<std::shared_ptr<void>>& attachments, juce::AudioProcessorValueTreeState& tree, Control& control,
                      const juce::String& id)
    {
        // make_shared remembers how to destroy the concrete attachment even when it is held as
        // shared_ptr<void>, so one vector can own attachments of unrelated types and clearing it
        // runs the right destructors.
        if (tree.getParameter (id) != nullptr)
            attachments.push_back (std::make_shared<Attachment> (tree, id, control));
    }

    // Fills the fields every kind shares. The others keep Row's own defaults, so a fresh row is
    // randomised and resets to its parameter's default until a chained call says otherwise.
    ControlTable::Row makeRow (ControlTable::Kind kind, juce::Component* control, juce::String id)
    {
        ControlTable::Row row;
        row.kind = kind;
        row.control = control;
        row.id = std::move (id);
        return row;
    }
}

ControlTable::Row ControlTable::knob (boRandomizableSlider& k, juce::String id)    { return makeRow (Kind::knob, &k, std::move (id)).textBox (70); }
ControlTable::Row ControlTable::toggle (boRandomizableButton& t, juce::String id)  { return makeRow (Kind::toggle, &t, std::move (id)); }
ControlTable::Row ControlTable::choice (boRandomizableComboBox& b, juce::String id) { return makeRow (Kind::choice, &b, std::move (id)); }
// Unlike knob and tempoSync, this sets no text box width, so configure leaves the Q knob's text
// box alone unless the caller chains textBox.
ControlTable::Row ControlTable::filter (HpLpControl& c, juce::String id)           { return makeRow (Kind::filter, &c, std::move (id)); }
ControlTable::Row ControlTable::parameter (juce::String id)                        { return makeRow (Kind::parameter, nullptr, std::move (id)); }

ControlTable::Row ControlTable::range (TwoValueRotarySlider& r, juce::String lowId, juce::String highId)
{
    auto row = makeRow (Kind::range, &r, std::move (lowId));
    row.highId = std::move (highId);
    return row;
}

ControlTable::Row ControlTable::tempoSync (TempoSyncControl& c, juce::String leftId, juce::String rightId, juce::String syncId,
                                           juce::String linkId, std::function<double()> tempo)
{
    // The range's fields are reused: id carries the left id and highId the right one, although
    // neither is a low or high end here.
    auto row = makeRow (Kind::tempoSync, &c, std::move (leftId));
    row.highId = std::move (rightId);
    row.syncId = std::move (syncId);
    row.linkId = std::move (linkId);
    row.tempo = std::move (tempo);
    return row.textBox (70);
}

ControlTable::ControlTable (RandomizableEffectComponent& owner, std::vector<Row> tableRows)
    : panel (owner), rows (std::move (tableRows))
{
    panel.controlTable = this;
}

ControlTable::~ControlTable()
{
    // The attachments refer to the controls and the tree, so both must still be alive at this
    // point.
    attachments.clear();

    // A newer table may have taken over the panel's pointer in the meantime; clearing it
    // regardless would cut the panel off from that one.
    if (panel.controlTable == this)
        panel.controlTable = nullptr;
}

//==================================================================================================
void ControlTable::attach (juce::AudioProcessorValueTreeState& newTree, const juce::String& newPrefix)
{
    tree = &newTree;
    prefix = newPrefix;
    // The old attachments go before new ones are made, so that a second attach doesn't leave a
    // control tied to its former parameter as well.
    attachments.clear();

    using Tree = juce::AudioProcessorValueTreeState;

    for (const auto& row : rows)
    {
        switch (row.kind)
        {
            case Kind::knob:
                bindControl<Tree::SliderAttachment> (attachments, *tree, as<juce::Slider> (row), fullId (row.id));

                // prepare skips rows that are not randomised, so a knob that is only bound has to
                // get its default here. A parameter without a default to report leaves the knob's
                // value as it was.
                if (! row.randomised)
                    if (const auto d = parameterDefault (tree, fullId (row.id)))
                        as<boRandomizableSlider> (row).defaultValue = *d;   // for its double click
                break;

            case Kind::toggle:
                bindControl<Tree::ButtonAttachment> (attachments, *tree, as<juce::Button> (row), fullId (row.id));

                if (! row.randomised)
                    as<boRandomizableButton> (row).parameterId = fullId (row.id);   // for its host menu
                break;

            case Kind::choice:
                bindControl<Tree::ComboBoxAttachment> (attachments, *tree, as<juce::ComboBox> (row), fullId (row.id));
                break;

            case Kind::range:
                attachments.push_back (std::make_shared<TwoValueRotarySliderAttachment> (*tree, fullId (row.id), fullId (row.highId),
                                                                                         as<TwoValueRotarySlider> (row)));
                break;

            case Kind::tempoSync:
                // The control keeps its own attachments, so nothing is added to the table's
                // vector. An empty linkId must stay empty: with the prefix "Dly", fullId would
                // turn it into "Dly", which no longer reads as "no link toggle".
                as<TempoSyncControl> (row).attach (*tree, fullId (row.id), fullId (row.highId), fullId (row.syncId), row.tempo,
                                                   row.linkId.isEmpty() ? juce::String() : fullId (row.linkId));
                break;

            case Kind::filter:
                as<HpLpControl> (row).attach (*tree, fullId (row.id));
                break;

            case Kind::parameter:
                break;
        }
    }
}

// Covers bound-only rows too, unlike prepare and registerControls. It must follow attach, because
// the prefix and the composite controls' ids come from there.
void ControlTable::configure (float uiScale)
{
    const auto textBox = [uiScale] (const Row& row, juce::Slider& knob)
    {
        if (row.textBoxWidth <= 0)
            return;

        // The cast drops the fraction: a 70 x 20 box at a scale of 1.25 becomes 87 x 25. Rows that
        // did not ask for scaling keep 70 x 20.
        const auto scaled = [&] (int v) { return row.textBoxScales ? (int) ((float) v * uiScale) : v; };
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (row.textBoxWidth), scaled (row.textBoxHeight));
    };

    for (const auto& row : rows)
    {
        switch (row.kind)
        {
            case Kind::knob:
                panel.registerSlider (&as<boRandomizableSlider> (row), fullId (row.id));
                textBox (row, as<juce::Slider> (row));
                break;

            case Kind::toggle:
                panel.registerButton (&as<juce::Button> (row), fullId (row.id));
                break;

            case Kind::choice:
            {
                auto& box = as<boRandomizableComboBox> (row);
                // Choice boxes and ranges go through no panel hook in this step, so their id is
                // written directly, ahead of the property update.
                box.parameterId = fullId (row.id);
                box.updateRandomizableProperty();
                break;
            }

            case Kind::range:
            {
                auto& range = as<TwoValueRotarySlider> (row);
                // The low id stands for the whole pair, the same id that prepare passes first for
                // this control.
                range.groupId = fullId (row.id);
                range.updateRandomizableProperty();
                break;
            }

            case Kind::tempoSync:
                // These ids already contain the prefix; passing them through fullId would add it a
                // second time.
                for (const auto& k : as<TempoSyncControl> (row).getBoundKnobs())
                {
                    panel.registerSlider (k.knob, k.parameterId);
                    textBox (row, *k.knob);
                }
                break;

            case Kind::filter:
            {
                auto& filter = as<HpLpControl> (row);
                filter.rangeSlider.groupId = filter.getLowId();
                filter.rangeSlider.updateRandomizableProperty();
                panel.registerSlider (&filter.qSlider, filter.getQId());
                textBox (row, filter.qSlider);
                break;
            }

            case Kind::parameter:
                break;
        }
    }
}

void ControlTable::prepare (RandomizableMap* lockMap, const juce::StringArray& panelTags)
{
    for (const auto& row : rows)
    {
        if (! row.randomised)
            continue;

        // The test is whether the row has a list, not whether the list has entries: an empty list
        // of its own replaces the panel's tags with none, and only a row without a list falls back
        // to them.
        const auto& tags = row.ownTags.has_value() ? *row.ownTags : panelTags;

        switch (row.kind)
        {
            case Kind::knob:    prepareControl (as<boRandomizableSlider> (row), lockMap, fullId (row.id), tags, tree); break;
            case Kind::toggle:  prepareControl (as<boRandomizableButton> (row), lockMap, fullId (row.id), tags, tree); break;
            case Kind::choice:
                prepareControl (as<boRandomizableComboBox> (row), lockMap, fullId (row.id), tags, tree);

                // Runs after prepareControl so that this value is the one that stays. The
                // parameter's default is taken as an item id as it stands, without the step from
                // index to id.
                if (const auto d = parameterDefault (tree, fullId (row.id)); d.has_value() && row.itemIdIsValue)
                    as<boRandomizableComboBox> (row).defaultValue = (int) *d;
                break;

            case Kind::range:
                // The low id is passed twice: once as the id of the pair and once as its low end.
                prepareControl (as<TwoValueRotarySlider> (row), lockMap, fullId (row.id), fullId (row.id), fullId (row.highId), tags, tree);
                break;

            case Kind::tempoSync:
                for (const auto& k : as<TempoSyncControl> (row).getBoundKnobs())
                    prepareControl (*k.knob, lockMap, k.parameterId, tags, tree);
                break;

            case Kind::filter:
            {
                auto& filter = as<HpLpControl> (row);
                prepareControl (filter.rangeSlider, lockMap, filter.getLowId(), filter.getLowId(), filter.getHighId(), tags, tree);
                prepareControl (filter.qSlider, lockMap, filter.getQId(), tags, tree);
                break;
            }

            case Kind::parameter:
                break;
        }
    }
}

// Walks the same randomised rows as prepare. Composite controls are taken apart here, since the
// registry is given plain sliders and two-value sliders: a filter row registers its Q knob and its
// range separately.
void ControlTable::registerControls (RandomizationRegistry& registry)
{
    for (const auto& row : rows)
    {
        if (! row.randomised)
            continue;

        switch (row.kind)
        {
            case Kind::knob:    registry.registerSlider (&as<boRandomizableSlider> (row)); break;
            case Kind::toggle:  registry.registerButton (&as<boRandomizableButton> (row)); break;
            case Kind::choice:  registry.registerComboBox (&as<boRandomizableComboBox> (row)); break;
            case Kind::range:   registry.registerTwoValueRotarySlider (&as<TwoValueRotarySlider> (row)); break;

            case Kind::tempoSync:
                for (const auto& k : as<TempoSyncControl> (row).getBoundKnobs())
                    registry.registerSlider (k.knob);
                break;

            case Kind::filter:
                registry.registerSlider (&as<HpLpControl> (row).qSlider);
                registry.registerTwoValueRotarySlider (&as<HpLpControl> (row).rangeSlider);
                break;

            case Kind::parameter:
                break;
        }
    }
}

void ControlTable::reset()
{
    // Without a tree there are no parameters to look up, and the prefix is still empty.
    if (tree == nullptr)
        return;

    for (const auto& row : rows)
    {
        if (row.resetRule == Reset::never)
            continue;

        // The special rules are handled before the switch and don't look at the row's kind. This
        // one casts to a button, so it may only be set on toggle rows.
        if (row.resetRule == Reset::toStoredDefault)
        {
            auto& toggle = as<boRandomizableButton> (row);
            // The notification lets the attachment carry the new state to the parameter. A toggle
            // already in that state sends nothing.
            toggle.setToggleState (toggle.defaultValue, juce::sendNotification);
            continue;
        }

        if (row.resetRule == Reset::toFirstItem)
        {
            // Combo box item ids start at 1 because 0 means that nothing is selected. A box whose
            // parameter is absent from the tree keeps its selection.
            if (tree->getParameter (fullId (row.id)) != nullptr)
                as<juce::ComboBox> (row).setSelectedId (1, juce::sendNotification);

            continue;
        }

        // For such a box a default of 4 selects the item with id 4, where a box numbered by index
        // would need id 5. Only the flag is tested, so it belongs on choice rows alone.
        if (row.itemIdIsValue)
        {
            if (const auto d = parameterDefault (tree, fullId (row.id)))
                as<juce::ComboBox> (row).setSelectedId ((int) *d, juce::sendNotification);

            continue;
        }

        switch (row.kind)
        {
            case Kind::knob:       resetToDefault (as<juce::Slider> (row), fullId (row.id), tree); break;
            case Kind::toggle:     resetToDefault (as<juce::Button> (row), fullId (row.id), tree); break;
            case Kind::choice:     resetToDefault (as<juce::ComboBox> (row), fullId (row.id), tree); break;
            case Kind::range:      resetToDefault (as<TwoValueRotarySlider> (row), fullId (row.id), fullId (row.highId), tree); break;
            case Kind::tempoSync:  as<TempoSyncControl> (row).resetToDefaults(); break;
            case Kind::filter:     as<HpLpControl> (row).resetToDefaults(); break;
            // With no control on the panel to move, the reset works on the parameter itself.
            case Kind::parameter:  resetParameterToDefault (fullId (row.id), tree); break;
        }
    }
}

//==================================================================================================
juce::StringArray ControlTable::idsOf (const Row& row) const
{
    switch (row.kind)
    {
        case Kind::range:      return { fullId (row.id), fullId (row.highId) };
        // Composite controls bind more ids than the row stores, so the list is asked of the
        // control, which has it once attach has run.
        case Kind::tempoSync:  return static_cast<const TempoSyncControl*> (row.control)->getBoundIds();
        case Kind::filter:
        {
            const auto& filter = *static_cast<const HpLpControl*> (row.control);
            return { filter.getLowId(), filter.getHighId(), filter.getQId() };
        }
        // Naming the remaining kinds instead of using a default lets a compiler that checks enum
        // switches point here when a kind is added.
        case Kind::knob:
        case Kind::toggle:
        case Kind::choice:
        case Kind::parameter:
            break;
    }

    return { fullId (row.id) };
}

juce::StringArray ControlTable::getParameterIds() const
{
    juce::StringArray ids;

    for (const auto& row : rows)
        ids.addArray (idsOf (row));

    return ids;
}

// Has to describe what reset does: when a rule or kind changes there, the same change is needed
// here, or the list will no longer match the parameters that move.
juce::StringArray ControlTable::getResetIds() const
{
    juce::StringArray ids;

    for (const auto& row : rows)
    {
        if (row.resetRule == Reset::never)
            continue;

        if (row.kind == Kind::tempoSync)
        {
            // The control resets its rates (times) only: notes, sync and link stay.
            const auto knobs = static_cast<const TempoSyncControl*> (row.control)->getKnobIds();
            ids.add (knobs[0]);
            ids.add (knobs[1]);
            continue;
        }

        // The other kinds reset everything they bind; a filter row therefore adds three ids: low,
        // high and Q.
        ids.addArray (idsOf (row));
    }

    return ids;
}

// Follows registerControls case by case and must be kept in step with it. The result has one entry
// per id, not per control, so a filter row gives three entries for its two controls.
std::vector<ControlTable::BoundControl> ControlTable::getRandomisedControls() const
{
    std::vector<BoundControl> controls;

    for (const auto& row : rows)
    {
        if (! row.randomised)
            continue;

        switch (row.kind)
        {
            case Kind::knob:
            case Kind::toggle:
            case Kind::choice:
                controls.push_back ({ row.control, fullId (row.id) });
                break;

            case Kind::range:
                controls.push_back ({ row.control, fullId (row.id) });
                controls.push_back ({ row.control, fullId (row.highId) });
                break;

            case Kind::tempoSync:
                // The row is const but the component it points to is not, so this const method can
                // still hand out controls that the caller may change.
                for (const auto& k : static_cast<TempoSyncControl*> (row.control)->getBoundKnobs())
                    controls.push_back ({ k.knob, k.parameterId });
                break;

            case Kind::filter:
            {
                auto& filter = *static_cast<HpLpControl*> (row.control);
                controls.push_back ({ &filter.rangeSlider, filter.getLowId() });
                controls.push_back ({ &filter.rangeSlider, filter.getHighId() });
                controls.push_back ({ &filter.qSlider, filter.getQId() });
                break;
            }

            case Kind::parameter:
                break;
        }
    }

    return controls;
}

} // namespace bo::gui
