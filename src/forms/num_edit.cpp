/*
 * A line edit for numbers whose typing is filtered through NumEditRules. typedChar turns each key
 * press into a character. typeChar hands a snapshot of the text, caret and selection to the rules,
 * writes back whatever they changed, then either hands the key to QLineEdit, inserts the character
 * if it fits, or beeps. Entering the box rewrites the text in fixed notation and selects it all.
 * Leaving it checks the range and keeps the focus while the value is out of range. Without the
 * focus the box paints its value with the locale's digit grouping. The rules are rebuilt from the
 * locale, the decimals and the object name on each use.
 */
#include "forms/num_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

namespace r5::forms {

namespace {
// The character a key types, as the edit box's filter sees it; null for keys
// that only move or edit (arrows, Home, Delete) and for other Ctrl/Alt chords.
QChar typedChar(const QKeyEvent* e) {
    // The keypad flag is dropped, so keypad digits type like the main digits.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (key == Qt::Key_Backspace) return QChar(8);
    if (mods & Qt::AltModifier) return {};
    if (mods & Qt::ControlModifier) {
        // Ctrl+letter gives that letter's control code: Ctrl+C is 3, Ctrl+V 22, Ctrl+X 24.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(char16_t(key - Qt::Key_A + 1));
        return {};
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QChar(13);
    if (key == Qt::Key_Escape) return QChar(27);
    const QString text = e->text();
    // Only one printable character counts; DEL (127) and multi-character texts give null.
    if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127)
        return text.at(0);
    return {};
}

bool isClipboardChord(const QKeyEvent* e) {
    const QChar c = typedChar(e);
    return c == QChar(3) || c == QChar(22) || c == QChar(24);
}
}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    // Numbers are right-aligned by default.
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

NumEditRules TNumEdit::rules() const { return NumEditRules(locale(), decimals_, objectName()); }

void TNumEdit::setAlignment(Qt::Alignment alignment) {
    if (alignment == QLineEdit::alignment()) return;
    QLineEdit::setAlignment(alignment);
    // While the box holds the focus, the whole text stays selected, as it is after entering.
    if (holdsFocus()) selectAll();
}

void TNumEdit::setDecimals(int decimals) {
    // Reformats the current value to the new count of decimals; with 3 decimals, 1.5 becomes
    // "1.500" in a locale whose separator is a dot.
    const double v = value();
    decimals_ = decimals;
    setText(rules().fixedText(v));
    if (holdsFocus()) selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show) {
    if (show == showSeparator_) return;
    showSeparator_ = show;
    update();
}

// entered_ keeps this true while the box's window is inactive.
bool TNumEdit::holdsFocus() const { return hasFocus() || entered_; }

double TNumEdit::value() const { return rules().textToValue(text()); }

void TNumEdit::setValue(double value) {
    setText(rules().fixedText(value));
    if (holdsFocus()) selectAll();
    update();
}

QString TNumEdit::formattedText() const {
    const NumEditRules r = rules();
    return showSeparator_ ? r.numberText(value()) : r.fixedText(value());
}

bool TNumEdit::event(QEvent* e) {
    // Window shortcuts (Ctrl+Z, Ctrl+G, ...) win over the box's own editing
    // chords; only the clipboard chords stay with the box.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Ignoring the override lets the window handle the chord as a shortcut instead of the box
        // as an editing key.
        if ((ke->modifiers() & Qt::ControlModifier) && !isClipboardChord(ke)) {
            ke->ignore();
            return false;
        }
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    // A keyDown handler may delete the box; the guard stops the handling when it does.
    QPointer<TNumEdit> alive(this);
    emit keyDown(e->key(), e->modifiers());
    if (!alive) return;
    const QChar c = typedChar(e);
    // Keys that type nothing (arrows, Home, Delete) get QLineEdit's usual editing.
    if (c.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    typeChar(e, c);
}

void TNumEdit::typeChar(QKeyEvent* e, QChar c) {
    // The rules may change the snapshot, toggling the sign or cutting decimals, and the change is
    // applied even when the character is then refused.
    EditState state = editState();
    const TypedChar typed = rules().type(state, c);
    applyState(state);
    e->accept();
    // Enter and Esc reach the rules as characters that are not allowed there, so they come back
    // refused.
    if (typed.refused) return refuse();
    if (typed.c.isNull()) return;
    // Backspace and the clipboard chords are carried out by QLineEdit itself.
    if (typed.c.unicode() < 32) {  // Backspace and the clipboard keys
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Builds the text as it would be after typing, with the character replacing the selection, to
    // check that it still fits.
    QString next = state.text;
    next.replace(state.caret, state.selLength, typed.c);
    if (!fits(next)) return refuse();
    insert(QString(typed.c));
}

void TNumEdit::refuse() {
    QApplication::beep();
    emit charRefused();
}

EditState TNumEdit::editState() const {
    EditState s;
    s.text = text();
    if (hasSelectedText()) {
        s.caret = selectionStart();
        s.selLength = selectionLength();
    } else {
        s.caret = cursorPosition();
    }
    return s;
}

void TNumEdit::applyState(const EditState& s) {
    if (s.text != text()) setText(s.text);
    if (s.selLength > 0)
        setSelection(s.caret, s.selLength);
    else
        setCursorPosition(s.caret);
}

QRect TNumEdit::textRect() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(2, 1, -2, -1);  // the line edit's own inner margins
}

bool TNumEdit::fits(const QString& text) const {
    // The box does not scroll: a character that would not be seen is not typed.
    return fontMetrics().horizontalAdvance(text) + 1 <= textRect().width();
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    // Coming back with its window (after a message box, say) is not entering the box.
    if (entered_ && e->reason() == Qt::ActiveWindowFocusReason) {
        QLineEdit::focusInEvent(e);
        return;
    }
    entered_ = true;
    // Rewrites whatever was typed in fixed notation, for example a trailing separator "12,"
    // becomes "12.00" with 2 decimals in a dot locale.
    setText(rules().fixedText(value()));
    // A handler of entered() may delete the box.
    QPointer<TNumEdit> alive(this);
    QLineEdit::focusInEvent(e);
    emit entered();
    if (!alive) return;
    selectAll();
    // The mouse press that follows a click-in would place the caret, so it is told to select all
    // again.
    selectOnClick_ = e->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    // A click that brought the focus selects the whole number.
    if (selectOnClick_ && e->button() == Qt::LeftButton) selectAll();
    selectOnClick_ = false;
}

void TNumEdit::focusOutEvent(QFocusEvent* e) {
    // Switching to another window or opening a menu is not leaving the box.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(e);
        return;
    }
    selectOnClick_ = false;
    // Min and max both 0 means no range. While out of range the focus is taken back and entered_
    // stays set.
    if (!rules().inRange(value(), minValue_, maxValue_)) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::outOfRange)))
            emit outOfRange();
        else
            QApplication::beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    entered_ = false;
    update();
    QLineEdit::focusOutEvent(e);
    emit exited();
}

void TNumEdit::hideEvent(QHideEvent* e) {
    // Once hidden, the next focus-in counts as entering the box again.
    entered_ = false;
    QLineEdit::hideEvent(e);
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    // With the focus the real editable text is shown; without it the box draws its frame and the
    // formatted value itself.
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect r = textRect();
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    // Keeps the horizontal alignment, mirrored for right-to-left layouts, and always centres
    // vertically.
    Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
    a = (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    p.drawText(r, int(a), formattedText());
}

}  // namespace r5::forms
