#pragma once
// Network error numbers. The sockets keep Windows Sockets' numbers (kWsa...) as their last error,
// mapped from errno and getaddrinfo's codes, so that GetErrFatality sorts every failure into
// kResultNetwork (27, the operation failed, try again later) or kResultNetworkFatal (28, the
// network is unusable).

#include <cstdint>

#include "foundation/result.h"

enum : int32_t {
  kWsaEIntr = 10004,
  kWsaEAcces = 10013,
  kWsaEFault = 10014,
  kWsaEInval = 10022,
  kWsaEMFile = 10024,
  kWsaEWouldBlock = 10035,
  kWsaEInProgress = 10036,
  kWsaEAlready = 10037,
  kWsaENotSock = 10038,
  kWsaEDestAddrReq = 10039,
  kWsaEMsgSize = 10040,
  kWsaEProtoType = 10041,
  kWsaENoProtoOpt = 10042,
  kWsaEProtoNoSupport = 10043,
  kWsaESocktNoSupport = 10044,
  kWsaEOpNotSupp = 10045,
  kWsaEPfNoSupport = 10046,
  kWsaEAfNoSupport = 10047,
  kWsaEAddrInUse = 10048,
  kWsaEAddrNotAvail = 10049,
  kWsaENetDown = 10050,
  kWsaENetUnreach = 10051,
  kWsaENetReset = 10052,
  kWsaEConnAborted = 10053,
  kWsaEConnReset = 10054,
  kWsaENoBufs = 10055,
  kWsaEIsConn = 10056,
  kWsaENotConn = 10057,
  kWsaEShutdown = 10058,
  kWsaETimedOut = 10060,
  kWsaEConnRefused = 10061,
  kWsaEHostDown = 10064,
  kWsaEHostUnreach = 10065,
  kWsaSysNotReady = 10091,
  kWsaVerNotSupported = 10092,
  kWsaNotInitialised = 10093,
  kWsaEDiscon = 10101,
  kWsaERefused = 10112,
  kWsaHostNotFound = 11001,
  kWsaTryAgain = 11002,
  kWsaNoRecovery = 11003,
  kWsaNoData = 11004,
};

// The Windows Sockets number of an errno value (unknown values keep their own number, which
// GetErrFatality then reports as unknown), and of a getaddrinfo answer.
int32_t WsaErrorFromErrno(int error);
int32_t WsaErrorFromLookup(int gai_error, int saved_errno);

// kResultNetworkFatal for the numbers after which networking is unusable, kResultNetwork for
// the transient ones (would block, refused, reset, timed out, host not found, unreachable...);
// any other number shows "Unknown net error detected by GetErrFatality (N)." in a box captioned
// "Message" and answers kResultGenericFailure.
gResult GetErrFatality(int32_t wsa_error);

// The network layer's start and end. Startup answers 0 (POSIX sockets need no start); Cleanup
// ends the name-lookup worker (joining its thread) and answers 0.
gResult WinSockStartup();
gResult WinSockCleanup();
