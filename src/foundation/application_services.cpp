/*
 * Holds one process-wide pointer, null at first and neither owned nor locked here.
 */
#include "foundation/application_services.h"

namespace {
CApplicationServices* gServices = nullptr;
}

CApplicationServices* GetApplicationServices() { return gServices; }
void SetApplicationServices(CApplicationServices* services) { gServices = services; }
