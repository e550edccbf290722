#include "gui/boDesktopTooltip.h"

#include "gui/boCustomLookAndFeel.h"

boDesktopTooltip::boDesktopTooltip (boCustomLookAndFeel* lookAndFeelToUse)
    : tooltipLookAndFeel (lookAndFeelToUse),
      lastPressCount (juce::Desktop::getInstance().getMouseButtonClickCounter())
{
    setInterceptsMouseClicks (false, false);
}

boDesktopTooltip::~boDesktopTooltip()
{
    hideTip();
}

namespace
{
    juce::String tipOf (juce::Component* component)
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (component))
            return client->getTooltip();

        return {};
    }
}

void boDesktopTooltip::poll()
{
    if (! enabled)
        return;

    auto& desktop = juce::Desktop::getInstance();
    const auto source = desktop.getMainMouseSource();
    auto* hovered = source.getComponentUnderMouse();
    const auto presses = desktop.getMouseButtonClickCounter();
    const auto pressed = presses != lastPressCount;
    lastPressCount = presses;

    // The position is a round trip to the window system. It matters only over a component with a
    // tip, or while a tip shows or waits; otherwise pollAt would only remember the component.
    if (! isVisible() && ! isTimerRunning() && tipOf (hovered).isEmpty())
    {
        lastHovered = hovered;

        if (hovered != pressedOn.getComponent())
            pressedOn = nullptr;

        return;
    }

    pollAt (hovered, source.getScreenPosition().roundToInt(), pressed);
}

bool boDesktopTooltip::mayShowTipFor (const juce::Component* hovered)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();

    if (modal == nullptr)
        return true;

    return hovered != nullptr && dynamic_cast<juce::CallOutBox*> (modal) != nullptr && modal->isParentOf (hovered);
}

void boDesktopTooltip::pollAt (juce::Component* hovered, juce::Point<int> position, bool pressed)
{
    if (pressed)
        pressedOn = hovered;
    else if (hovered != pressedOn.getComponent())
        pressedOn = nullptr;

    const auto moved = (int) lastPolled.getDistanceFrom (position);
    lastPolled = position;
    auto tip = tipOf (hovered);
    const auto sameComponent = hovered == lastHovered.getComponent();

    // A pressed control, and anything outside an open menu, dialog or call-out box, counts as a
    // component without a tip: a tip showing goes, none is scheduled.
    if (tip.isNotEmpty() && (hovered == pressedOn.getComponent() || ! mayShowTipFor (hovered)))
        tip.clear();

    if (tip.isNotEmpty() && sameComponent && moved <= 4)
        return;

    if (! sameComponent || tip.isEmpty())
        hideTip();

    if (tip.isNotEmpty() && ! isVisible())
    {
        pendingText = tip;
        anchor = position;
        delayStartMs = juce::Time::getMillisecondCounter();
        startTimer (delayMs);
    }

    lastHovered = hovered;
}

void boDesktopTooltip::timerCallback()
{
    // The framework's timers can fire a little early (by up to the timer thread's last sleep):
    // the tip waits out the rest of its delay.
    const auto waited = (int) (juce::Time::getMillisecondCounter() - delayStartMs);

    if (waited < delayMs)
    {
        startTimer (delayMs - waited);
        return;
    }

    stopTimer();
    showTip();
}

juce::Rectangle<int> boDesktopTooltip::placeTip (juce::Point<int> tipSize, juce::Point<int> anchor, juce::Rectangle<int> area,
                                                 const juce::Rectangle<int>* callOutBox, int e)
{
    const auto W = tipSize.x, H = tipSize.y;
    auto x = anchor.x, y = anchor.y + 4 * e;

    if (callOutBox != nullptr)
    {
        const auto& b = *callOutBox;

        if (area.getBottom() - b.getBottom() >= H + e)
        {
            x = b.getX() + b.getWidth() / 2 - W / 2;
            y = b.getBottom() + e;
        }
        else if (b.getY() - area.getY() >= H + e)
        {
            x = b.getX() + b.getWidth() / 2 - W / 2;
            y = b.getY() - H - e;
        }
        else if (area.getRight() - b.getRight() >= W + e)
        {
            x = b.getRight() + e;
            y = b.getY() + b.getHeight() / 2 - H / 2;
        }
        else if (b.getX() - area.getX() >= W + e)
        {
            x = b.getX() - W - e;
            y = b.getY() + b.getHeight() / 2 - H / 2;
        }
    }
    else if (anchor.y + 4 * e + H > area.getBottom())
    {
        y = anchor.y - H - e;
    }

    x = x < area.getX() ? area.getX() : juce::jmin (x, area.getRight() - W);
    y = y < area.getY() ? area.getY() : juce::jmin (y, area.getBottom() - H);
    return { x, y, W, H };
}

void boDesktopTooltip::showTip()
{
    // A menu or dialog may have opened during the delay.
    if (pendingText.isEmpty() || ! mayShowTipFor (lastHovered.getComponent()))
        return;

    shownText = pendingText;

    // The control may have gone during the delay; then the safe pointer is null.
    juce::Rectangle<int> boxBounds;
    const juce::Rectangle<int>* box = nullptr;

    if (lastHovered != nullptr)
        if (auto* callOut = lastHovered->findParentComponentOfClass<juce::CallOutBox>())
            box = &(boxBounds = callOut->getScreenBounds());

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (anchor);

    if (display == nullptr)
        return;   // no screen to show it on

    const auto s = tooltipLookAndFeel != nullptr ? tooltipLookAndFeel->uiScale : 1.0f;
    const auto font = tooltipLookAndFeel != nullptr ? tooltipLookAndFeel->getScaledFont() : juce::Font (14.0f);
    const auto p = (int) (20.0f * s), q = (int) (16.0f * s), e = (int) (5.0f * s);

    const auto lines = juce::StringArray::fromLines (shownText);
    auto widest = 0;

    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidth (line));

    const juce::Point<int> size (p + widest, q + (int) font.getHeight() * lines.size());

    setBounds (placeTip (size, anchor, display->userArea, box, e));

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresMouseClicks
                      | juce::ComponentPeer::windowIgnoresKeyPresses);

    setVisible (true);
    setAlwaysOnTop (true);
    toFront (false);
    repaint();
}

void boDesktopTooltip::hideTip()
{
    stopTimer();

    if (isVisible())
    {
        const auto area = getScreenBounds();
        setVisible (false);
        removeFromDesktop();

        // Hidden just after a drop-down list opened, a tip's pixels were seen to stay on the
        // editor beneath (X11, no window manager): the window system's request to redraw the
        // uncovered area did not always reach the editor. The program's own windows under the tip
        // repaint that area themselves.
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->repaint (peer->globalToLocal (area.toFloat()).getSmallestIntegerContainer());
    }

    shownText.clear();
}

void boDesktopTooltip::paint (juce::Graphics& g)
{
    if (tooltipLookAndFeel != nullptr)
        tooltipLookAndFeel->drawTooltip (g, shownText, getWidth(), getHeight());
    else
        getLookAndFeel().drawTooltip (g, shownText, getWidth(), getHeight());
}
