// The reader of dialog templates (DLGTEMPLATEEX, plat/dialog.h): one walk
// over the bytes that checks every length, count and text against the size;
// and its writer, for the layer's own dialogs.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace melvwin {

// A text or an ordinal of a template field (menu, class, title).
struct TemplateName {
  bool present = false;
  bool is_ordinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct ItemTemplate {
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  TemplateName class_name;
  TemplateName title;
  std::vector<BYTE> extra;
};

struct DialogTemplate {
  DWORD help_id = 0;
  DWORD ex_style = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;
  TemplateName class_name;
  TemplateName title;
  bool has_font = false;
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string face;
  std::vector<ItemTemplate> items;
};

// Reads a template of `size` bytes; false with the error to report:
// ERROR_RESOURCE_DATA_NOT_FOUND when a field runs past the end,
// ERROR_INVALID_DATA for a wrong version or signature.
bool read_dialog_template(const BYTE *data, size_t size, DialogTemplate &out, DWORD &error);

// The bytes of a template, as read_dialog_template reads them (for the
// layer's own dialogs: the file dialog's and the property sheet's frame).
std::vector<BYTE> write_dialog_template(const DialogTemplate &t);
// A text field of a template.
TemplateName template_text(std::u16string text);

// The class name of an item: the standard ordinals as their names.
std::u16string item_class_name(const TemplateName &name);

}  // namespace melvwin
