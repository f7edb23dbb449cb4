#pragma once
// Devices that paint a produced document: a PDF file, a printer. The screen
// device is the document's page list itself, painted with paintPage().
#include <QString>

#include "reportengine/page_model.h"

class QPrinter;
class QWidget;

namespace r5::engine {

struct PdfOptions {
    int resolution = 1200;  // dots per inch
    QString creator = QStringLiteral("R5");
};

// Writes every page to `path`; throws ReportError when the file cannot be written.
void writePdf(const Document& doc, const QString& path, const PdfOptions& options = {});

// Prints on an already configured printer: its page range and copies are honoured.
// Throws ReportError when the printer cannot start.
void printDocument(const Document& doc, QPrinter& printer);

// Shows the print dialog (printer, copies, page range, print to file with
// "Report.pdf" in the user's documents folder) and prints. False when cancelled.
bool printWithDialog(const Document& doc, QWidget* parent = nullptr);

// The file offered when printing to a file.
QString defaultPrintFileName();

}  // namespace r5::engine
