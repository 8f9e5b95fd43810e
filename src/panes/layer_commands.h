#pragma once
// The layer commands the layer menu, the layer properties pane and the menu bar share: one
// function runs each (delete, duplicate, merge down, flatten, paper settings, new layer, clear,
// new layer below) on a layer, and one says which of them a layer cannot take.

#include <cstdint>

#include "foundation/array.h"
#include "foundation/cmd_target.h"

// The list of the layer menu and of the properties pane's paint-layer rows.
inline constexpr int32_t kLayerMenuList = 9035;
// Command values: the rows' string ids (3000000000 + n, held as int32 like every row value).
constexpr int32_t LayerRowValue(uint32_t n) { return static_cast<int32_t>(3000000000u + n); }
inline constexpr int32_t kLayerCommandDelete = LayerRowValue(194);
inline constexpr int32_t kLayerCommandDuplicate = LayerRowValue(195);
inline constexpr int32_t kLayerCommandMergeDown = LayerRowValue(196);
inline constexpr int32_t kLayerCommandFlatten = LayerRowValue(197);
inline constexpr int32_t kLayerCommandPaper = LayerRowValue(199);
inline constexpr int32_t kLayerCommandNew = LayerRowValue(200);
inline constexpr int32_t kLayerCommandClear = LayerRowValue(201);
inline constexpr int32_t kLayerCommandHideGroup = LayerRowValue(327);
inline constexpr int32_t kLayerCommandShowGroup = LayerRowValue(328);
inline constexpr int32_t kLayerCommandNewGroup = LayerRowValue(381);
inline constexpr int32_t kLayerCommandShowCurrent = LayerRowValue(382);
inline constexpr int32_t kLayerCommandClose = LayerRowValue(391);
inline constexpr int32_t kLayerCommandNewBelow = LayerRowValue(392);
inline constexpr int32_t kLayerCommandDeleteGroup = LayerRowValue(393);
inline constexpr int32_t kLayerCommandDuplicateGroup = LayerRowValue(394);
inline constexpr int32_t kLayerCommandMergeGroup = LayerRowValue(395);
inline constexpr int32_t kLayerCommandTransformGroup = LayerRowValue(396);

// Whether RunLayerCommand runs the value.
bool IsLayerCommand(int32_t value);

// Sends the command for `layer` to the core with `sender` as sender. A paper settings pane that
// cannot be shown, and a new layer the core refuses, are told in a message box and answered with
// kResultCreateObject; merge down on layer 0 sends nothing and answers kResultHandled; values
// that are no layer command answer kResultBadParameter.
gResult RunLayerCommand(gCCmdTarget* sender, int32_t value, int32_t layer);

// The commands the layer cannot take, asked of the core by `asker`: mode 0 those of a paint
// layer's rows, mode 1 those of a group's.
void DisabledLayerCommands(gCCmdTarget* asker, int32_t layer, int32_t mode, CArrayT<int32_t>* disabled);
