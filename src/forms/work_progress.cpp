#include "forms/work_progress.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <climits>

namespace r5::forms {

namespace {
int showAfter = 500;
}  // namespace

int WorkProgress::showAfterMs() { return showAfter; }
void WorkProgress::setShowAfterMs(int ms) { showAfter = ms; }

WorkProgress::WorkProgress(QWidget* parent, const QString& label, bool modal)
    : dialog_(std::make_unique<QProgressDialog>(label, QObject::tr("Cancelar"), 0, 0, parent)),
      modal_(modal) {
    dialog_->setObjectName(QStringLiteral("WorkProgress"));
    dialog_->setWindowTitle(QObject::tr("Aguarde"));
    dialog_->setWindowModality(modal ? Qt::WindowModal : Qt::NonModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumWidth(360);
    // Shown here, by elapsed time, not by the dialog's own estimate of the remaining time.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->hide();
    clock_.start();
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::update(int done, int total, const QString& label) {
    if (cancelled()) return false;
    if (!label.isEmpty() && label != dialog_->labelText()) dialog_->setLabelText(label);
    if (total > 0) {
        if (dialog_->maximum() != total) dialog_->setMaximum(total);
        dialog_->setValue(std::min(done, total));
    } else if (dialog_->maximum() != 0) {
        dialog_->setMaximum(0);  // busy
    }
    if (!dialog_->isVisible() && clock_.elapsed() >= showAfter) dialog_->show();
    // A modal dialog answers its button and repaints at each step (a few microseconds when
    // nothing is pending).
    if (modal_ && dialog_->isVisible()) QApplication::processEvents();
    return !cancelled();
}

void WorkProgress::check(int done, int total, const QString& label) {
    if (!update(done, total, label)) throw WorkCancelled();
}

bool WorkProgress::cancelled() const { return dialog_->wasCanceled(); }
bool WorkProgress::shown() const { return dialog_->isVisible(); }
void WorkProgress::finish() { dialog_->hide(); }

}  // namespace r5::forms
