#include "CaptureExportItems.h"

#include <filesystem>
#include <string>

#include "common/Messages.h"
#include "files/CaptureExport.h"

namespace vireo {

bool ExportCaptureAs(CaptureFormat format) {
    const bool sigrok = format == CaptureFormat::Sigrok;
    const char* title = sigrok ? EXPORT_SIGROK_TITLE : EXPORT_WAV_TITLE;
    const char* filter = sigrok ? "sigrok session(*.sr);;all(*.*)" : "WAV file(*.wav);;all(*.*)";
    std::string path = AskFileName(FileDialogRequest{FileDialogKind::Save, title, filter, ""});
    if (path.empty()) return false;
    if (std::filesystem::path(path).extension().empty()) path += sigrok ? ".sr" : ".wav";
    std::string error;
    if (ExportCapture(path, error)) return true;
    ShowMessage(
        "Cannot write \"" + path + "\": " + error + ". Any earlier file of that name was left as it was.",
        title);
    return false;
}

}  // namespace vireo
