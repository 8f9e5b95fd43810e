#pragma once
// The data-block chunks the text widget and the text-image widget share: the style flags, font,
// sizes, text, string-table text, text list and auto-size. Each goes to the widget's own setter,
// so a widget that forwards its text operations applies them its way.

#include <cstdint>

#include "foundation/result.h"

class gCStream;

namespace text_chunks {

// 'fbld', 'fita', 'fudl', 'font', 'fpsz', 'fsiz', 'text', 'tex+', 'txls', 'txlx' and 'txsz', with
// the chunk's code in `result`; false for any other tag, `result` untouched. Instantiated for
// CTxWidget and CTxImWidget with their data holders.
template <class Widget, class Holder>
bool Parse(Widget& widget, int32_t tag, gCStream& block, Holder& holder, gResult& result);

}  // namespace text_chunks
