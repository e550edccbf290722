#include "gui/CallOut.h"

namespace bo::gui::callout
{
namespace
{
class Owner;

/** The box, knowing the owner that holds it and its content, and the area it points at. */
class Box final : public juce::CallOutBox
{
public:
    Box (Owner& o, juce::Component& content, juce::Rectangle<int> area, juce::Component* parent)
        : juce::CallOutBox (content, area, parent), owner (o), target (area)
    {
    }

    Owner& owner;
    const juce::Rectangle<int> target;
};

/** Holds the content and the box for as long as the box's modal state lasts: the framework's modal
    manager owns it as the box's modal callback, tells it when the box has closed (after the event
    that closed it) and deletes it afterwards. Unlike the framework's own holder it runs no
    foreground poll. */
class Owner final : public juce::ModalComponentManager::Callback
{
public:
    Owner (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area, juce::Component* parent)
        : content (std::move (c)), box (std::make_unique<Box> (*this, *content, area, parent))
    {
    }

    void modalStateFinished (int) override { release(); }

    /** Deletes the box, then its content; the owner itself stays until the modal manager is done. */
    void release()
    {
        box.reset();
        content.reset();
    }

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<Box> box;
};
} // namespace

juce::Component* keepInsideFor (juce::Component& owner)
{
    return juce::Desktop::canUseSemiTransparentWindows() ? nullptr : &owner;
}

juce::CallOutBox& launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea, juce::Component* keepInside)
{
    jassert (content != nullptr);

    auto* parent = keepInside != nullptr ? keepInside->getTopLevelComponent() : nullptr;
    const auto area = parent != nullptr ? parent->getLocalArea (nullptr, screenArea) : screenArea;
    auto* owner = new Owner (std::move (content), area, parent);
    auto& box = *owner->box;

    if (parent != nullptr)
    {
        // The framework fits a child box into its whole parent; keep it over the given component.
        const auto fit = parent->getLocalArea (keepInside, keepInside->getLocalBounds()).getIntersection (parent->getLocalBounds());
        box.updatePosition (area, fit);
        box.toFront (false);
    }

    box.setVisible (true);
    box.enterModalState (true, owner);   // the modal manager owns the owner from here on
    return box;
}

juce::Rectangle<int> targetAreaOf (const juce::CallOutBox& box)
{
    if (auto* ours = dynamic_cast<const Box*> (&box))
        return ours->target;

    return {};
}

void closeNow (juce::CallOutBox& box)
{
    auto* ours = dynamic_cast<Box*> (&box);

    if (ours == nullptr)
        return;

    if (box.isCurrentlyModal (false))
        box.exitModalState (0);

    ours->owner.release();
}

} // namespace bo::gui::callout
