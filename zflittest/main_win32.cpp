// zflittest on Windows: one fixed-size window with the buttons "SE1" and
// "SE2", made with the ANSI functions of the Windows user interface. The two
// texts outside ASCII are Shift-JIS bytes, the code page those functions
// expect. Everything runs on the one window thread; the poll timer only posts
// WM_TIMER.
#include <windows.h>

#include "platform.h"
#include "playback.h"
#include "window_layout.h"

namespace zflittest {

namespace {

HWND MainWindow;
HFONT UiFont;
HBRUSH BackgroundBrush;

// "ＭＳ Ｐゴシック" in Shift-JIS.
constexpr const char *UiFontFace = "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr const char *DialogClassName = "NORMALDLG";
constexpr const char *MainClassName = "NORMAL0";
constexpr UINT ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr DWORD MainWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void CreateButton(HWND parent, const char *caption, int32_t id, int x) {
    CreateWindowExA(0, "BUTTON", caption, WS_CHILD | WS_VISIBLE, x, ButtonY, ButtonWidth, ButtonHeight, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(GetDlgItem(parent, id), WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), 0);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        MainWindow = window;
        CreateButton(window, Se1ButtonLabel, ID_SE1_BUTTON, Se1ButtonX);
        CreateButton(window, Se2ButtonLabel, ID_SE2_BUTTON, Se2ButtonX);
        StartSound();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == ID_SE1_BUTTON) PlaySe1();
            else if (LOWORD(wParam) == ID_SE2_BUTTON) PlaySe2();
        }
        return 0;
    case WM_TIMER:
        PollSound();
        return 0;
    case WM_CLOSE:
        DestroyWindow(MainWindow);
        return 0;
    case WM_DESTROY:
        StopSound();
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterWindowClass(const char *name, WNDPROC procedure) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = ClassStyle;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));   // IDI_APPLICATION
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.hbrBackground = BackgroundBrush;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = name;
    windowClass.hIconSm = LoadIconA(nullptr, MAKEINTRESOURCEA(32517)); // IDI_WINLOGO
    RegisterClassExA(&windowClass);
}

} // namespace

void StartPollTimer(int32_t timerId, uint32_t periodMilliseconds) {
    SetTimer(MainWindow, static_cast<UINT_PTR>(timerId), periodMilliseconds, nullptr);
}

void StopPollTimer(int32_t timerId) { KillTimer(MainWindow, static_cast<UINT_PTR>(timerId)); }

void DeleteUiObjects() {
    DeleteObject(UiFont);
    DeleteObject(BackgroundBrush);
}

void PostQuit(int32_t exitCode) { PostQuitMessage(exitCode); }

void CopyText(char *destination, const char *source) { lstrcpyA(destination, source); }
void AppendText(char *destination, const char *source) { lstrcatA(destination, source); }
int32_t TextLength(const char *text) { return lstrlenA(text); }

} // namespace zflittest

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace zflittest;
    UiFont = CreateFontA(-UiFontPixelHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_STROKE_PRECIS,
                         CLIP_STROKE_PRECIS, DRAFT_QUALITY, FF_SWISS | DEFAULT_PITCH, UiFontFace);
    BackgroundBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    RegisterWindowClass(DialogClassName, DialogClassProc);
    RegisterWindowClass(MainClassName, MainWindowProc);
    // The window procedure keeps the handle when WM_CREATE arrives.
    CreateWindowExA(0, MainClassName, MainWindowTitleShiftJis, MainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    MainWindowOuterWidth, MainWindowOuterHeight, nullptr, nullptr, GetModuleHandleA(nullptr),
                    nullptr);

    MSG message;
    // 0 is WM_QUIT and -1 a failure: either ends the loop.
    for (;;) {
        const BOOL result = GetMessageA(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // The exit code that WM_QUIT carries is not used.
    ExitProcess(0);
}
