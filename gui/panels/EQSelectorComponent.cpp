/*
 * Holds a graphic and a parametric equaliser view in one panel and shows one of them at a time.
 * attachToEqualisers() creates both views, binds them, the enable toggle and the mode box, and
 * reads the starting mode; until then `bound` is false and the editing calls do nothing. After
 * that `mode` (0 graphic, 1 parametric) decides which view is visible, which one randomise, reset
 * and the curve or band actions reach, and which equaliser feeds the meters.
 */
#include "EQSelectorComponent.h"

#include "core/BoEffectAudioProcessor.h"
#include "core/SettingsManager.h"
#include "gui/views/GraphicEQComponent.h"
#include "gui/views/ParametricEQComponent.h"

namespace bo::gui
{

EQSelectorComponent::EQSelectorComponent (const PanelContext& context)
    : EffectPanel (context, { {}, "eq", "Enable/disable EQ processing", false })
{
    enableToggle.setButtonText ("EQ");

    modeBox.addItem ("Graphic EQ", 1);
    modeBox.addItem ("Parametric EQ", 2);
    // Box ids are the mode plus one, because a JUCE combo box uses 0 for no selection.
    modeBox.setSelectedId (1, juce::dontSendNotification);
    modeBox.defaultValue = 1;
    modeBox.setTooltip ("Switch between Graphic EQ and Parametric EQ modes");
    modeBox.onChange = [this] { modeChanged(); };
    addAndMakeVisible (modeBox);

    finishConstruction();
}

EQSelectorComponent::~EQSelectorComponent()
{
    // The timer stops first so that no callback meets half-released members. The attachments are
    // released while the box and the toggle they are tied to still exist.
    stopTimer();
    parametricView.reset();
    graphicView.reset();
    modeAttachment.reset();
    enableAttachment.reset();
}

void EQSelectorComponent::attach (BoEffectAudioProcessor& processor, const juce::String& group, const juce::String& graphicPrefix,
                                  const juce::String& parametricPrefix)
{
    auto& chain = processor.getEffectChain();
    attachToEqualisers (processor, group, graphicPrefix, parametricPrefix, chain.getGraphicEQ (1), chain.getParametricEQ (1));
}

void EQSelectorComponent::attachToEqualisers (BoEffectAudioProcessor& processor, const juce::String& group,
                                              const juce::String& graphicPrefix, const juce::String& parametricPrefix,
                                              bo::dsp::GraphicEQ& graphic, bo::dsp::ParametricEQ& parametric)
{
    // Binding happens once; a later call returns here and keeps the first equalisers. The
    // parameter `group` is the stem of the ids and hides the member of that name which resized()
    // lays out.
    if (bound)
        return;

    auto& tree = processor.getParameters();
    parameters = &tree;
    groupId = group;
    graphicEQ = &graphic;
    parametricEQ = &parametric;

    const auto setUpView = [&] (RandomizableEffectComponent& view)
    {
        // addChildComponent() adds the view without showing it; showViewOfMode() makes one visible
        // at the end.
        addChildComponent (view);
        view.parameterStore = &processor.getParameterRandomizableStore();
        view.configureControls();
        view.setRandomization (&processor.getRandomizableMap(), &processor.getRandomizationRegistry());
        view.setModulationManager (&processor.getModulationManager());
    };

    graphicView = std::make_unique<GraphicEQComponent> (lookAndFeel);
    graphicView->attach (graphic, tree, graphicPrefix, groupId);
    setUpView (*graphicView);

    parametricView = std::make_unique<ParametricEQComponent> (lookAndFeel);
    parametricView->attach (parametric, tree, parametricPrefix, groupId);
    setUpView (*parametricView);

    const auto enabledId = groupId + "Enabled";
    enableToggle.parameterId = enabledId;
    enableToggle.updateRandomizableProperty();
    enableToggle.tags = { "global", "tone" };
    // Makes a reset switch the equaliser off.
    enableToggle.defaultValue = false;
    enableToggle.lockMap = &processor.getRandomizableMap();
    enableToggle.updateRandomizableProperty();

    const auto modeId = groupId + "Mode";
    enableAttachment = attachment (enableToggle, enabledId);
    modeAttachment = attachment (modeBox, modeId);

    // Read straight from the tree, since modeChanged() ignores the box while `bound` is still
    // false. The value is limited to 0 or 1, so a stored 1 shows the parametric view and matches
    // box id 2.
    if (auto* raw = tree.getRawParameterValue (modeId))
        mode = juce::jlimit (0, 1, (int) raw->load());

    if (auto* enabled = tree.getParameter (enabledId))
    {
        const auto disabled = enabled->getValue() <= 0.5f;
        graphicView->repaint();
        parametricView->setOwnerDisabled (disabled);
    }

    bound = true;
    showViewOfMode();

    // The views overlap the toggle and the box, which have to lie on top to be seen and clicked.
    // The argument false leaves the keyboard focus where it is.
    modeBox.toFront (false);
    enableToggle.toFront (false);
    modeBox.toFront (false);
    resized();
}

void EQSelectorComponent::showViewOfMode()
{
    graphicView->setVisible (mode == 0);
    parametricView->setVisible (mode == 1);
}

void EQSelectorComponent::modeChanged()
{
    const auto id = modeBox.getSelectedId();

    // Skips an empty selection, changes made while binding, and the mode already shown: with mode
    // 1, id 2 changes nothing.
    if (id <= 0 || ! bound || id == mode + 1)
        return;

    mode = id - 1;
    showViewOfMode();
    modeBox.toFront (false);
    resized();
}

void EQSelectorComponent::enableClicked()
{
    const auto disabled = ! enableToggle.getToggleState();

    if (graphicView != nullptr)
        graphicView->repaint();

    // The parametric view is told the state; the graphic one is only repainted.
    if (parametricView != nullptr)
        parametricView->setOwnerDisabled (disabled);

    repaint();
}

void EQSelectorComponent::randomise()
{
    if (! bound)
        return;

    // Only the visible view is changed; the hidden one keeps its settings.
    if (mode == 0)
        graphicView->randomise();
    else
        parametricView->randomise();
}

void EQSelectorComponent::resetToDefaults()
{
    if (! bound)
        return;

    // Sent synchronously, so the toggle's listeners have run before the view is reset. Only the
    // view of the current mode is reset.
    enableToggle.setToggleState (enableToggle.defaultValue, juce::sendNotificationSync);

    if (mode == 0)
        graphicView->resetToDefaults();
    else
        parametricView->resetToDefaults();
}

void EQSelectorComponent::setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry)
{
    // Calls RandomizableEffectComponent directly and not EffectPanel's version, then registers the
    // toggle itself.
    RandomizableEffectComponent::setRandomization (newLockMap, newRegistry);

    if (registry != nullptr)
        registry->registerButton (&enableToggle);

    // The views exist only after binding, so a call made earlier skips them; attachToEqualisers()
    // hands them the processor's map and registry itself.
    for (auto* view : { static_cast<RandomizableEffectComponent*> (graphicView.get()), static_cast<RandomizableEffectComponent*> (parametricView.get()) })
        if (view != nullptr)
            view->setRandomization (newLockMap, newRegistry);
}

void EQSelectorComponent::configureControls()
{
    registerButton (&enableToggle, enableToggle.parameterId);
}

void EQSelectorComponent::randomiseGraphicCurve()
{
    // Does nothing while the other mode is shown, as do the three methods below, so an action
    // never alters a hidden view.
    if (bound && mode == 0)
        graphicView->randomiseCurve();
}

void EQSelectorComponent::initGraphicCurve()
{
    if (bound && mode == 0)
        graphicView->initCurve();
}

void EQSelectorComponent::randomiseParametricBands (float amount)
{
    if (bound && mode == 1)
        parametricView->randomiseBands (amount);
}

void EQSelectorComponent::initParametricBands()
{
    if (bound && mode == 1)
        parametricView->initBands();
}

void EQSelectorComponent::timerCallback()
{
    const auto show = bo::SettingsManager::getInstance().getDisplaySignalLevels();
    inputMeter.setVisible (show);
    outputMeter.setVisible (show);

    // Both equalisers get the flag, not just the visible one, so a change of mode needs no further
    // switching.
    if (graphicEQ != nullptr)
        graphicEQ->meteringEnabled.exchange (show);

    if (parametricEQ != nullptr)
        parametricEQ->meteringEnabled.exchange (show);

    if (! show)
        return;

    bo::dsp::EqualiserFrame* source = nullptr;

    if (mode == 0 && graphicEQ != nullptr && graphicEQ->isEnabled())
        source = graphicEQ;
    else if (mode == 1 && parametricEQ != nullptr && parametricEQ->isEnabled())
        source = parametricEQ;

    // An equaliser that is switched off leaves no source, and the meters are set to -60 dB so that
    // they do not hold their last level.
    if (source == nullptr)
    {
        inputMeter.setLevel (-60.0f);
        outputMeter.setLevel (-60.0f);
        return;
    }

    // Relaxed loads are enough, as each peak is a single value for display and orders no other
    // data.
    inputMeter.setLevel (peakToDb (source->inputPeak.load (std::memory_order_relaxed)));
    outputMeter.setLevel (peakToDb (source->outputPeak.load (std::memory_order_relaxed)));
}

void EQSelectorComponent::resized()
{
    const auto w = getWidth(), h = getHeight(), f = scaled (5), k = knobSize();

    group.setBounds (getLocalBounds());
    enableToggle.setBounds (scaled (4), scaled (4), buttonSize(), buttonSize());
    modeBox.setBounds (w - scaled (120) - scaled (4), scaled (4), scaled (120), scaled (22));

    // The width is w - 3 * f, held at zero or above for a very narrow panel: 500 wide with f = 5
    // gives 485.
    if (graphicView != nullptr)
        graphicView->setBounds (f, 0, juce::jmax (0, juce::jmax (0, w - f) - f - f), h);

    if (parametricView != nullptr)
        parametricView->setBounds (0, 0, w, h);

    inputMeter.setBounds (f, scaled (40), scaled (3), k);
    outputMeter.setBounds (w - f - scaled (3), scaled (40), scaled (3), k);
    // The parametric view covers the whole panel, so the meters are raised above it after each
    // layout.
    inputMeter.toFront (false);
    outputMeter.toFront (false);
}

} // namespace bo::gui
