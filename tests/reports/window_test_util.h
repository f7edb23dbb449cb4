#pragma once
// Helpers for the report window's tests: modal windows driven from timers with
// deadlines, the print dialog sent to a PDF file, and texts of produced pages.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "reportengine/page_model.h"

namespace r5::reports::test {

// Runs `script` on the next modal window that opens above the current one (within
// `deadlineMs`); a window the script leaves open is closed after it. Results are kept
// in captured variables and checked after the modal call returns.
inline void whenModal(std::function<void(QWidget*)> script, int deadlineMs = 30000) {
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QWidget* below = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, below, script, deadlineMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != below) {
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> guard(modal);
            script(modal);
            if (guard && guard->isVisible()) guard->close();
        } else if (clock->elapsed() > deadlineMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// The text of the message box that the next modal window is, or "" when it is none.
inline std::shared_ptr<QString> whenMessageBox() {
    auto text = std::make_shared<QString>();
    whenModal([text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) *text = box->text();
    });
    return text;
}

// Accepts the next print dialog with printing to `pdfPath`; with an empty path cancels it.
// `seen` tells whether a print dialog came.
inline std::shared_ptr<bool> whenPrintDialog(const QString& pdfPath) {
    auto seen = std::make_shared<bool>(false);
    whenModal([seen, pdfPath](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        if (!dialog) return;
        *seen = true;
        if (pdfPath.isEmpty()) {
            dialog->reject();
            return;
        }
        if (auto* printers = dialog->findChild<QComboBox*>("printers"))
            printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
        if (auto* file = dialog->findChild<QLineEdit*>("filename")) file->setText(pdfPath);
        dialog->accept();
    });
    return seen;
}

// Every text of a page, in painting order.
inline QStringList pageTexts(const r5::engine::Page& page) {
    QStringList texts;
    for (const auto& item : page.items)
        if (const auto* run = std::get_if<r5::engine::TextRun>(&item)) texts << run->text;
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

// The text of a PDF file (pdftotext -layout), or "" when it cannot be read.
inline QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace r5::reports::test
