/*
 * Builds the common frame of an effect panel from a Variant and runs its life from binding to
 * metering. The derived constructor adds its controls and ends with finishConstruction; bind then
 * stores the tap, tree and prefix, on which tags, attachments, meters and the advanced panel all
 * depend. Randomisation set-up comes after bind, because the working tag is read from the prefix.
 * From then on a timer polls the tap for the meters, while clicks and strip actions reach the
 * effect through the tap or its transition fade.
 */
#include "EffectPanel.h"

#include "blocks/TransitionFade.h"
#include "core/SettingsManager.h"

namespace bo::gui
{

EffectPanel::EffectPanel (const PanelContext& context, const Variant& variant)
    : RandomizableEffectComponent (context),
      lookAndFeel (*context.lookAndFeel),
      fixedTag (variant.tag),
      withEnableToggle (variant.enableTooltip.isNotEmpty()),
      withStrip (variant.hasStrip),
      withInputMeter (variant.hasInputMeter),
      withAdvancedPanel (variant.hasAdvancedPanel)
{
    group.setText (variant.title);
    group.setTextLabelPosition (juce::Justification::centred);
    addAndMakeVisible (group);

    if (withEnableToggle)
    {
        enableToggle.setToggleState (false, juce::dontSendNotification);
        enableToggle.setTooltip (variant.enableTooltip);
        enableToggle.onClick = [this] { enableClicked(); };
        addAndMakeVisible (enableToggle);
    }

    if (withStrip)
    {
        strip.setCustomLookAndFeel (&lookAndFeel);
        // Provisional tag: no prefix is known yet, so setRandomization replaces it with the
        // working tag.
        strip.setTags ({ fixedTag });
        addAndMakeVisible (strip);
    }

    if (withAdvancedPanel)
    {
        advancedButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        advancedButton.setSize (20, 20);
        advancedButton.setIcon (Icon::gear);
        advancedButton.normalColour = lookAndFeel.textColour;
        advancedButton.hoverColour = lookAndFeel.randomizableColour;
        advancedButton.repaint();
        advancedButton.onClick = [this] { toggleAdvancedPanel(); };
        advancedButton.setTooltip ("Advanced settings");
        addAndMakeVisible (advancedButton);
        advancedHost = std::make_unique<bo::boExpandablePanelHost> (*this, &lookAndFeel, variant.advancedSide);
    }
}

EffectPanel::~EffectPanel()
{
    // Ends the ticks while the meters and the tap that timerCallback uses still exist.
    stopTimer();
}

void EffectPanel::finishConstruction()
{
    if (withInputMeter)
        addAndMakeVisible (inputMeter);

    // Later children lie in front of earlier ones, so the meters are added after the panel's own
    // controls. Ticks that come before bind return at once.
    addAndMakeVisible (outputMeter);
    startTimerHz (30);
}

void EffectPanel::bind (EffectTap effectTap, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix)
{
    // All three are stored before the table attaches. The strip's tag is not touched here, so a
    // new prefix reaches it only with the next setRandomization.
    tap = std::move (effectTap);
    parameters = &tree;
    prefix = idPrefix;

    if (controlTable != nullptr)
        controlTable->attach (tree, prefix);
}

void EffectPanel::resetToDefaults()
{
    if (controlTable != nullptr)
        controlTable->reset();
}

void EffectPanel::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    // Tests the base's stored copies, which the call above has just set. Without a table the strip
    // gets no registry here either, so a panel without one has to do that itself.
    if (lockMap == nullptr || registry == nullptr || controlTable == nullptr)
        return;

    if (withStrip)
        strip.setRegistry (registry);

    // Rows are prepared before they are registered below. The tags depend on the prefix: with
    // fixed tag "wah" and no prefix they are "global" and "wah", with prefix "wah2" they are
    // "global" and "wah2".
    controlTable->prepare (lockMap, controlTags());

    if (withStrip)
        strip.setTags ({ getWorkingTag() });

    controlTable->registerControls (*registry);
}

void EffectPanel::configureControls()
{
    if (controlTable != nullptr)
        controlTable->configure (lookAndFeel.uiScale);
}

void EffectPanel::installRetriggerWrapper()
{
    strip.actionWrapper = [this] (std::function<void()> action)
    {
        // Raised before the action, which then runs at once without waiting for the fade. A tap
        // without this function still gets its action run.
        if (tap.requestRetrigger)
            tap.requestRetrigger();

        action();
    };
}

void EffectPanel::runInsideFade (bo::dsp::TransitionFade& fade, std::function<void()> action, WhenBusy whenBusy)
{
    if (! tap.isBound() || ! tap.enabled())
    {
        action();
        return;
    }

    juce::Component::SafePointer<EffectPanel> safeThis (this);

    // The fade gets its own copy of the action, so the original can still be run below when start
    // refuses because the fade is busy. The safe pointer is tested only when the fade calls back,
    // which may be after the panel is gone.
    if (fade.start ([safeThis, action] { if (safeThis != nullptr) action(); }))
        return;

    if (whenBusy == WhenBusy::runNow)
        action();
}

void EffectPanel::enableClicked()
{
    repaint();

    if (advancedHost != nullptr)
        advancedHost->setOwnerDisabled (! enableToggle.getToggleState());
}

void EffectPanel::toggleAdvancedPanel()
{
    if (! tap.isBound() || parameters == nullptr || advancedHost == nullptr)
        return;

    // The same click closes a shown panel, so at most one is open and a reopened one is built
    // afresh.
    if (advancedHost->getPanel() != nullptr)
    {
        advancedHost->hidePanel();
        return;
    }

    // The panel has to come back already attached: setRandomization below builds the control ids
    // from the prefix stored by its attach step.
    auto panel = createAdvancedPanel();

    if (panel == nullptr)
        return;

    panel->parameterStore = parameterStore;

    for (auto* knob : panel->getKnobs())
        setTextBoxBelow (*knob, 80, 20);

    panel->setRandomization (lockMap, registry);

    if (parameterMenuCallback)
        giveParameterMenuCallback (*panel, parameterMenuCallback);

    // Ownership passes to the host here and the local pointer becomes null, so everything that
    // needs the panel is done above. The disabled state is set explicitly afterwards, since
    // enableClicked passes it on only when the toggle is clicked.
    advancedHost->togglePanel (std::move (panel));
    advancedHost->setOwnerDisabled (! enableToggle.getToggleState());
}

EffectAdvancedPanel* EffectPanel::getAdvancedPanel() const
{
    // Null also when the host holds a panel of another type.
    return advancedHost != nullptr ? dynamic_cast<EffectAdvancedPanel*> (advancedHost->getPanel()) : nullptr;
}

void EffectPanel::positionAdvancedPanel()
{
    if (advancedHost != nullptr)
        advancedHost->positionPanel();
}

void EffectPanel::moved()
{
    positionAdvancedPanel();
}

void EffectPanel::randomise()
{
    if (registry != nullptr)
        registry->randomise (getRandomizationTags(), 1.0f);
}

void EffectPanel::paintOverChildren (juce::Graphics& g)
{
    // Painted after the children, so it dims the controls too; being paint only, it leaves them
    // open to the mouse, and the toggle can be switched on again.
    if (withEnableToggle && ! enableToggle.getToggleState())
        lookAndFeel.fillDisabledOverlay (g, getLocalBounds());
}

float EffectPanel::peakToDb (float peak) noexcept
{
    // A peak of 1 gives 0 dB, 0.5 about -6 dB, and 0.000001 would give -120 and is raised to -100.
    // The test for a positive peak keeps zero out of the logarithm, and sends NaN to -100 as well.
    return peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
}

void EffectPanel::timerCallback()
{
    if (! tap.isBound())
        return;

    const auto show = bo::SettingsManager::getInstance().getDisplaySignalLevels();

    // Sent on every tick and before the early return below, so that the effect also learns when
    // the display is switched off.
    if (tap.setMetering)
        tap.setMetering (show);

    inputMeter.setVisible (show && withInputMeter);
    outputMeter.setVisible (show);

    if (! show)
        return;

    if (tap.enabled())
    {
        inputMeter.setLevel (peakToDb (tap.inputPeak()));
        outputMeter.setLevel (peakToDb (tap.outputPeak()));
    }
    else
    {
        // A switched-off effect may leave old peaks behind, so a fixed level is shown instead of
        // reading them.
        inputMeter.setLevel (-60.0f);
        outputMeter.setLevel (-60.0f);
    }
}

//==================================================================================================
void EffectPanel::layoutFrame (int toggleX)
{
    const auto b = buttonSize();
    const auto k = knobSize();

    group.setBounds (getLocalBounds());
    enableToggle.setBounds (toggleX, scaled (4), b, b);
    strip.setBounds (toggleX + b + scaled (4), scaled (4), strip.getPreferredWidth(), b);
    inputMeter.setBounds (scaled (5), scaled (40), scaled (3), k);
    // The two terms are truncated separately: at a UI scale of 1.5 they are 7 and 4, so the meter
    // starts 11 pixels from the right edge, where scaled (8) would give 12.
    outputMeter.setBounds (getWidth() - scaled (5) - scaled (3), scaled (40), scaled (3), k);
    advancedButton.setBounds (getWidth() - scaled (30), getHeight() - scaled (30), scaled (20), scaled (20));
}

void EffectPanel::setUpChoiceBox (boRandomizableComboBox& box, const juce::StringArray& items, const juce::String& tooltip)
{
    box.addItemList (items, 1);
    // Ids start at 1 because a ComboBox uses 0 for "nothing selected". The notification arrives
    // later through the message loop, so a handler assigned after this call still hears it.
    box.setSelectedId (1, juce::sendNotification);
    box.setTooltip (tooltip);
    addAndMakeVisible (box);
}

void EffectPanel::setUpRange (TwoValueRotarySlider& range, const juce::String& title, const juce::String& suffix, int decimals,
                              const juce::String& tooltip)
{
    range.setName (title);
    range.suffix = suffix;
    range.decimals = decimals;
    range.setTooltip (tooltip);
    addAndMakeVisible (range);
}

//==================================================================================================
namespace
{
    template <typename Attachment, typename Control>
    std::unique_ptr<Attachment> makeAttachment (juce::AudioProcessorValueTreeState* tree, Control& control, const juce::String& id)
    {
        // Checking the id first yields a null pointer the caller can test, rather than an
        // attachment object bound to nothing.
        if (tree == nullptr || tree->getParameter (id) == nullptr)
            return {};

        return std::make_unique<Attachment> (*tree, id, control);
    }
}

std::unique_ptr<EffectPanel::SliderAttachment> EffectPanel::attachment (juce::Slider& knob, const juce::String& id) const
{
    // The caller owns the result, which refers to the control and must be destroyed before it.
    return makeAttachment<SliderAttachment> (parameters, knob, id);
}

std::unique_ptr<EffectPanel::ButtonAttachment> EffectPanel::attachment (juce::Button& toggle, const juce::String& id) const
{
    return makeAttachment<ButtonAttachment> (parameters, toggle, id);
}

std::unique_ptr<EffectPanel::ComboBoxAttachment> EffectPanel::attachment (juce::ComboBox& box, const juce::String& id) const
{
    return makeAttachment<ComboBoxAttachment> (parameters, box, id);
}

std::unique_ptr<TwoValueRotarySliderAttachment> EffectPanel::attachment (TwoValueRotarySlider& range, const juce::String& lowId,
                                                                         const juce::String& highId) const
{
    if (parameters == nullptr)
        return {};

    return std::make_unique<TwoValueRotarySliderAttachment> (*parameters, lowId, highId, range);
}

} // namespace bo::gui
