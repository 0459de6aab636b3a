/*
 * Adds the widget components to the shared TypeRegistry through Ensure; a widget type left out of
 * the list is not registered here.
 */
#include "platform/ui/ui_types.h"

#include "platform/ui/widgets.h"

namespace eng {

void RegisterUiTypes() {
    TypeRegistry& r = TypeRegistry::Get();
    r.Ensure<RectTransform>();
    r.Ensure<Text>();
    r.Ensure<Image>();
    r.Ensure<Button>();
    r.Ensure<Slider>();
    r.Ensure<EventTrigger>();
    r.Ensure<InputField>();
    r.Ensure<Canvas>();
    r.Ensure<OnePressPerFrame>();
    r.Ensure<PressesFreely>();
}

}  // namespace eng
