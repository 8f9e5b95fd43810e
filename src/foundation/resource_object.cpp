/*
 * Gives resource objects a fixed default value of 0.7.
 */
#include "foundation/resource_object.h"

float gCResourceObject::GetDefaultValue() { return 0.7f; }
