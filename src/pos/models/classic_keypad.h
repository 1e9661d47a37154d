#pragma once

#include <QObject>
#include <QString>
#include <array>

// The four values the classic sales screen's keypad edits.
enum class ClassicField { quantity, value, discount, reference };

// The keypad behind the sales screen: quantity, unit price, discount (a
// percentage) and reference, as typed. Each text holds digits and at most
// one comma (the reference any text set with setReference), at most 9
// characters from the keys, at most two decimals; the discount never goes
// above 100. A refused key changes nothing, emits nothing and says why.
class ClassicKeypad : public QObject {
    Q_OBJECT
public:
    enum class Refusal {
        none,
        unknownKey,
        commaInReference, // "," on the reference
        secondComma, // "," when the text already holds one
        tooLong, // a digit on a text of maxLength characters or more
        tooManyDecimals, // a third decimal
        discountAbove100,
    };
    static constexpr int maxLength = 9;
    static constexpr int maxDecimals = 2;

    explicit ClassicKeypad(QObject *parent = nullptr);

    QString value(ClassicField field) const { return _values[_index(field)]; }
    ClassicField activeField() const { return _active; }
    // Where "*" returns to from the price.
    ClassicField returnField() const { return _return; }

    // One key on the active field: "C" empties it, "backspace" drops its
    // last character, "," adds the decimal comma, a decimal digit is
    // appended. Emits changed() unless refused.
    Refusal press(const QString &key);
    // Empties all four texts; the field markers stay.
    void clear();
    // Makes the field active and the one "*" returns to.
    void select(ClassicField field);
    // The "KeyPad" button: quantity -> value -> discount -> quantity, and
    // reference -> quantity. Returns the new active field.
    ClassicField selectNextForMesaZero();
    // The "*" key: an empty quantity becomes "1"; then from the price back
    // to the return field, from any other field to the price.
    ClassicField multiplyTarget();
    // The reference as the screen's text field holds it, unfiltered.
    void setReference(const QString &text);

    // The Portuguese source text of a refusal, for the status line (empty
    // for none).
    static QString refusalText(Refusal refusal);

    // A price or discount text with the comma: the part before it ("0" when
    // empty), a comma and the rest cut to two characters.
    static QString _formatDecimal(const QString &text);

Q_SIGNALS:
    void changed();

private:
    static constexpr int _index(ClassicField field) { return static_cast<int>(field); }

    std::array<QString, 4> _values;
    ClassicField _active = ClassicField::quantity;
    ClassicField _return = ClassicField::quantity;
};
