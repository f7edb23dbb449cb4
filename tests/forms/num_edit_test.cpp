// TNumEdit driven with real key and mouse events on a shown window.
#include "forms/num_edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cstring>
#include <memory>
#include <variant>

#include "support/qt_printers.h"

using r5::forms::NumEditRules;
using r5::forms::TNumEdit;

namespace {

// Tests write their expected text through `local()`, so no literal separator character appears in
// them.
const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);

// "#" stands for the locale's decimal separator, "G" for its digit grouping.
QString local(QString pattern) {
    // `pattern` is taken by value and `replace` changes it in place, so the two replacements chain
    // on the same copy.
    return pattern.replace(QLatin1Char('#'), kBrazil.decimalPoint())
        .replace(QLatin1Char('G'), kBrazil.groupSeparator());
}

// A shown window holding the numeric box followed by a plain line edit, so Tab and Shift+Tab have
// somewhere to go. `active` records whether activation succeeded.
class NumEditWindow {
  public:
    NumEditWindow() {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        edit = new TNumEdit(window_.get());
        // The box uses the same locale as `local()`, so typed and expected separators agree.
        edit->setLocale(kBrazil);
        other = new QLineEdit(window_.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window_->show();
        window_->activateWindow();
        active = QTest::qWaitForWindowActive(window_.get());
    }
    // The window is closed before `window_` deletes it along with its child widgets. The raw
    // pointers are valid only while it lives.
    ~NumEditWindow() { window_->close(); }

    TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    bool active = false;

  private:
    std::unique_ptr<QWidget> window_;
};

struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};
using Key = std::variant<char, Chord>;

// `beeps` is the number of `charRefused` emissions the keys should cause.
struct TypingCase {
    const char* name;
    int decimals;
    const char* start;  // text put in the focused box, "#" = decimal separator
    int caret;          // -1: whole text selected
    std::vector<Key> keys;
    const char* expected;
    int expectedCaret;  // -1: not checked
    int beeps;
};

// Makes one character key per byte of `s`.
std::vector<Key> chars(const char* s) { return std::vector<Key>(s, s + std::strlen(s)); }

}  // namespace

TEST(NumEditRules, TextToValueKeepsDigitsAndFirstSeparator) {
    const NumEditRules rules(kBrazil, 2, QStringLiteral("NumEdit1"));
    // The rules keep digits and drop grouping. A minus counts only as the first character, so
    // "12-3" gives 123 and " -5" gives 5. Only the first separator counts, so "1#2#3" gives 1.23.
    // Text with no digits, including the box's own name, gives 0.
    const std::vector<std::pair<QString, double>> cases = {
        {local("-1G234#5"), -1234.5}, {"12-3", 123},   {" -5", 5}, {"abc", 0},       {"", 0},
        {local("1#2#3"), 1.23},       {"NumEdit1", 0}, {"-0", 0},  {local("7#"), 7},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(rules.textToValue(text), expected) << text.toStdString();
}

TEST(NumEditRules, FixedAndNumberNotation) {
    const NumEditRules two(kBrazil, 2);
    EXPECT_EQ(two.fixedText(1234.5), local("1234#50"));
    EXPECT_EQ(two.numberText(1234.5), local("1G234#50"));
    // Fixed text rounds to the set number of decimals, so -0.126 becomes "-0#13". With no
    // decimals, no separator is written.
    EXPECT_EQ(two.fixedText(-0.126), local("-0#13"));
    const NumEditRules none(kBrazil, 0);
    EXPECT_EQ(none.fixedText(12345), "12345");
    EXPECT_EQ(none.numberText(12345), local("12G345"));
}

TEST(NumEdit, TypingTable) {
    const Chord bs{Qt::Key_Backspace};
    // For example, in the first case the whole "0#00" is selected and "1234" replaces it. The "."
    // becomes the separator, "5" and "6" fill the two decimals, and "7" is refused, giving
    // "1234#56" and one beep.
    const std::vector<TypingCase> cases = {
        {"digits then separator then decimals full", 2, "0#00", -1, chars("1234.567"), "1234#56",
         -1, 1},
        {"period and comma both type the separator", 2, "12", 2, chars(","), "12#", 3, 0},
        {"digit among full decimals cuts the last", 2, "1#23", 3, chars("9"), "1#29", 4, 0},
        {"backspace among full decimals", 2, "1#23", 3, {bs}, "1#3", 2, 0},
        {"separator cuts to the allowed decimals", 2, "12345", 1, chars(","), "1#23", 2, 0},
        {"separator jumps past the existing one", 2, "12#5", 0, chars(","), "12#5", 3, 0},
        {"minus toggles to negative", 0, "15", 1, chars("-"), "-15", 2, 0},
        {"minus toggles back", 0, "15", 1, chars("--"), "15", 1, 0},
        {"minus on zero is consumed", 0, "0", 1, chars("-"), "0", 1, 0},
        {"minus replaces a whole selection", 0, "123", -1, chars("-12"), "-12", -1, 0},
        {"nothing in front of the minus sign", 0, "-15", 0, chars("3"), "-15", 0, 1},
        {"no separator without decimals", 0, "12", 2, chars(",."), "12", 2, 2},
        {"letters, plus, space and Enter refused",
         2,
         "12",
         2,
         {'a', '+', ' ', Chord{Qt::Key_Return}},
         "12",
         2,
         4},
        {"copy with full decimals keeps the text",
         2,
         "1#23",
         4,
         {Chord{Qt::Key_C, Qt::ControlModifier}},
         "1#23",
         4,
         0},
        {"cut with nothing selected keeps the text",
         2,
         "1#23",
         3,
         {Chord{Qt::Key_X, Qt::ControlModifier}},
         "1#23",
         3,
         0},
        {"other control chords refused",
         2,
         "12",
         2,
         {Chord{Qt::Key_B, Qt::ControlModifier}},
         "12",
         2,
         1},
    };
    // One window serves every case, and each case resets the decimals, focus, text and caret.
    NumEditWindow w;
    ASSERT_TRUE(w.active);
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.edit->setDecimals(c.decimals);
        w.edit->setFocus();
        ASSERT_TRUE(w.edit->hasFocus());
        // The text and caret are set after the focus, so the rewrite that happens on focus gain
        // (seen in a later test) does not replace them.
        w.edit->setText(local(c.start));
        if (c.caret < 0)
            w.edit->selectAll();
        else
            w.edit->setCursorPosition(c.caret);
        // The spy is created for each case, so it counts only this case's refusals.
        QSignalSpy refused(w.edit, &TNumEdit::charRefused);
        for (const Key& k : c.keys) {
            if (const char* ch = std::get_if<char>(&k)) {
                QTest::keyClick(w.edit, *ch);
            } else {
                // Chords are sent as a key with modifiers. Plain characters above are sent as
                // typed text.
                QTest::keyClick(w.edit, std::get<Chord>(k).key, std::get<Chord>(k).mods);
            }
        }
        EXPECT_EQ(w.edit->text(), local(c.expected));
        if (c.expectedCaret >= 0) {
            EXPECT_EQ(w.edit->cursorPosition(), c.expectedCaret);
        }
        EXPECT_EQ(refused.count(), c.beeps);
    }
}

TEST(NumEdit, FocusGainWritesFixedNotationAllSelected) {
    NumEditWindow w;
    ASSERT_TRUE(w.active);
    w.other->setFocus();
    w.edit->setValue(1234.5);
    // The formatted text groups digits only while the separator is shown.
    EXPECT_EQ(w.edit->formattedText(), local("1G234#50"));
    w.edit->setShowSeparator(false);
    EXPECT_EQ(w.edit->formattedText(), local("1234#50"));
    w.edit->setShowSeparator(true);

    QSignalSpy entered(w.edit, &TNumEdit::entered);
    // Shift+Tab is used because the numeric box comes before the other field in tab order. Gaining
    // focus should switch to fixed notation with everything selected and emit `entered` once.
    QTest::keyClick(w.other, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->text(), local("1234#50"));
    EXPECT_EQ(w.edit->selectedText(), w.edit->text());
    EXPECT_EQ(entered.count(), 1);
}

TEST(NumEdit, ClickSelectsAllOnlyWhenItBringsTheFocus) {
    NumEditWindow w;
    ASSERT_TRUE(w.active);
    w.edit->setValue(42);
    w.other->setFocus();
    // The first click brings the focus and selects all of "42#00", shown with the box's starting
    // decimals. A second click on the already focused box leaves nothing selected.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, w.edit->rect().center());
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), local("42#00"));
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, w.edit->rect().center());
    EXPECT_TRUE(w.edit->selectedText().isEmpty());
}

TEST(NumEdit, OutOfRangeKeepsTheFocus) {
    struct RangeCase {
        double min, max, value;
        bool inRange;
    };
    const std::vector<RangeCase> cases = {
        {1, 10, 11, false}, {0, 10, -1, false}, {1, 10, 10, true}, {0, 0, -1e9, true}};
    NumEditWindow w;
    ASSERT_TRUE(w.active);
    int handlerCalls = 0;
    QObject::connect(w.edit, &TNumEdit::outOfRange, w.edit, [&] { ++handlerCalls; });
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.value);
        handlerCalls = 0;
        w.edit->setMinValue(c.min);
        w.edit->setMaxValue(c.max);
        w.edit->setFocus();
        w.edit->setValue(c.value);
        QSignalSpy exited(w.edit, &TNumEdit::exited);
        QTest::keyClick(w.edit, Qt::Key_Tab);
        // An out-of-range value keeps the focus, emits `outOfRange` once, emits no `exited` and
        // selects the whole text. An in-range value lets Tab leave.
        EXPECT_EQ(w.edit->hasFocus(), !c.inRange);
        EXPECT_EQ(exited.count(), c.inRange ? 1 : 0);
        EXPECT_EQ(handlerCalls, c.inRange ? 0 : 1);
        if (!c.inRange) {
            EXPECT_EQ(w.edit->selectedText(), w.edit->text());
        }
    }
}

TEST(NumEdit, NarrowBoxTakesNoMoreDigitsThanItShows) {
    NumEditWindow w;
    ASSERT_TRUE(w.active);
    // A 34×24 box with a bold 13-pixel font has room for only a few digits.
    w.edit->setFixedSize(34, 24);
    QFont bold = w.edit->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    w.edit->setFont(bold);
    w.edit->setDecimals(0);
    w.edit->setFocus();
    w.edit->clear();
    QSignalSpy refused(w.edit, &TNumEdit::charRefused);
    QTest::keyClicks(w.edit, "1234567890");
    const QString typed = w.edit->text();
    EXPECT_GE(typed.size(), 2);
    EXPECT_LT(typed.size(), 10);
    EXPECT_EQ(QString("1234567890").left(typed.size()), typed);
    // The accepted digits form a prefix of what was typed, of at least two and fewer than ten.
    // Each refused digit emits `charRefused` once.
    EXPECT_EQ(refused.count(), 10 - typed.size());
}
