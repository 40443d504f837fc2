// Picture, print and clipboard output: the main window and the control panel are placed side by
// side, captured through the capture library, and the picture is saved as a bitmap file, printed
// (or written to a PDF file where no printer is installed) or left on the clipboard. Each
// procedure puts both windows back where they were before it ends. While one runs, a call of any
// of them returns at once.
#pragma once

#include <QString>

namespace vireo {

class ScopeApplication;

// Texts the user sees.
inline constexpr const char* PICTURE_DIALOG_TITLE = "Graph data to BMP file save";
inline constexpr const char* PICTURE_FILTER = "bmp file(*.bmp);;all(*.*)";
inline constexpr const char* PRINT_QUESTION = "Print ?";
inline constexpr const char* PRINT_TITLE = "Print";
inline constexpr const char* PRINT_DONE = "Print Data Print";
inline constexpr const char* COPY_DONE = "Print Data Copy To Clipboard";
inline constexpr const char* NO_PRINTER_QUESTION =
    "No printer is installed.\nWrite the page to a PDF file instead?";
inline constexpr const char* PDF_DIALOG_TITLE = "Print to PDF file";
inline constexpr const char* PDF_FILTER = "pdf file(*.pdf);;all(*.*)";
inline constexpr const char* CAPTURE_FAILED = "The picture of the windows could not be made.";

// Asks for a file name and writes the picture there as a Windows bitmap, under the name exactly as
// entered; an existing file is replaced.
void SavePicture(ScopeApplication& scope);
// Asks "Print ?" and prints the picture on the default printer, landscape, stretched to the page.
void PrintScreens(ScopeApplication& scope);
// Leaves the picture on the clipboard.
void CopyScreensToClipboard(ScopeApplication& scope);

using OutputProcedure = void (*)(ScopeApplication&);
// The procedure a toolbar key ("pic", "print", "clipboard") or a File menu item
// (mnu_save_picture, mnu_graph_print, mnu_copy_clipboard) starts; nullptr for any other.
OutputProcedure OutputProcedureFor(const QString& action);

}  // namespace vireo
