#pragma once
// Printing a produced report: on a configured printer, or through the print dialog.
#include <QString>
#include <functional>

#include "reportengine/page_store.h"

class QPrinter;
class QWidget;

namespace r5::forms {

// Prints on an already configured printer: its page range and copies are honoured.
// Pages are read one at a time. Throws ReportError when the printer cannot start.
void printDocument(const r5::engine::PageSource& pages, QPrinter& printer);

// Shows the print dialog (printer, copies, page range, print to file with
// "Report.pdf" in the user's documents folder); once it is accepted, calls `produce`
// and prints the pages it returns. `shown`, the pages already on screen (or null),
// gives the dialog its paper and page range. False when cancelled.
bool printWithDialog(const std::function<r5::engine::PageStore()>& produce,
                     QWidget* parent = nullptr, const r5::engine::PageSource* shown = nullptr);

// The file offered when printing to a file.
QString defaultPrintFileName();

}  // namespace r5::forms
