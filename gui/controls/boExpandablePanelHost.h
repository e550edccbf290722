#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

class boCustomLookAndFeel;

namespace bo
{

/** Shows a panel's "advanced" panel floating on the editor's top-level component, joined to the
    panel that owns it (below it or to its right), dims the rest of the scrolling tab area around
    the two, and closes the advanced panel when the user clicks anywhere else.

    Held by value in the owning panel, which fills in itself, its look and feel and the side:

        bo::boExpandablePanelHost advancedHost { *this, &lookAndFeel, bo::boExpandablePanelHost::below };

        void onAdvancedButton()   // a new advanced panel each time, so it shows the current values
        {
            advancedHost.togglePanel (std::make_unique<MyAdvancedPanel> (...));
            advancedHost.setOwnerDisabled (! enableButton.getToggleState());
        }

    and calls setOwnerDisabled again whenever its enable toggle changes. The advanced panel lives
    only while shown; getPanel() tells whether it is. While shown the host follows the owner: when
    the owner or any of its parents moves or resizes (the tab scrolls, the editor is resized), the
    panel and the dimming are placed again. Owners may also call positionPanel themselves.

    The host talks to the advanced panel only through ConnectionLineInterface (boAdvancedPanel
    implements it). A click outside is carried out through a posted message holding weak
    references to the owner and the host, so deleting either first is harmless. Message thread
    only. */
class boExpandablePanelHost
{
public:
    /** Where the advanced panel opens. */
    enum Side { below = 0, right = 1 };

    /** What the host asks of an advanced panel; every operation does nothing unless overridden. */
    class ConnectionLineInterface
    {
    public:
        virtual ~ConnectionLineInterface() = default;

        /** For a panel to the right: how far above the panel's bottom the owner's title band ends. */
        virtual void setConnectionLineY (int) {}

        /** The owner's effect is switched off (true) or on: the panel greys itself out. */
        virtual void setOwnerDisabled (bool) {}

        /** For a panel below: the owner's width, the part of the top edge left open to join the two. */
        virtual void setConnectionLineX (int) {}

        /** The panel sets its own size from the look and feel and lays itself out; the host calls
            it before every placement. */
        virtual void updateSize() {}
    };

    /** Listens to every click on the top-level component and its children while a panel is shown. */
    class ClickOutsideDetector : public juce::MouseListener
    {
    public:
        explicit ClickOutsideDetector (boExpandablePanelHost& hostToUse) : host (hostToUse) {}

        /** A click that is neither on the owner nor on the panel (nor inside them) asks the host to
            close; the click itself still reaches its target. */
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        boExpandablePanelHost& host;
    };

    /** The dimming over the tab area, with holes where the owner and the panel are: clicks in the
        holes pass through, clicks on the dimmed area are taken and close the panel. */
    class DarkeningOverlay : public juce::Component
    {
    public:
        explicit DarkeningOverlay (boExpandablePanelHost& hostToUse);

        void mouseDown (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;

    private:
        /** The owner's and, when shown, the panel's rectangle in the overlay's coordinates. */
        juce::Rectangle<int> ownerArea() const;
        juce::Rectangle<int> panelArea() const;

        boExpandablePanelHost& host;
    };

    boExpandablePanelHost (juce::Component& owner, boCustomLookAndFeel* lookAndFeel, int side);
    ~boExpandablePanelHost();

    /** Closes a shown panel (the new one is then discarded); otherwise shows the new one: adds it
        to the owner's top-level component with the owner's look and feel, places it, and adds the
        dimming and the click detector. */
    void togglePanel (std::unique_ptr<juce::Component> newPanel);

    /** Removes and deletes the detector, the dimming and the panel (each only when present). */
    void hidePanel();

    /** Places the panel next to the owner (after asking it to size itself), tells it where it
        meets the owner, and places the dimming again. Nothing without a panel. */
    void positionPanel();

    /** Places the dimming over the first viewport above the owner, leaving small margins at its
        edges, or over the whole top-level component when there is no viewport. */
    void coverViewport();

    /** Stores the owner's disabled state and hands it to the shown panel. */
    void setOwnerDisabled (bool disabled);

    /** Posts a close request: when it arrives and owner and host still exist, onClose runs and
        the panel is hidden. */
    void requestClose();

    /** Called before a click outside closes the panel; empty unless the owner sets it. */
    std::function<void()> onClose;

    juce::Component* getPanel() const noexcept                { return panel.get(); }
    juce::Component& getOwner() const noexcept                { return owner; }
    int getSide() const noexcept                              { return side; }
    bool isOwnerDisabled() const noexcept                     { return ownerDisabled; }
    DarkeningOverlay* getOverlay() const noexcept             { return overlay.get(); }
    ClickOutsideDetector* getDetector() const noexcept        { return detector.get(); }

    /** Clears the look and feel of the component and of all its descendants. */
    static void clearLookAndFeelRecursively (juce::Component& component);

private:
    /** Places the panel again whenever the owner or one of its parents moves or resizes. */
    class OwnerWatcher : public juce::ComponentMovementWatcher
    {
    public:
        OwnerWatcher (boExpandablePanelHost& hostToUse) : juce::ComponentMovementWatcher (&hostToUse.owner), host (hostToUse) {}

        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;

        void componentMovedOrResized (bool, bool) override   { host.positionPanel(); }
        void componentPeerChanged() override                 {}
        void componentVisibilityChanged() override           {}

    private:
        boExpandablePanelHost& host;
    };

    juce::Component* getTopLevel() const { return owner.getTopLevelComponent(); }
    int scaled (float designUnits) const;

    juce::Component& owner;
    boCustomLookAndFeel* lookAndFeel;
    int side;
    std::unique_ptr<juce::Component> panel;
    bool ownerDisabled = false;
    std::unique_ptr<ClickOutsideDetector> detector;
    juce::Component::SafePointer<juce::Component> listenedComponent;
    std::unique_ptr<DarkeningOverlay> overlay;
    std::unique_ptr<OwnerWatcher> watcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (boExpandablePanelHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boExpandablePanelHost)
};

} // namespace bo
