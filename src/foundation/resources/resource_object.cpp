/*
 * Gives resource objects a default value of 0.7 unless a derived class overrides it.
 */
#include "foundation/resources/resource_object.h"

float gCResourceObject::GetDefaultValue() { return 0.7f; }
