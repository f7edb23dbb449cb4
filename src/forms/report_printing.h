#pragma once
// Printing a produced report: on a configured printer, or through the print dialog.
#include <QString>
#include <functional>

#include "reportengine/page_store.h"

class QPrinter;
class QWidget;

namespace r5::forms {

class WorkProgress;

// Prints on an already configured printer: its page range and copies are honoured.
// Pages are read one at a time. With `progress`, the pages sent are shown with "Cancelar":
// a cancelled print leaves no file printed to and sends nothing to the printer (the job is
// handed to the print system only once complete), and throws WorkCancelled.
// Throws ReportError when the printer cannot start or the job cannot be handed over.
void printDocument(const r5::engine::PageSource& pages, QPrinter& printer,
                   WorkProgress* progress = nullptr);

// The report's pages for a print, produced with the print's progress (which may cancel).
using PrintProduction = std::function<r5::engine::PageStore(WorkProgress& progress)>;

// Shows the print dialog (printer, copies, page range, print to file with
// "Report.pdf" in the user's documents folder); once it is accepted, calls `produce`
// and prints the pages it returns, showing progress on long work. `shown`, the pages
// already on screen (or null), gives the dialog its paper and page range. False when the
// dialog or the progress was cancelled: then nothing is printed.
bool printWithDialog(const PrintProduction& produce, QWidget* parent = nullptr,
                     const r5::engine::PageSource* shown = nullptr);

// The file offered when printing to a file.
QString defaultPrintFileName();

}  // namespace r5::forms
