// The File menu's "Export sigrok session..." and "Export WAV...": the present capture, as "Export
// CSV..." gives it, written to a file chosen in the save dialog. Qt-free; the dialog and messages go
// through the program's seams.
#pragma once

namespace vireo {

enum class CaptureFormat { Sigrok, Wav };

inline constexpr const char* EXPORT_SIGROK_TITLE = "Export sigrok session";
inline constexpr const char* EXPORT_WAV_TITLE = "Export WAV";

// Asks for the file and writes it, replacing an earlier file only once the new one is complete. A
// name without an extension gets the format's own. False when the user cancelled or the export
// failed; the user is told why it failed.
bool ExportCaptureAs(CaptureFormat format);

}  // namespace vireo
