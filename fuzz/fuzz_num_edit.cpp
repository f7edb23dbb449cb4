// Key sequences in the numeric edit box's rules, applied as the box applies them: the caret
// and selection stay inside the text, there is at most one decimal separator and never more
// decimals than allowed; the value reads back and formats.
#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "forms/num_edit_rules.h"

namespace {

using r5::forms::EditState;
using r5::forms::NumEditRules;
using r5::forms::TypedChar;

// What the box does with one typed character once the rules let it through.
void typeInto(const NumEditRules& rules, EditState& s, QChar c) {
    const TypedChar typed = rules.type(s, c);
    if (typed.refused || typed.c.isNull()) return;
    if (typed.c.unicode() == 8) {  // Backspace: the selection, or the character before the caret
        if (s.selLength > 0) {
            s.text.remove(s.caret, s.selLength);
        } else if (s.caret > 0) {
            s.text.remove(--s.caret, 1);
        }
        s.selLength = 0;
        return;
    }
    if (typed.c.unicode() < 32) return;  // clipboard keys
    s.text.replace(s.caret, s.selLength, typed.c);
    ++s.caret;
    s.selLength = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int decimals = data[0] % 5;
    const QLocale locale =
        data[1] % 2 ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale(QLocale::C);
    const NumEditRules rules(locale, decimals);
    const QChar sep = rules.decimalSeparator();
    EditState s;
    static const char keys[] = "0123456789-+.,eE \b\x7f";
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        const std::uint8_t op = data[i], arg = data[i + 1];
        const int length = static_cast<int>(s.text.size());
        switch (op % 4) {
            case 0:  // a key of the number pad or the keyboard
                typeInto(rules, s, QChar(keys[arg % (sizeof keys - 1)]));
                break;
            case 1:  // any character
                typeInto(rules, s, QChar(arg));
                break;
            case 2:  // caret moved
                s.caret = arg % (length + 1);
                s.selLength = 0;
                break;
            default:  // a selection
                s.caret = arg % (length + 1);
                s.selLength = (op / 4) % (length - s.caret + 1);
                break;
        }
        if (s.caret < 0 || s.selLength < 0 || s.caret + s.selLength > s.text.size()) std::abort();
        if (s.text.count(sep) > 1) std::abort();
        if (s.text.contains(sep) && s.text.size() - s.text.indexOf(sep) - 1 > decimals)
            std::abort();
    }
    const double value = rules.textToValue(s.text);
    if (std::isfinite(value)) {
        rules.fixedText(value);
        rules.numberText(value);
    }
    return 0;
}
