/*
 * Edits four texts one key at a time. press() works on the active field, and the selection methods
 * decide which field that is; they share the array of texts and two markers, the active field and
 * the one "*" goes back to. Each method that changes state emits changed() once, after the change
 * is complete, so a listener can read the new state from the slot.
 */
#include "pos/models/classic_keypad.h"

#include "support/money_text.h"

ClassicKeypad::ClassicKeypad(QObject *parent) : QObject(parent)
{ }

ClassicKeypad::Refusal ClassicKeypad::press(const QString &key)
{
    // A copy: each refusal below returns before it is stored, so the field keeps its old text.
    QString text = _values[_index(_active)];
    if (key == QLatin1String("C")) {
        text.clear();
    } else if (key == QLatin1String("backspace")) {
        // Chopping an empty text leaves it empty, so the key is still accepted and changed() still
        // goes out.
        text.chop(1);
    } else if (key == QLatin1String(",")) {
        if (_active == ClassicField::reference)
            return Refusal::commaInReference;
        if (text.contains(u','))
            return Refusal::secondComma;
        // A comma typed first gets its zero here: "," then "5" reads "0,5".
        text = text.isEmpty() ? QStringLiteral("0,") : text + u',';
    } else if (key.size() == 1 && key.front() >= u'0' && key.front() <= u'9') {
        // The next digit replaces a lone zero: "0" then "5" gives "5", not "05".
        if (_active == ClassicField::quantity && text == QLatin1String("0"))
            text.clear();
        if (text.size() >= maxLength)
            return Refusal::tooLong;
        // Counts the characters after the comma before adding one: "12,3" has 1 and takes another
        // digit, "12,34" has 2 and refuses.
        const qsizetype comma = text.lastIndexOf(u',');
        if (comma >= 0 && text.size() - comma - 1 >= maxDecimals)
            return Refusal::tooManyDecimals;
        text += key;
        if (_active == ClassicField::value || _active == ClassicField::discount)
            text = _formatDecimal(text);
    } else {
        return Refusal::unknownKey;
    }
    // An unreadable discount counts as 0; "100," is still 100.
    if (_active == ClassicField::discount && MoneyText::readNumber(text) > 100.0)
        return Refusal::discountAbove100;
    _values[_index(_active)] = text;
    Q_EMIT changed();
    return Refusal::none;
}

void ClassicKeypad::clear()
{
    for (QString &value : _values)
        value.clear();
    Q_EMIT changed();
}

void ClassicKeypad::select(ClassicField field)
{
    _active = field;
    _return = field;
    Q_EMIT changed();
}

ClassicField ClassicKeypad::selectNextForMesaZero()
{
    switch (_active) {
    case ClassicField::quantity:
        _active = ClassicField::value;
        break;
    case ClassicField::value:
        _active = ClassicField::discount;
        break;
    case ClassicField::discount:
    case ClassicField::reference:
        _active = ClassicField::quantity;
        break;
    }
    // The return field moves along, so after stepping onto value this way "*" stays on value.
    _return = _active;
    Q_EMIT changed();
    return _active;
}

ClassicField ClassicKeypad::multiplyTarget()
{
    QString &quantity = _values[_index(ClassicField::quantity)];
    if (quantity.isEmpty())
        quantity = QStringLiteral("1");
    // _return is left alone: from quantity, one "*" goes to value and the next comes back.
    _active = _active == ClassicField::value ? _return : ClassicField::value;
    Q_EMIT changed();
    return _active;
}

void ClassicKeypad::setReference(const QString &text)
{
    _values[_index(ClassicField::reference)] = text;
    Q_EMIT changed();
}

QString ClassicKeypad::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::none:
        break;
    case Refusal::unknownKey:
        return QStringLiteral("Tecla desconhecida.");
    case Refusal::commaInReference:
        return QStringLiteral("A referência não leva vírgula.");
    case Refusal::secondComma:
        return QStringLiteral("O valor já tem vírgula.");
    case Refusal::tooLong:
        return QStringLiteral("O campo aceita no máximo 9 caracteres.");
    case Refusal::tooManyDecimals:
        return QStringLiteral("O campo aceita no máximo duas casas decimais.");
    case Refusal::discountAbove100:
        return QStringLiteral("O desconto não pode passar de 100%.");
    }
    return {};
}

QString ClassicKeypad::_formatDecimal(const QString &text)
{
    if (!text.contains(u','))
        return text;
    // Commas after the first are dropped and their digits run together before the cut: "1,2,345"
    // gives "1,23".
    const QStringList parts = text.split(u',');
    const QString whole = parts.front().isEmpty() ? QStringLiteral("0") : parts.front();
    return whole + u',' + parts.mid(1).join(QString()).left(2);
}
