// Looks at the running zflittest's main window from another process, the
// way a Windows test tool would: the class, the exact title bytes (Shift-JIS),
// the style and outer size, the class style, and the two buttons (class,
// caption, identifier, style, place). A font handle means nothing outside
// its process: the screenshot shows the font.
//
//   window_probe
// Exit codes: 0 all as expected, 1 a difference or no window.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int Failures = 0;

void Expect(bool condition, const char *what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) ++Failures;
}

// "ZFLIT.DLLテスト" in Shift-JIS.
constexpr const char *TitleShiftJis = "ZFLIT.DLL\x83\x65\x83\x58\x83\x67";

void CheckButton(HWND main, int id, const char *caption, int x) {
    char what[128];
    HWND button = GetDlgItem(main, id);
    std::snprintf(what, sizeof what, "button %d exists", id);
    Expect(button != nullptr, what);
    if (button == nullptr) return;
    char text[64] = {}, className[64] = {};
    GetWindowTextA(button, text, sizeof text);
    GetClassNameA(button, className, sizeof className);
    std::snprintf(what, sizeof what, "button %d: class \"%s\", caption \"%s\"", id, className, text);
    Expect(lstrcmpiA(className, "BUTTON") == 0 && std::strcmp(text, caption) == 0, what);
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    std::snprintf(what, sizeof what, "button %d: style 0x%08lx is a visible child push button", id,
                  static_cast<unsigned long>(style));
    Expect((style & ~(WS_CLIPSIBLINGS | WS_TABSTOP)) == (WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON), what);
    Expect(GetWindowLongA(button, GWL_EXSTYLE) == 0, "button: extended style 0");
    RECT rect;
    GetWindowRect(button, &rect);
    MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT *>(&rect), 2);
    std::snprintf(what, sizeof what, "button %d at (%ld,%ld) size %ldx%ld in the client area", id, rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top);
    Expect(rect.left == x && rect.top == 0 && rect.right - rect.left == 96 && rect.bottom - rect.top == 28, what);
}

} // namespace

int main() {
    HWND main = FindWindowA("NORMAL0", nullptr);
    Expect(main != nullptr, "a window of class NORMAL0 exists");
    if (main == nullptr) return 1;
    char title[64] = {};
    GetWindowTextA(main, title, sizeof title);
    Expect(std::strcmp(title, TitleShiftJis) == 0, "title is \"ZFLIT.DLLテスト\" in Shift-JIS");
    Expect(FindWindowA("NORMALDLG", nullptr) == nullptr, "no window of class NORMALDLG");

    const LONG style = GetWindowLongA(main, GWL_STYLE);
    const LONG wanted = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    char what[128];
    std::snprintf(what, sizeof what, "main window style 0x%08lx: caption, system menu, minimize box, no sizing",
                  static_cast<unsigned long>(style));
    Expect((style & ~(WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) == wanted, what);
    Expect(GetWindowLongA(main, GWL_EXSTYLE) == 0 || GetWindowLongA(main, GWL_EXSTYLE) == WS_EX_WINDOWEDGE,
           "main window: extended style 0");
    RECT rect;
    GetWindowRect(main, &rect);
    std::snprintf(what, sizeof what, "outer size %ldx%ld", rect.right - rect.left, rect.bottom - rect.top);
    Expect(rect.right - rect.left == 320 && rect.bottom - rect.top == 240, what);
    const DWORD classStyle = GetClassLongA(main, GCL_STYLE);
    std::snprintf(what, sizeof what, "class style 0x%lx: vertical and horizontal redraw, double clicks",
                  static_cast<unsigned long>(classStyle));
    Expect(classStyle == (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS), what);

    CheckButton(main, 1000, "SE1", 0);
    CheckButton(main, 1001, "SE2", 96);
    return Failures ? 1 : 0;
}
