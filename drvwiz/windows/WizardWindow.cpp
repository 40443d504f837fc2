// Drvwiz.exe: the wizard's dialog window and the program around it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <string>
#include <vector>

#include "DrvwizResources.h"
#include "TextEncoding.h"
#include "WindowsSetup.h"
#include "WizardDialog.h"

namespace drvwiz {

namespace {

constexpr wchar_t MESSAGE_CAPTION[] = L"Drvwiz";
constexpr UINT SYSTEM_COMMAND_MASK = 0xFFF0;  // the system keeps the low four bits of a command
constexpr DWORD FILE_NAME_CAPACITY = 32768;   // the longest path the file dialog can return

// Until Attach runs, dialog_ is null, and the calls below need the window, so WM_INITDIALOG
// attaches it before a button can reach the wizard.
class WindowsWizardHost final : public WizardHost {
public:
    void Attach(HWND dialog) { dialog_ = dialog; }

    std::string EditText(int control) override {
        const HWND edit = GetDlgItem(dialog_, control);
        // The length leaves out the terminator and may exceed the real length, so the buffer gets
        // one more byte and is then cut to the count copied: for "abc", length 3, a 4-byte buffer,
        // 3 copied, size 3.
        const int length = GetWindowTextLengthA(edit);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        const int copied = GetWindowTextA(edit, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(std::max(copied, 0)));
        return text;
    }

    void SetEditText(int control, const std::string& text) override {
        SetDlgItemTextA(dialog_, control, text.c_str());
    }

    void ShowMessage(const std::string& text) override {
        MessageBoxW(dialog_, WideFromUtf8(text).c_str(), MESSAGE_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    }

    // EndDialog only marks the dialog for closing; it goes away after the dialog procedure
    // returns, so the caller's remaining code still runs.
    void CloseWizard() override { EndDialog(dialog_, IDOK); }

    std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) override {
        // The dialog wants the filter's parts separated by zeros and ended by two.
        std::wstring filter = WideFromUtf8(request.filter);
        std::replace(filter.begin(), filter.end(), L'|', L'\0');
        filter.push_back(L'\0');
        const std::wstring extension = WideFromUtf8(request.defaultExtension);
        std::vector<wchar_t> file(FILE_NAME_CAPACITY, L'\0');
        const std::wstring initial = WideFromUtf8(request.initialFileName);
        // The buffer works both ways: its zero fill terminates the initial name, and the dialog
        // writes the chosen path over it.
        std::copy(initial.begin(), initial.end(), file.begin());

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = dialog_;
        dialog.lpstrFilter = filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = FILE_NAME_CAPACITY;
        dialog.lpstrDefExt = extension.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (request.hideReadOnly ? OFN_HIDEREADONLY : 0);
        // Cancelling and a failure of the dialog both give zero, so the caller sees no difference
        // between them.
        if (!GetOpenFileNameW(&dialog)) return std::nullopt;
        return AnsiFromWide(file.data());
    }

private:
    HWND dialog_ = nullptr;
};

// Members are built in declaration order, so setup and host exist before wizard receives them and
// are destroyed after it. WizardProc keeps a pointer to this object, so it must stay in place
// while the dialog is open.
struct Program {
    HINSTANCE instance = nullptr;
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    WindowsSetup setup;
    WindowsWizardHost host;
    WizardDialog wizard{setup, host};
};

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

void AddAboutEntry(HWND dialog, HINSTANCE instance) {
    // FALSE gives the window its own copy of the system menu, which can then be changed.
    const HMENU systemMenu = GetSystemMenu(dialog, FALSE);
    wchar_t* text = nullptr;
    // A zero buffer size asks for a read-only pointer to the string in the resources.
    const int length = LoadStringW(instance, IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
    if (systemMenu == nullptr || length <= 0) return;
    // Strings in the resources need not end in a zero, so the text is copied by its length before
    // AppendMenuW, which needs one.
    const std::wstring entry(text, static_cast<std::size_t>(length));
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, entry.c_str());
}

// Windows before the taskbar drew a minimised dialog as its icon; the dialog paints it itself.
void PaintMinimised(HWND dialog, HICON icon) {
    // BeginPaint also validates the update region; without it Windows would go on sending
    // WM_PAINT.
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(dialog, &paint);
    SendMessageW(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(dialog, &client);
    // Centres the icon and rounds a half pixel up: a client width of 37 and a 32-pixel icon give
    // (37 - 32 + 1) / 2 = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon);
    EndPaint(dialog, &paint);
}

INT_PTR CALLBACK WizardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* program = reinterpret_cast<Program*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the pointer.
    if (program == nullptr && message != WM_INITDIALOG) return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            program = reinterpret_cast<Program*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            program->host.Attach(dialog);
            AddAboutEntry(dialog, program->instance);
            SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(program->largeIcon));
            SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(program->smallIcon));
            return TRUE;
        case WM_SYSCOMMAND:
            // Masked, 0xF063 becomes 0xF060, which is SC_CLOSE. The About entry is recognised only
            // if IDM_ABOUTBOX has its own low four bits clear.
            if ((wParam & SYSTEM_COMMAND_MASK) != IDM_ABOUTBOX) return FALSE;
            DialogBoxParamW(program->instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), dialog, AboutProc, 0);
            return TRUE;
        case WM_PAINT:
            if (!IsIconic(dialog)) return FALSE;
            PaintMinimised(dialog, program->largeIcon);
            return TRUE;
        // WM_QUERYDRAGICON is among the few messages whose result a dialog procedure returns
        // directly and not through DWLP_MSGRESULT.
        case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(program->largeIcon);
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_NEXT: program->wizard.InstallDriver(); return TRUE;
                case IDC_BROWSE: program->wizard.BrowseInfFile(); return TRUE;
                // The close box, the system menu and Escape end the program.
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                // "&Cancel" (id 1) stays disabled; Enter must not end the program through it either.
                case IDOK: return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

}  // namespace drvwiz

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    drvwiz::Program program;
    program.instance = instance;
    program.largeIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    program.smallIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // Runs its own message loop and returns after EndDialog, so program, a local, outlives the
    // window. The result is not used: the exit code is 0 however the dialog ended.
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_DRVWIZ_DIALOG), nullptr, drvwiz::WizardProc,
                    reinterpret_cast<LPARAM>(&program));
    // The icons were loaded without LR_SHARED, so the program must destroy them, and only after
    // the window using them is gone.
    DestroyIcon(program.smallIcon);
    DestroyIcon(program.largeIcon);
    return 0;
}
