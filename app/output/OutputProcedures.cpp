#include "OutputProcedures.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <string>

#include "acquisition/InstrumentState.h"
#include "common/Messages.h"
#include "files/TextFiles.h"
#include "output/CaptureRect.h"
#include "output/ClipGrab.h"
#include "ui/ScopeApplication.h"

namespace vireo {

namespace {

constexpr const char* BITMAP_FORMAT = "bmp";
constexpr const char* DOCUMENT_NAME = "Vireo";

// One output at a time. An output's questions and the event passes before its capture let clicks
// through; a second output started there would arrange, save and restore the windows inside the
// first, so it is not started.
bool outputRunning = false;

class OutputTurn {
public:
    OutputTurn() : taken_(!outputRunning) { outputRunning = true; }
    ~OutputTurn() {
        if (taken_) outputRunning = false;
    }
    OutputTurn(const OutputTurn&) = delete;
    OutputTurn& operator=(const OutputTurn&) = delete;
    // False when another output is running.
    bool Taken() const { return taken_; }

private:
    bool taken_;
};

// The common capture step. True when the capture library put a new picture on the clipboard.
bool CaptureWindows(ScopeApplication& scope) {
    for (int pass = 0; pass < CAPTURE_EVENT_PASSES; ++pass) QCoreApplication::processEvents();
    MainWindow* main = scope.mainWindow();
    FillCaptureRect(scope.controlPanel()->width(), scope.controlPanel()->height(), main->width(), main->height());
    // The library says nothing when it cannot make the picture (it beeps and leaves the clipboard
    // alone), so a change of the clipboard is what tells us that it did.
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool changed = false;
    const QMetaObject::Connection watch =
        QObject::connect(clipboard, &QClipboard::dataChanged, [&changed] { changed = true; });
    state.lastResult = clipgrab::save_clip_board(main, &state.captureRect);
    QObject::disconnect(watch);
    return changed;
}

// Loads the picture just captured from the clipboard into Picture4. A picture that is missing, or
// is not the one captured, is said and never saved or printed in its place.
bool LoadCapturedPicture(ScopeApplication& scope, bool captured, QImage& picture) {
    if (captured) picture = QGuiApplication::clipboard()->image();
    const QSize expected(state.captureRect.width, state.captureRect.height);
    if (!captured || picture.isNull() || picture.size() != expected) {
        ShowMessage(CAPTURE_FAILED);
        return false;
    }
    QLabel* picture4 = scope.mainWindow()->picture4();
    picture4->setPixmap(QPixmap::fromImage(picture));
    picture4->resize(picture.size());
    return true;
}

bool CaptureToPicture4(ScopeApplication& scope, QImage& picture) {
    const bool captured = CaptureWindows(scope);
    return LoadCapturedPicture(scope, captured, picture);
}

// Writes the encoded file through a temporary file, so that a failed write leaves an earlier file
// of that name as it was.
bool WriteFile(const std::string& name, const QByteArray& bytes, const char* what) {
    std::string error;
    if (WriteFileReplacing(name, bytes.toStdString(), error)) return true;
    ShowMessage(std::string("The ") + what + " could not be written to " + name + ":\n" + error);
    return false;
}

void WriteBitmap(const std::string& name, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, BITMAP_FORMAT);
    if (!writer.write(picture)) {
        ShowMessage("The picture could not be written to " + name + ":\n" +
                    writer.errorString().toStdString());
        return;
    }
    WriteFile(name, bytes, "picture");
}

// The picture over the whole printable area of the page; the aspect ratio is not kept.
void DrawStretched(QPainter& painter, const QPaintDevice& page, const QImage& picture) {
    painter.drawImage(QRect(0, 0, page.width(), page.height()), picture);
}

// The default printer, or the first one installed where none is marked default; null when there is
// no printer.
QPrinterInfo ChoosePrinter() {
    QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (!printers.isEmpty()) printer = printers.first();
    }
    return printer;
}

bool PrintPicture(const QPrinterInfo& info, const QImage& picture) {
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(DOCUMENT_NAME);
    QPainter painter;
    if (painter.begin(&printer)) {
        DrawStretched(painter, printer, picture);
        if (painter.end()) return true;
    }
    ShowMessage("The page could not be printed on " + info.printerName().toStdString() + ".");
    return false;
}

bool WritePdf(const std::string& name, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(DOCUMENT_NAME);
        pdf.setCreator(DOCUMENT_NAME);
        QPainter painter;
        if (!painter.begin(&pdf)) {
            ShowMessage("The page could not be written to " + name + ".");
            return false;
        }
        DrawStretched(painter, pdf, picture);
        painter.end();
    }
    return WriteFile(name, bytes, "page");
}

// What PrintScreens does after OK: where the page goes is settled before the capture, so that no
// dialog is left on the screen when it is copied.
void PrintPage(ScopeApplication& scope) {
    const QPrinterInfo printer = ChoosePrinter();
    std::string pdfName;
    if (printer.isNull()) {
        if (ShowMessage(NO_PRINTER_QUESTION, PRINT_TITLE, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return;
        pdfName = AskFileName(FileDialogRequest{FileDialogKind::Save, PDF_DIALOG_TITLE, PDF_FILTER, ""});
        if (pdfName.empty()) return;
    }
    QImage picture;
    if (!CaptureToPicture4(scope, picture)) return;
    const bool printed = printer.isNull() ? WritePdf(pdfName, picture) : PrintPicture(printer, picture);
    if (printed) ShowMessage(PRINT_DONE);
}

}  // namespace

void SavePicture(ScopeApplication& scope) {
    const OutputTurn turn;
    if (!turn.Taken()) return;
    scope.SaveWindowPlacement();
    scope.ArrangeWindows();
    const std::string name =
        AskFileName(FileDialogRequest{FileDialogKind::Save, PICTURE_DIALOG_TITLE, PICTURE_FILTER, ""});
    if (!name.empty()) {
        QImage picture;
        if (CaptureToPicture4(scope, picture)) WriteBitmap(name, picture);
    }
    scope.RestoreWindowPlacement();
}

void PrintScreens(ScopeApplication& scope) {
    const OutputTurn turn;
    if (!turn.Taken()) return;
    scope.SaveWindowPlacement();
    scope.ArrangeWindows();
    if (ShowMessage(PRINT_QUESTION, PRINT_TITLE, MessageButtons::OkCancel) == MessageAnswer::Ok)
        PrintPage(scope);
    scope.RestoreWindowPlacement();
}

void CopyScreensToClipboard(ScopeApplication& scope) {
    const OutputTurn turn;
    if (!turn.Taken()) return;
    scope.SaveWindowPlacement();
    scope.ArrangeWindows();
    // Said before the capture, so that the message box is gone when the screen is copied.
    ShowMessage(COPY_DONE);
    CaptureWindows(scope);
    scope.RestoreWindowPlacement();
}

OutputProcedure OutputProcedureFor(const QString& action) {
    if (action == "pic" || action == "mnu_save_picture") return SavePicture;
    if (action == "print" || action == "mnu_graph_print") return PrintScreens;
    if (action == "clipboard" || action == "mnu_copy_clipboard") return CopyScreensToClipboard;
    return nullptr;
}

}  // namespace vireo
