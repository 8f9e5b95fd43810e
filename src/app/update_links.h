#pragma once
// Links the update service shows (news items, the newest version's page, download rows): opened
// in the browser only when they are plain web addresses, since they come from a reply anybody on
// the way could have written.

#include "foundation/result.h"
#include "foundation/wide_string.h"

// "http://" or "https://" (any case), then a host of at least one character, and no blank or
// control character anywhere.
bool IsWebLink(const gCString& link);
// Opens a web link through the host's launcher (its one argument); anything else opens nothing
// and answers kResultBadParameter.
gResult OpenWebLinkChecked(const gCString& link);
