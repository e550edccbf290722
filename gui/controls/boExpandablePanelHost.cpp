/*
 * Shows a panel above a dimming layer on the owner's top-level component and takes both away
 * again. togglePanel builds the panel, the dimming, the click listener and the movement watcher in
 * that order, and hidePanel starts its teardown with the watcher and ends with the panel. Clicks
 * outside reach requestClose, which defers the closing to a later message. Positions go through
 * screen coordinates, because owner and panel sit in different branches of the component tree.
 */
#include "boExpandablePanelHost.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo
{

namespace
{
    /** Where other lies, in the coordinates of reference (both taken from screen bounds). */
    juce::Rectangle<int> relativeBounds (const juce::Component& other, const juce::Component& reference)
    {
        return other.getScreenBounds() - reference.getScreenPosition();
    }
}

//==================================================================================================
void boExpandablePanelHost::ClickOutsideDetector::mouseDown (const juce::MouseEvent& e)
{
    const auto* panel = host.getPanel();

    // Climbs from the clicked component, so a click on a child control counts as inside. The owner
    // is exempt because a button in it may call togglePanel on release: had the press closed the
    // panel already, that call would open it again.
    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (c == &host.getOwner() || (panel != nullptr && c == panel))
            return;

    host.requestClose();
}

//==================================================================================================
boExpandablePanelHost::DarkeningOverlay::DarkeningOverlay (boExpandablePanelHost& hostToUse) : host (hostToUse)
{
    setInterceptsMouseClicks (true, false);
}

juce::Rectangle<int> boExpandablePanelHost::DarkeningOverlay::ownerArea() const
{
    return relativeBounds (host.getOwner(), *this);
}

juce::Rectangle<int> boExpandablePanelHost::DarkeningOverlay::panelArea() const
{
    auto* panel = host.getPanel();
    // An empty rectangle contains no point, so without a visible panel hitTest and paint see no
    // second hole.
    return panel != nullptr && panel->isVisible() ? relativeBounds (*panel, *this) : juce::Rectangle<int>();
}

void boExpandablePanelHost::DarkeningOverlay::mouseDown (const juce::MouseEvent&)
{
    host.requestClose();
}

bool boExpandablePanelHost::DarkeningOverlay::hitTest (int x, int y)
{
    // Answering false makes JUCE look for a target beneath the overlay, which is how the owner's
    // controls stay usable.
    return ! ownerArea().contains (x, y) && ! panelArea().contains (x, y);
}

void boExpandablePanelHost::DarkeningOverlay::paint (juce::Graphics& g)
{
    juce::Path area;
    // Even-odd filling turns the inner rectangles into holes; with non-zero winding they would be
    // filled like the rest.
    area.setUsingNonZeroWinding (false);
    area.addRectangle (getLocalBounds());
    area.addRectangle (ownerArea());

    if (const auto hole = panelArea(); ! hole.isEmpty())
        area.addRectangle (hole);

    g.setColour (gui::colours::dimmingShade());
    g.fillPath (area);
}

//==================================================================================================
boExpandablePanelHost::boExpandablePanelHost (juce::Component& ownerToUse, boCustomLookAndFeel* lookAndFeelToUse, int sideToUse)
    : owner (ownerToUse), lookAndFeel (lookAndFeelToUse), side (sideToUse)
{
}

boExpandablePanelHost::~boExpandablePanelHost()
{
    // The top-level component can outlive this host, so the listener and the overlay, which both
    // refer back to it, must be detached here.
    hidePanel();
}

int boExpandablePanelHost::scaled (float designUnits) const
{
    return (int) (designUnits * (lookAndFeel != nullptr ? lookAndFeel->uiScale : 1.0f));
}

void boExpandablePanelHost::togglePanel (std::unique_ptr<juce::Component> newPanel)
{
    if (panel != nullptr)
    {
        hidePanel();
        return;
    }

    if (newPanel == nullptr)
        return;

    panel = std::move (newPanel);
    // Set before positionPanel, since updateSize may take its scale from the look and feel.
    panel->setLookAndFeel (lookAndFeel);

    auto* top = getTopLevel();
    top->addAndMakeVisible (*panel);
    // No overlay exists yet on this first placement, so the dimming is placed separately below.
    positionPanel();

    if (overlay == nullptr)
    {
        overlay = std::make_unique<DarkeningOverlay> (*this);
        top->addAndMakeVisible (*overlay);
        coverViewport();
        overlay->toFront (false);
    }

    // The overlay was added after the panel and would cover it without this.
    panel->toFront (false);

    if (detector == nullptr)
    {
        detector = std::make_unique<ClickOutsideDetector> (*this);
        // Remembered because the owner may sit under another top-level component by the time the
        // listener is removed.
        listenedComponent = top;
        top->addMouseListener (detector.get(), true);
    }

    // The state may have been set while no panel was shown, so a new panel has to be told.
    if (auto* connection = dynamic_cast<ConnectionLineInterface*> (panel.get()))
        connection->setOwnerDisabled (ownerDisabled);

    watcher = std::make_unique<OwnerWatcher> (*this);
}

void boExpandablePanelHost::hidePanel()
{
    // Goes first, so that no owner movement can call positionPanel while the parts below are being
    // removed.
    watcher.reset();

    if (detector != nullptr)
    {
        // Null when the top-level component has already been deleted; there is then nothing to
        // unregister from.
        if (auto* listened = listenedComponent.getComponent())
            listened->removeMouseListener (detector.get());

        detector.reset();
        listenedComponent = nullptr;
    }

    if (overlay != nullptr)
    {
        if (auto* parent = overlay->getParentComponent())
            parent->removeChildComponent (overlay.get());

        overlay.reset();
    }

    if (panel != nullptr)
    {
        // Done while the tree is still whole, so look and feels that children set for themselves
        // are released too.
        clearLookAndFeelRecursively (*panel);

        if (auto* parent = panel->getParentComponent())
            parent->removeChildComponent (panel.get());

        panel.reset();
    }
}

void boExpandablePanelHost::positionPanel()
{
    if (panel == nullptr)
        return;

    auto* connection = dynamic_cast<ConnectionLineInterface*> (panel.get());

    // Has to run before the width and height are read below, as the panel sets its own size here.
    // A component without the interface keeps the size it came with.
    if (connection != nullptr)
        connection->updateSize();

    const auto o = owner.getScreenBounds();
    const auto t = getTopLevel()->getScreenPosition();
    const auto pw = panel->getWidth(), ph = panel->getHeight();

    // Example: owner right edge 500 and bottom 400, top-level origin (100, 50), panel height 250.
    // The panel goes to x = 500 - 100 - 1 = 399 and y = 400 - 250 - 50 = 100.
    if (side == right)
    {
        // Left edge one unit inside the owner's right edge, bottoms aligned.
        panel->setBounds (o.getRight() - t.x - 1, o.getBottom() - ph - t.y, pw, ph);

        if (connection != nullptr)
        {
            // With the bottoms aligned, the owner's top lies at ph minus its height in panel
            // coordinates; adding the 30 unit title band gives that band's lower edge. For heights
            // 250 and 200 at scale 1 this is 80, counted from the panel's top.
            connection->setConnectionLineY (ph + scaled (30.0f) - o.getHeight());
            connection->setConnectionLineX (0);
        }
    }
    else
    {
        // Top edge one unit inside the owner's bottom edge, left edges aligned.
        panel->setBounds (o.getX() - t.x, o.getBottom() - t.y - 1, pw, ph);

        if (connection != nullptr)
        {
            connection->setConnectionLineY (0);
            connection->setConnectionLineX (o.getWidth());
        }
    }

    coverViewport();
}

void boExpandablePanelHost::coverViewport()
{
    if (overlay == nullptr)
        return;

    auto* top = getTopLevel();
    juce::Viewport* viewport = nullptr;

    // Stops at the first match, so with nested viewports the innermost one is dimmed.
    for (auto* c = owner.getParentComponent(); c != nullptr && viewport == nullptr; c = c->getParentComponent())
        viewport = dynamic_cast<juce::Viewport*> (c);

    if (viewport != nullptr)
    {
        // Margins at the edges of the tab area keep its frame and scroll bar undimmed.
        auto area = relativeBounds (*viewport, *top);
        // At scale 1 a viewport of 400 by 300 leaves 378 by 293 to dim.
        area.removeFromLeft (juce::jmin (area.getWidth(), 1 + scaled (10.0f)));
        area.removeFromTop (juce::jmin (area.getHeight(), 1));
        area.removeFromRight (juce::jmin (area.getWidth(), 1 + scaled (10.0f)));
        area.removeFromBottom (juce::jmin (area.getHeight(), 1 + scaled (5.0f)));
        overlay->setBounds (area);
    }
    else
    {
        overlay->setBounds (top->getLocalBounds());
    }

    // The order matters: overlay above the tab content, then the panel above the overlay.
    overlay->toFront (false);

    if (panel != nullptr)
        panel->toFront (false);
}

void boExpandablePanelHost::setOwnerDisabled (bool disabled)
{
    ownerDisabled = disabled;

    // The cast of a null panel gives null, so this is skipped while nothing is shown.
    if (auto* connection = dynamic_cast<ConnectionLineInterface*> (panel.get()))
        connection->setOwnerDisabled (disabled);
}

void boExpandablePanelHost::requestClose()
{
    juce::Component::SafePointer<juce::Component> weakOwner (&owner);
    juce::WeakReference<boExpandablePanelHost> weakHost (this);

    // Posted because the caller is the overlay or the detector in the middle of its own mouseDown,
    // and hidePanel deletes both.
    juce::MessageManager::callAsync ([weakOwner, weakHost]
    {
        if (weakOwner == nullptr)
            return;

        if (auto* host = weakHost.get())
        {
            // A click on the dimming posts two requests, one from the overlay and one from the
            // detector listening above it. The second finds no panel, so onClose doesn't run
            // twice.
            if (host->panel != nullptr && host->onClose)
                host->onClose();

            host->hidePanel();
        }
    });
}

void boExpandablePanelHost::clearLookAndFeelRecursively (juce::Component& component)
{
    // With null set, a component falls back to its parent's look and feel.
    component.setLookAndFeel (nullptr);

    for (auto* child : component.getChildren())
        clearLookAndFeelRecursively (*child);
}

} // namespace bo
