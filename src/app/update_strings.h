#pragma once
// The string ids of the update service (texts in resources/strings).

#include <cstdint>

// The program's version, as the version table sends it (the same in every language).
inline constexpr uint32_t kUpdateVersionText = 3000000000u;
// Variant 0 the check's host (host or host:port), variant 1 the check's target before its query.
inline constexpr uint32_t kUpdateCheckText = 0xB2D05E3C;
// The session's status lines.
inline constexpr uint32_t kUpdateLookupFailedText = 0xB2D05FD9;
inline constexpr uint32_t kUpdateStatusErrorText = 0xB2D05FDA;
inline constexpr uint32_t kUpdateHeadersText = 0xB2D05FDB;
inline constexpr uint32_t kUpdateConnectingText = 0xB2D05FDC;
// The transfer manager's status and message lines, and its notice box.
inline constexpr uint32_t kUpdateDoneText = 0xB2D05FE1;
inline constexpr uint32_t kUpdateDefaultReasonText = 0xB2D05FE2;
inline constexpr uint32_t kUpdateFailureText = 0xB2D05FE3;
inline constexpr uint32_t kUpdateFailureMessageText = 0xB2D05FE4;
inline constexpr uint32_t kUpdateTextReplyText = 0xB2D05FE5;
inline constexpr uint32_t kUpdateTextReplyMessageText = 0xB2D05FE6;
inline constexpr uint32_t kUpdateDownloadStartText = 0xB2D05FE7;
inline constexpr uint32_t kUpdateTextReplyDetailText = 0xB2D05FE8;
inline constexpr uint32_t kUpdateNoticeText = 0xB2D05FE9;
inline constexpr uint32_t kUpdateNoticeCaption = 0xB2D05FEA;
