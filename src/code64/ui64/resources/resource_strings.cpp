// The UI's name for the settings library's string completion.
#include "ui64/resources/resource_strings.hpp"

#include "core/post_format.hpp"

void UiPostProcessResourceString(SettingsContext *context, uint32_t stringId, char16_t *text, int capacity) {
  CfgPostFormatString(context, stringId, text, capacity);
}
