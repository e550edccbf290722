#include "TabContents.h"

#include "gui/boCustomLookAndFeel.h"

namespace bo::gui
{

TabContent::TabContent (boCustomLookAndFeel* lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    setLookAndFeel (lookAndFeel);
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
}

TabContent::~TabContent()
{
    setLookAndFeel (nullptr);
}

void TabContent::createPanels (BoEffectAudioProcessor&)
{
    if (panelsCreated)
        return;

    panelsCreated = true;
    resized();
}

} // namespace bo::gui
