/*
 * A find bar that drives a PageViewer's text search and shows its match count. Typing restarts a
 * single-shot timer, and the search runs when the timer fires. Enter, Shift+Enter and the arrow
 * buttons go through findNow or findPrevious. Those start a new search when the box's text differs
 * from the viewer's current query, and step through the matches otherwise. The viewer's
 * findChanged and statusChanged signals both repaint the count and the button states through
 * showCount.
 */
#include "forms/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "forms/page_viewer.h"
#include "forms/speed_button.h"

namespace r5::forms {

namespace {
// Delay after the last edit before a typed text is searched.
constexpr int kTypingPauseMs = 300;

// Builds a flat tool button that shows an arrow, or the given text when arrow is Qt::NoArrow.
QToolButton* barButton(const QString& name, Qt::ArrowType arrow, const QString& text,
                       const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    if (arrow != Qt::NoArrow)
        b->setArrowType(arrow);
    else
        b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // Clicking the button does not take the focus from the text box, so Enter and Esc keep
    // reaching its event filter.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

FindBar::FindBar(PageViewer& viewer, QWidget* parent) : QWidget(parent), viewer_(viewer) {
    setObjectName(QStringLiteral("FindBar"));
    setFont(windowFont());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    auto* label = new QLabel(tr("Localizar:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("EdtLocaliza"));
    edit_->setPlaceholderText(tr("Brinco, SISBOV, pecuarista..."));
    edit_->setClearButtonEnabled(true);
    edit_->setMinimumWidth(220);
    // The bar filters the box's key events so that it can take Enter and Esc before QLineEdit
    // does.
    edit_->installEventFilter(this);
    label->setBuddy(edit_);
    previous_ = barButton(QStringLiteral("B_Anterior"), Qt::UpArrow, {},
                          tr("Ocorrência anterior (Shift+Enter)"), this);
    next_ = barButton(QStringLiteral("B_Proxima"), Qt::DownArrow, {},
                      tr("Próxima ocorrência (Enter)"), this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("L_Ocorrencias"));
    count_->setMinimumWidth(160);
    close_ = barButton(QStringLiteral("B_FechaLocaliza"), Qt::NoArrow, QStringLiteral("✕"),
                       tr("Fechar (Esc)"), this);
    row->addWidget(label);
    row->addWidget(edit_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(close_);

    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    // Each edit restarts the timer, so a search runs once per pause in typing, 300 ms after the
    // last keystroke, and only if the text changed.
    connect(&typing_, &QTimer::timeout, this, [this] {
        if (edit_->text() != viewer_.findQuery()) viewer_.find(edit_->text());
    });
    // textEdited fires only for user edits, so setting the text from code starts no search.
    connect(edit_, &QLineEdit::textEdited, this, [this] { typing_.start(); });
    connect(previous_, &QToolButton::clicked, this, [this] { findPrevious(); });
    connect(next_, &QToolButton::clicked, this, [this] { findNow(); });
    connect(close_, &QToolButton::clicked, this, [this] { close(); });
    connect(&viewer_, &PageViewer::findChanged, this, [this] { showCount(); });
    // "Not found so far" becomes "not found" when the last page is produced.
    connect(&viewer_, &PageViewer::statusChanged, this, [this] { showCount(); });
    // The bar starts hidden; open() shows it.
    hide();
}

void FindBar::open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first key typed replaces it.
    edit_->selectAll();
    // Reopening with text already in the box searches it again, unless the viewer already holds
    // that query.
    if (!edit_->text().isEmpty() && edit_->text() != viewer_.findQuery())
        viewer_.find(edit_->text());
    showCount();
}

void FindBar::close() {
    // A pending typing search must not run after the bar is closed.
    typing_.stop();
    viewer_.clearFind();
    hide();
    emit closed();
}

void FindBar::findNow() {
    typing_.stop();
    // Enter on a changed text starts a new search; on the same text it steps to the next match.
    if (edit_->text() != viewer_.findQuery())
        viewer_.find(edit_->text());
    else
        viewer_.findNext();
}

void FindBar::findPrevious() {
    typing_.stop();
    if (edit_->text() != viewer_.findQuery())
        viewer_.find(edit_->text());
    else
        viewer_.findPrevious();
}

void FindBar::showCount() {
    QPalette palette = count_->palette();
    // Resets the colour to the normal one first, since an earlier not-found result may have left
    // it red.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
    if (viewer_.findQuery().isEmpty()) {
        count_->clear();
    } else if (!viewer_.matchCount()) {
        // Before the viewer reports complete, a zero count only means nothing has been found on
        // the pages produced so far.
        count_->setText(viewer_.complete() ? tr("Texto não encontrado")
                                           : tr("Não encontrado até agora"));
        palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
    } else {
        // currentMatch is 0-based, so match index 2 of 5 shows as "3 de 5".
        count_->setText(tr("%1 de %2").arg(viewer_.currentMatch() + 1).arg(viewer_.matchCount()));
    }
    count_->setPalette(palette);
    // The buttons stay enabled while the text differs from the query, because pressing them then
    // starts a new search.
    previous_->setEnabled(viewer_.matchCount() > 0 || edit_->text() != viewer_.findQuery());
    next_->setEnabled(previous_->isEnabled());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool handled =
        key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!handled) return QWidget::eventFilter(watched, event);
    // Accepting the override makes Qt deliver Esc and Enter to the box as key presses instead of
    // firing them as shortcuts.
    if (type == QEvent::ShortcutOverride) {
        // The window's own shortcuts (Esc closes the preview) wait while the bar has the focus.
        event->accept();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        close();
    } else if (key->modifiers() & Qt::ShiftModifier) {
        findPrevious();
    } else {
        findNow();
    }
    // The key is consumed, so QLineEdit never sees Enter or Esc.
    return true;
}

}  // namespace r5::forms
