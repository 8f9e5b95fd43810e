// Saving and opening project files: the parts that land next.

#include "app/backbone.h"

gResult CGSBBackbone::SaveProject(CProjectInfo*) { return kResultNotWritten; }
gResult CGSBBackbone::OpenProject(CProjectInfo*) { return kResultNotWritten; }
