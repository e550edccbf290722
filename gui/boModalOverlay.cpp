/*
 * Lays a shaded layer over a parent component and centres a borrowed panel on it, sized from the
 * panel's design size times scale. setContent supplies the panel, showOver attaches to the parent
 * and hide detaches again. In between, the parent's resizes arrive through the component listener,
 * whose setBounds leads through resized to layoutContent.
 */
#include "gui/boModalOverlay.h"
#include "gui/FixedColours.h"

std::unique_ptr<boModalOverlay> boModalOverlay::create()
{
    return std::make_unique<boModalOverlay>();
}

boModalOverlay::boModalOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    wrapper.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (wrapper);
}

boModalOverlay::~boModalOverlay()
{
    // The safe pointer is null when the parent was deleted first, so nothing is called on a dead
    // parent.
    if (attachedParent != nullptr)
        attachedParent->removeComponentListener (this);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void boModalOverlay::setContent (juce::Component* component, int width, int height)
{
    shownComponent = component;
    contentWidth = width;
    contentHeight = height;

    if (component != nullptr)
    {
        wrapper.addAndMakeVisible (component);
        component->setBounds (0, 0, width, height);
        layoutContent();
    }
}

void boModalOverlay::showOver (juce::Component& parent)
{
    if (attachedParent != nullptr && attachedParent != &parent)
        attachedParent->removeComponentListener (this);

    attachedParent = &parent;
    parent.addComponentListener (this);
    parent.addAndMakeVisible (this);
    setBounds (parent.getLocalBounds());
    toFront (true);
    layoutContent();
}

void boModalOverlay::hide()
{
    setVisible (false);

    if (attachedParent != nullptr)
        attachedParent->removeComponentListener (this);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void boModalOverlay::layoutContent()
{
    if (shownComponent == nullptr)
        return;

    // The casts drop fractions. 400 x 300 at scale 1.5 gives 600 x 450, which an overlay of 1000 x
    // 800 places at (200, 175).
    const auto w = (int) ((float) contentWidth * scale);
    const auto h = (int) ((float) contentHeight * scale);

    wrapper.setTransform ({});
    wrapper.setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
    shownComponent->setBounds (0, 0, w, h);
}

void boModalOverlay::mouseDown (const juce::MouseEvent& e)
{
    // The wrapper takes no clicks itself, so a press there that misses the panel lands here and
    // must not count as outside.
    if (wrapper.getBounds().contains (e.getPosition()) || ! onClickOutside)
        return;

    // After the click has been handled: the action usually hides this overlay.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<boModalOverlay> (this)]
                                     {
                                         // The overlay may be deleted, or its callback cleared,
                                         // before this message runs.
                                         if (safe != nullptr && safe->onClickOutside)
                                             safe->onClickOutside();
                                     });
}

void boModalOverlay::visibilityChanged()
{
    if (isVisible())
        layoutContent();
}

void boModalOverlay::paint (juce::Graphics& g)
{
    g.fillAll (bo::gui::colours::modalShade());
}

void boModalOverlay::resized()
{
    layoutContent();
}

void boModalOverlay::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || &component != attachedParent.getComponent() || ! isVisible())
        return;

    // The scale must be fresh before setBounds, because the layout that follows from it reads the
    // scale.
    if (getScale)
        scale = getScale();

    setBounds (component.getLocalBounds());
    toFront (true);
}
