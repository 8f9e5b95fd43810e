// Loading a picture to trace over (Ctrl+T). The tracing command is built with the tracing
// controls; until then the key reaches this and nothing happens.
#include "app/root_backdrop.h"

gResult CGSBBackdrop::LoadTracingImage() { return kResultSuccess; }
