#pragma once
// gResult: the 32-bit result of every fallible operation. 0 is success; 1..31 are the codes below,
// each with a fixed English text.

#include <cstdint>

using gResult = int32_t;

enum : gResult {
  kResultSuccess = 0,
  kResultGenericFailure = 1,
  kResultHandled = 2,
  kResultCompleted = 3,
  kResultCancelled = 4,
  kResultOutOfMemory = 5,
  kResultBadParameter = 6,
  kResultBusy = 7,
  kResultInvalidObject = 8,
  kResultFileNotFound = 9,
  kResultNotWritten = 10,
  kResultPreference = 11,
  kResultOutOfRange = 12,
  kResultBufferOverrun = 13,
  kResultFileOpen = 14,
  kResultFileClose = 15,
  kResultReadWrite = 16,
  kResultInvalidFile = 17,
  kResultFileExists = 18,
  kResultPathName = 19,
  kResultTextResource = 20,
  kResultResourceWrite = 21,
  kResultResourceNotFound = 22,
  kResultResourceRead = 23,
  kResultCreateObject = 24,
  kResultDamaged = 25,
  kResultBadTaste = 26,
  kResultNetwork = 27,
  kResultNetworkFatal = 28,
  kResultDuplicateKey = 29,
  kResultBadComparison = 30,
  kResultKeyNotFound = 31,
  kResultCodeCount = 32,
};

// The fixed text of a code (UTF-8); codes outside 0..31 give the text of code 1.
const char* GetResultText(gResult code);

// True for the codes that are not failures (0 and 2).
inline bool Succeeded(gResult code) { return code == kResultSuccess || code == kResultHandled; }
