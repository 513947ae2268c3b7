#include "widgets/music/KeyboardWidget.h"

std::unique_ptr<juce::Component> KeyboardWidget::createSettingsPanel (std::function<void()> onChanged)
{
    return createSettingsPanelBase (std::move (onChanged));
}
