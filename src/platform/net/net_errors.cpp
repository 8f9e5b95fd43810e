/*
 * Sorts network failures in two steps. An errno value or a getaddrinfo answer first becomes a
 * Windows Sockets number; GetErrFatality then looks that number up in a table of ranges to decide
 * between a passing and a fatal failure. A number outside the ranges brings up a message box, so
 * the caller is held there until the box returns. The tables are constant; the only state touched
 * is the resolver's, at cleanup.
 */
#include "platform/net/net_errors.h"

#include <netdb.h>

#include <cerrno>
#include <string>

#include "foundation/modal_guards.h"
#include "host/host.h"
#include "platform/net/resolver.h"
#include "platform/win_window.h"

namespace {

struct CErrnoEntry {
  int error;
  int32_t wsa;
};

// Searched from the top, first match wins. Several errno values may share one number, as EACCES
// and EPERM do, so the mapping can't be reversed.
constexpr CErrnoEntry kErrnoTable[] = {
    {EINTR, kWsaEIntr},
    {EACCES, kWsaEAcces},
    {EPERM, kWsaEAcces},
    {EFAULT, kWsaEFault},
    {EINVAL, kWsaEInval},
    {EMFILE, kWsaEMFile},
    {ENFILE, kWsaEMFile},
    {EAGAIN, kWsaEWouldBlock},
    {EINPROGRESS, kWsaEInProgress},
    {EALREADY, kWsaEAlready},
    {ENOTSOCK, kWsaENotSock},
    {EBADF, kWsaENotSock},
    {EDESTADDRREQ, kWsaEDestAddrReq},
    {EMSGSIZE, kWsaEMsgSize},
    {EPROTOTYPE, kWsaEProtoType},
    {ENOPROTOOPT, kWsaENoProtoOpt},
    {EPROTONOSUPPORT, kWsaEProtoNoSupport},
    {ESOCKTNOSUPPORT, kWsaESocktNoSupport},
    {EOPNOTSUPP, kWsaEOpNotSupp},
    {EPFNOSUPPORT, kWsaEPfNoSupport},
    {EAFNOSUPPORT, kWsaEAfNoSupport},
    {EADDRINUSE, kWsaEAddrInUse},
    {EADDRNOTAVAIL, kWsaEAddrNotAvail},
    {ENETDOWN, kWsaENetDown},
    {ENETUNREACH, kWsaENetUnreach},
    {ENETRESET, kWsaENetReset},
    {ECONNABORTED, kWsaEConnAborted},
    {ECONNRESET, kWsaEConnReset},
    {ENOBUFS, kWsaENoBufs},
    {ENOMEM, kWsaENoBufs},
    {EISCONN, kWsaEIsConn},
    {ENOTCONN, kWsaENotConn},
    {ESHUTDOWN, kWsaEShutdown},
    // Writing to a connection the peer has closed.
    {EPIPE, kWsaEShutdown},
    {ETIMEDOUT, kWsaETimedOut},
    {ECONNREFUSED, kWsaEConnRefused},
    {EHOSTDOWN, kWsaEHostDown},
    {EHOSTUNREACH, kWsaEHostUnreach},
};

// Both ends belong to the range; a single number has first equal to last.
struct CFatalityRange {
  int32_t first;
  int32_t last;
  gResult result;
};

// The ranges don't overlap, so their order doesn't affect the answer. A range also covers the
// unnamed numbers between its ends: 10054 matches 10053 to 10055 and is passing, while 10105 falls
// within 10101 to 10112 and is fatal.
constexpr CFatalityRange kFatalityTable[] = {
    {kWsaEIntr, kWsaEIntr, kResultNetworkFatal},
    {kWsaEAcces, kWsaEAcces, kResultNetworkFatal},
    {kWsaEFault, kWsaEFault, kResultNetworkFatal},
    {kWsaEInval, kWsaEInval, kResultNetworkFatal},
    {kWsaEMFile, kWsaEMFile, kResultNetworkFatal},
    {kWsaEWouldBlock, kWsaEInProgress, kResultNetwork},
    {kWsaEAlready, kWsaEAlready, kResultNetworkFatal},
    {kWsaENotSock, kWsaENotSock, kResultNetwork},
    {kWsaEProtoType, kWsaEProtoType, kResultNetworkFatal},
    {kWsaEProtoNoSupport, kWsaEOpNotSupp, kResultNetworkFatal},
    {kWsaEAfNoSupport, kWsaEAfNoSupport, kResultNetworkFatal},
    {kWsaEAddrInUse, kWsaEAddrNotAvail, kResultNetwork},
    {kWsaENetDown, kWsaENetDown, kResultNetworkFatal},
    // A reset network, like an unreachable one, is a passing condition.
    {kWsaENetUnreach, kWsaENetReset, kResultNetwork},
    {kWsaEConnAborted, kWsaENoBufs, kResultNetwork},
    {kWsaEIsConn, kWsaEIsConn, kResultNetworkFatal},
    {kWsaENotConn, kWsaEShutdown, kResultNetwork},
    {kWsaETimedOut, kWsaEConnRefused, kResultNetwork},
    {kWsaEHostDown, kWsaEHostUnreach, kResultNetwork},
    {kWsaSysNotReady, kWsaNotInitialised, kResultNetworkFatal},
    {kWsaEDiscon, kWsaERefused, kResultNetworkFatal},
    {kWsaHostNotFound, kWsaTryAgain, kResultNetwork},
    {kWsaNoRecovery, kWsaNoData, kResultNetworkFatal},
};

}  // namespace

int32_t WsaErrorFromErrno(int error) {
  for (const CErrnoEntry& entry : kErrnoTable) {
    if (entry.error == error) return entry.wsa;
  }
  return error;
}

// saved_errno counts only for EAI_SYSTEM, and must be read straight after getaddrinfo, before
// another call can change errno. Codes not listed become kWsaNoRecovery, which GetErrFatality
// calls fatal.
int32_t WsaErrorFromLookup(int gai_error, int saved_errno) {
  switch (gai_error) {
    case 0: return 0;
    case EAI_NONAME: return kWsaHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return kWsaNoData;
#endif
#ifdef EAI_ADDRFAMILY
    // This code and EAI_NODATA are extensions that some C libraries leave undefined, hence the
    // guards.
    case EAI_ADDRFAMILY: return kWsaNoData;
#endif
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_FAIL: return kWsaNoRecovery;
    case EAI_MEMORY: return kWsaENoBufs;
    case EAI_SYSTEM: return WsaErrorFromErrno(saved_errno);
    default: return kWsaNoRecovery;
  }
}

// Call this only for a failure: 0 lies in no range and would bring up the box.
gResult GetErrFatality(int32_t wsa_error) {
  for (const CFatalityRange& range : kFatalityTable) {
    if (wsa_error >= range.first && wsa_error <= range.last) return range.result;
  }
  // The three guards are scoped to the function, so they stay in force while the box is up.
  CCursorGuard cursor;
  CSystemCursorGuard system_cursor;
  CAppActiveGuard active;
  const std::string text = "Unknown net error detected by GetErrFatality (" + std::to_string(wsa_error) + ").";
  // Copying char by char into UTF-16 is valid because the text is pure ASCII.
  host::GetBackend().MessageBox(MainNativeWindow(), std::u16string(text.begin(), text.end()), u"Message",
                                host::kMbOk);
  return kResultGenericFailure;
}

gResult WinSockStartup() { return kResultSuccess; }

gResult WinSockCleanup() {
  // Waits for a lookup already in progress. A later StartLookup starts the worker again.
  CResolver::Get().Shutdown();
  return kResultSuccess;
}
