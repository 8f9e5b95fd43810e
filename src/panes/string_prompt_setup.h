#pragma once
// What a string prompt is shown with (the data of its ShowPopup). The caller keeps it on its
// stack and destroys it right after the show: the prompt copies what it needs while preparing.

#include <cstdint>

#include "foundation/wide_string.h"

class CStringPromptSetup {
 public:
  CStringPromptSetup(int32_t prompt_string_id, int32_t x, int32_t y, const gCString& initial_text,
                     int32_t pen_input_scope, const gCString& prompt_text)
      : promptStringId(prompt_string_id), x(x), y(y), initialText(initial_text), penInputScope(pen_input_scope),
        promptText(prompt_text) {}
  virtual ~CStringPromptSetup() = default;

  // The prompt text's string id, read only when `promptText` is empty; -1: none.
  int32_t promptStringId;
  // The prompt's top-left in backdrop coordinates; -1 (either) keeps its position.
  int32_t x;
  int32_t y;
  gCString initialText;
  // 1: the field takes integers only; 0: any text.
  int32_t penInputScope;
  gCString promptText;
};
