#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** Shows one small panel (settings, about) centred over a whole component (the editor) on a dark
    translucent backdrop, at the panel's design size times the UI scale. A click on the backdrop
    calls onClickOutside (after the click, asynchronously); the owner usually hides the overlay
    there. While shown it follows the covered component's size, taking the scale from getScale.

    Not modal in the framework's sense: it covers the component and takes the clicks outside the
    panel. It does not own the panel. The owner creates it on first use and then only shows and
    hides it. Message thread only. */
class boModalOverlay : public juce::Component,
                       private juce::ComponentListener
{
public:
    static std::unique_ptr<boModalOverlay> create();

    boModalOverlay();
    ~boModalOverlay() override;

    /** The panel to show (not owned; may be null) and its design size. */
    void setContent (juce::Component* component, int width, int height);

    /** Covers parent (added as its child) and listens to its resizes. */
    void showOver (juce::Component& parent);

    /** Hides the overlay and takes it off its parent; the parent is remembered. */
    void hide();

    /** Centres the panel at its design size times scale. */
    void layoutContent();

    /** The panel's holder, centred in the overlay. */
    juce::Component& getWrapper() noexcept { return wrapper; }

    std::function<void()> onClickOutside;
    std::function<float()> getScale;
    float scale = 1.0f;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** Holder of the panel: takes no clicks itself, passes them to the panel. */
    class ScaleWrapper : public juce::Component
    {
    };

    ScaleWrapper wrapper;
    juce::Component* shownComponent = nullptr;
    juce::Component::SafePointer<juce::Component> attachedParent;
    int contentWidth = 400, contentHeight = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boModalOverlay)
};
