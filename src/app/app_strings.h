#pragma once
// The string ids of the application object and the root backdrop (texts in resources/strings).

#include <cstdint>

inline constexpr uint32_t kAppFolderNameText = 0xB2D05E01;     // the program's per-user folder, the window title
inline constexpr uint32_t kProjectTypeNameText = 0xB2D05E02;   // the project file type in the dialogs
inline constexpr uint32_t kProjectExtensionText = 0xB2D05E03;  // ".ptg"
inline constexpr uint32_t kDefaultDocumentNameText = 0xB2D05E06;
inline constexpr uint32_t kOpenFailedText = 0xB2D05E0D;
inline constexpr uint32_t kNotAProjectText = 0xB2D05E0E;
inline constexpr uint32_t kTracingFailedText = 0xB2D05E13;
inline constexpr uint32_t kFileNotFoundText = 0xB2D05E14;
inline constexpr uint32_t kWebAddressText = 0xB2D05E1C;
inline constexpr uint32_t kAboutFailedText = 0xB2D05E1D;
inline constexpr uint32_t kFloatingColourFailedText = 0xB2D05E22;
inline constexpr uint32_t kTableLanguageText = 0xB2D05E25;     // the loaded table's own language word
inline constexpr uint32_t kFirstLanguageText = 0xB2D05E26;     // nine language words from here on
inline constexpr int32_t kLanguageCount = 9;
inline constexpr uint32_t kFrenchLanguageText = 0xB2D05E27;
inline constexpr uint32_t kGermanLanguageText = 0xB2D05E28;
inline constexpr uint32_t kImportProgressText = 0xB2D05F05;
inline constexpr uint32_t kUpdatePanesFailedText = 0xB2D05F07;
inline constexpr uint32_t kSaveFailedText = 0xB2D05F29;
inline constexpr uint32_t kHelpFailedText = 0xB2D05F2B;
inline constexpr uint32_t kTracingDialogFailedText = 0xB2D05F2C;
inline constexpr uint32_t kWebLinkFailedText = 0xB2D05F2D;
inline constexpr uint32_t kExportFailedText = 0xB2D05F2E;
inline constexpr uint32_t kPictureReadFailedText = 0xB2D05F2F;
inline constexpr uint32_t kPaneFailedText = 0xB2D05F3F;
inline constexpr uint32_t kPaneMemoryText = 0xB2D05F7F;
inline constexpr uint32_t kLayerInfoFailedText = 0xB2D05F85;
inline constexpr uint32_t kHelpDocumentText = 0xB2D05F8F;      // a path below the program's folders
inline constexpr uint32_t kLinkedDocumentText = 0xB2D05F90;
inline constexpr uint32_t kLanguageFileText = 0xB2D05F9B;      // the language choice file's name
inline constexpr uint32_t kEnglishNoticeText = 0xB2D05F9C;     // the language notices: English, German, French
inline constexpr uint32_t kGermanNoticeText = 0xB2D05F9D;
inline constexpr uint32_t kFrenchNoticeText = 0xB2D05F9E;
inline constexpr uint32_t kLanguageFailedText = 0xB2D05FA5;
inline constexpr uint32_t kPreferencesReadFailedText = 0xB2D05E0C;
inline constexpr uint32_t kFrenchEntryText = 0xB2D05F93;       // the Help menu's language entries
inline constexpr uint32_t kGermanEntryText = 0xB2D05F94;
inline constexpr uint32_t kFontFileText = 4054;                // a resource file with font 4050, optional
// The notice while every pane is hidden.
inline constexpr uint32_t kHiddenPanesNoticeText = 3000000950u;

// Message-box titles: 110000 + the result code.
inline constexpr uint32_t kMessageTitleBase = 110000;

// A string table's answer for a missing text begins with this.
inline bool IsMissingText(const char16_t* text) { return text[0] == u'%' && text[1] == u'%'; }
