#pragma once
// Helpers for the report window's tests: the shared modal driver and PDF reader, and
// texts of produced pages.
#include <QStringList>

#include "reportengine/page_store.h"
#include "support/modal_driver.h"
#include "support/pdf_reader.h"

namespace r5::reports::test {

using r5::test::pdfText;
using r5::test::whenMessageBox;
using r5::test::whenModal;
using r5::test::whenPrintDialog;

// Every text of a page, in painting order.
inline QStringList pageTexts(const r5::engine::Page& page) {
    QStringList texts;
    for (const auto& item : page.items)
        if (const auto* run = std::get_if<r5::engine::TextRun>(&item)) texts << run->text;
    return texts;
}

// Every text of every page.
inline QStringList allPageTexts(const r5::engine::PageSource& pages) {
    QStringList texts;
    for (int i = 0; i < pages.pageCount(); ++i) texts << pageTexts(pages.page(i));
    return texts;
}

// The text printed right of `label` on the same line of the page, or "<none>".
inline QString textRightOf(const r5::engine::Page& page, const QString& label) {
    const r5::engine::TextRun* anchor = nullptr;
    for (const auto& item : page.items)
        if (const auto* run = std::get_if<r5::engine::TextRun>(&item); run && run->text == label)
            anchor = run;
    if (!anchor) return "<none>";
    const r5::engine::TextRun* nearest = nullptr;
    for (const auto& item : page.items) {
        const auto* run = std::get_if<r5::engine::TextRun>(&item);
        if (!run || run == anchor || qAbs(run->box.top() - anchor->box.top()) > 0.5) continue;
        if (run->box.left() < anchor->box.right() - 0.1) continue;
        if (!nearest || run->box.left() < nearest->box.left()) nearest = run;
    }
    return nearest ? nearest->text : QStringLiteral("<none>");
}

}  // namespace r5::reports::test
