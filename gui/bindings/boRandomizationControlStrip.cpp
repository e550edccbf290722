/*
 * Provides a gradient bar that turns a click position into an amount, and a strip that places it
 * between a reset button and a modulation toggle. A click is captured with its amount and toggle
 * state, passed through run (and the owner's wrapper, if set), and ends in randomiseAction or
 * resetAction. These work on the registry first, then on modulation, then call the owner. Layout
 * and preferred width share getMetrics, so both follow the look and feel's scale.
 */
#include "boRandomizationControlStrip.h"

#include "core/ModulationManager.h"
#include "gui/boCustomLookAndFeel.h"

boGradientButton::boGradientButton (const juce::String& labelText, const juce::String& tooltip) : label (labelText)
{
    setTooltip (tooltip);
}

float boGradientButton::amountAt (float x) const noexcept
{
    const auto w = (float) getWidth();
    // A press at x = 30 in a bar 120 wide gives 0.25. A width of 0 gives 0 and avoids the
    // division.
    return w > 0.0f ? juce::jlimit (0.0f, 1.0f, x / w) : 0.0f;
}

void boGradientButton::mouseDown (const juce::MouseEvent& e)
{
    // Painting is deferred, so it already sees the amount stored below.
    repaint();

    if (! e.mods.isLeftButtonDown() || getWidth() <= 0)
        return;

    const auto amount = amountAt (e.position.x);
    lastAmount = amount;

    if (registry != nullptr && ! tags.isEmpty())
        registry->randomise (tags, amount);

    if (onClick)
        onClick (amount);
}

void boGradientButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto background = lookAndFeel != nullptr ? lookAndFeel->buttonTrackColour : backgroundColour;
    const auto text = lookAndFeel != nullptr ? lookAndFeel->buttonTextColour : textColour;
    const auto fill = lookAndFeel != nullptr ? lookAndFeel->fillColour : fillColour;

    g.setColour (background);
    g.fillRect (bounds);

    // lastAmount keeps its value after the release, so the pressed state decides whether the fill
    // shows.
    if (isMouseButtonDown() && lastAmount > 0.0f)
    {
        g.setColour (fill);
        g.fillRect (bounds.withWidth (bounds.getWidth() * lastAmount));
    }

    g.setColour (text);

    if (lookAndFeel != nullptr)
        g.setFont (lookAndFeel->getScaledFont());

    g.drawText (label, bounds, juce::Justification::centred, true);

    if (isMouseOver())
    {
        const auto x = juce::jlimit (0.0f, bounds.getWidth(), getMouseXYRelative().toFloat().x);
        g.setColour (fill);
        g.drawVerticalLine ((int) x, 1.0f, bounds.getBottom() - 1.0f);
    }
}

//==================================================================================================
namespace bo
{

boRandomizationControlStrip::boRandomizationControlStrip()
{
    resetButton.setTooltip ("Reset parameters and modulation to defaults");
    affectsModulationToggle.setTooltip ("Randomization affects modulation");

    for (auto* child : std::initializer_list<juce::Component*> { &resetButton, &affectsModulationToggle, &gradientButton })
    {
        addAndMakeVisible (child);
        child->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // The amount and the toggle's state are those of the click, not of the moment the action runs.
    gradientButton.onClick = [this] (float amount)
    {
        const auto affectsModulation = affectsModulationToggle.getToggleState();
        run ([this, amount, affectsModulation] { randomiseAction (amount, affectsModulation); });
    };

    resetButton.onClick = [this] { run ([this] { resetAction(); }); };
}

boRandomizationControlStrip::~boRandomizationControlStrip()
{
    resetButton.setLookAndFeel (nullptr);
    affectsModulationToggle.setLookAndFeel (nullptr);
}

void boRandomizationControlStrip::setCustomLookAndFeel (boCustomLookAndFeel* newLookAndFeel)
{
    lookAndFeel = newLookAndFeel;
    // The gradient button reads colours and font straight from this pointer; the two JUCE buttons
    // need setLookAndFeel to be drawn by it.
    gradientButton.lookAndFeel = newLookAndFeel;
    resetButton.setLookAndFeel (newLookAndFeel);
    affectsModulationToggle.setLookAndFeel (newLookAndFeel);
    // The metrics depend on the look and feel's scale, so the children need new bounds even when
    // the strip's own size is unchanged.
    resized();
    repaint();
}

void boRandomizationControlStrip::setRegistry (RandomizationRegistry* newRegistry)
{
    registry = newRegistry;
    // Read once here: call setRegistry again if the registry is given another modulation manager.
    modulationManager = newRegistry != nullptr ? newRegistry->getModulationManager() : nullptr;
}

void boRandomizationControlStrip::setTags (const juce::StringArray& newTags)
{
    // The gradient button gets no registry of its own here: a click randomises once, through the
    // strip's action (and so through the owner's action wrapper).
    tags = newTags;
}

boRandomizationControlStrip::Metrics boRandomizationControlStrip::getMetrics() const
{
    const auto designWidth = preferredGradientWidth > 0 ? preferredGradientWidth : 40;

    if (lookAndFeel == nullptr)
        return { 24, 2, designWidth, 4 };

    const auto s = lookAndFeel->uiScale;
    // Each measure is truncated by itself. At scale 1.5 the gap is 3, the default gradient 60 and
    // the inset 6.
    return { (int) (s * lookAndFeel->buttonSize), (int) (s * 2.0f), (int) (s * (float) designWidth), (int) (s * 4.0f) };
}

int boRandomizationControlStrip::getPreferredWidth() const
{
    const auto m = getMetrics();
    // Must match resized. Without a look and feel: 2 * 24 + 2 * 2 + 40 - 4 = 88, and the toggle
    // there starts at 64 and is 24 wide, which also ends at 88.
    return 2 * m.button + 2 * m.gap + m.gradient - m.inset;
}

void boRandomizationControlStrip::resized()
{
    const auto m = getMetrics();
    resetButton.setBounds (0, 0, m.button, m.button);
    // The look and feel draws button backgrounds 4 design units in from the top and left. Lowering
    // the gradient and pulling the toggle left by that inset lines up the visible parts and keeps
    // the visible gaps equal.
    gradientButton.setBounds (m.button + m.gap, m.inset, m.gradient, m.button - m.inset);
    affectsModulationToggle.setBounds (m.button + m.gap + m.gradient + m.gap - m.inset, 0, m.button, m.button);
}

void boRandomizationControlStrip::run (std::function<void()> action)
{
    if (actionWrapper)
        actionWrapper (std::move (action));
    else
        action();
}

void boRandomizationControlStrip::randomiseAction (float amount, bool affectsModulation)
{
    if (registry != nullptr)
    {
        registry->randomise (tags, amount);

        // The flag true limits the ids to unlocked parameters; resetAction passes false and so
        // reaches locked ones too.
        if (affectsModulation && modulationManager != nullptr)
            for (const auto& id : registry->collectParameterIds (tags, true))
                randomiseModulation (id, amount);
    }

    if (onRandomize)
        onRandomize (amount);
}

void boRandomizationControlStrip::resetAction()
{
    if (registry != nullptr)
    {
        registry->resetToDefaults (tags);

        if (modulationManager != nullptr)
            for (const auto& id : registry->collectParameterIds (tags, false))
                modulationManager->removeModulation (id);
    }

    if (onReset)
        onReset();
}

void boRandomizationControlStrip::randomiseModulation (const juce::String& parameterId, float amount)
{
    if (modulationManager != nullptr)
        RandomizationRegistry::randomiseModulation (*modulationManager, parameterId, amount);
}

} // namespace bo
