// The main window's fixed look, the same on every platform: outer size with
// the frame included, and the two buttons in client-area pixels.
#pragma once

#include <cstdint>

namespace zflittest {

// "ZFLIT.DLL" and katakana "tesuto": UTF-8 for toolkits that take Unicode,
// Shift-JIS for the ANSI calls of Windows.
constexpr const char *MainWindowTitleUtf8 = "ZFLIT.DLL\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
constexpr const char *MainWindowTitleShiftJis = "ZFLIT.DLL\x83\x65\x83\x58\x83\x67";
constexpr int32_t MainWindowOuterWidth = 320;
constexpr int32_t MainWindowOuterHeight = 240;

constexpr const char *Se1ButtonLabel = "SE1";
constexpr const char *Se2ButtonLabel = "SE2";
constexpr int32_t Se1ButtonX = 0;
constexpr int32_t Se2ButtonX = 96;
constexpr int32_t ButtonY = 0;
constexpr int32_t ButtonWidth = 96;
constexpr int32_t ButtonHeight = 28;
constexpr int32_t UiFontPixelHeight = 12;

} // namespace zflittest
