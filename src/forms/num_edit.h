#pragma once
// TNumEdit: a one-line box for a number. Typed characters are filtered by
// NumEditRules; without the focus the box paints its value formatted.
#include <QLineEdit>

#include "forms/num_edit_rules.h"

namespace r5::forms {

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(bool showSeparator READ showSeparator WRITE setShowSeparator)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)

  public:
    explicit TNumEdit(QWidget* parent = nullptr);

    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment alignment);
    int decimals() const { return decimals_; }
    void setDecimals(int decimals);
    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool show);
    double minValue() const { return minValue_; }
    void setMinValue(double v) { minValue_ = v; }
    double maxValue() const { return maxValue_; }
    void setMaxValue(double v) { maxValue_ = v; }

    double value() const;
    void setValue(double value);

    // The text painted while the box does not have the focus.
    QString formattedText() const;
    // The rules as they apply now (locale, decimals, name).
    NumEditRules rules() const;

  signals:
    void entered();  // the box gained the focus (after the text is normalised)
    void exited();   // the box lost the focus with its value in range
    // The value is out of range as the focus leaves; the focus stays.
    void outOfRange();
    // A key went down, before the box handles it.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void charRefused();  // a typed character was refused (with a beep)

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    void typeChar(QKeyEvent* e, QChar c);
    void refuse();
    // Focused, or the focus control of an inactive window.
    bool holdsFocus() const;
    EditState editState() const;
    void applyState(const EditState& s);
    QRect textRect() const;
    bool fits(const QString& text) const;

    int decimals_ = 2;
    bool showSeparator_ = true;
    bool selectOnClick_ = false;
    bool entered_ = false;  // holds the focus within its window
    double minValue_ = 0;
    double maxValue_ = 0;
};

}  // namespace r5::forms
