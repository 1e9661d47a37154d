#include "widgets/bv_value_list.h"

#include "support/task_starter.h"

#include "support/text_folding.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/elided_label.h"
#include "widgets/value_list_dialog.h"

#include <QCoroTask>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int _iconSize = 24;

QPixmap _dropDownArrow(const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(_iconSize, _iconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(7, 10);
    arrow.lineTo(17, 10);
    arrow.lineTo(12, 15);
    arrow.closeSubpath();
    painter.fillPath(arrow, color);
    return pixmap;
}

// The arrow of one colour and pixel ratio, drawn once: every field draws
// it again on each refresh otherwise.
QPixmap _cachedDropDownArrow(const QColor &color, qreal ratio)
{
    static QHash<std::pair<QRgb, qreal>, QPixmap> arrows;
    const std::pair<QRgb, qreal> key{color.rgba(), ratio};
    auto found = arrows.constFind(key);
    if (found == arrows.constEnd())
        found = arrows.insert(key, _dropDownArrow(color, ratio));
    return *found;
}

void _textColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

BvValueList::BvValueList(BvFieldDecoration decoration, QList<BvValueListEntry> entries, QWidget *parent)
    : QWidget(parent), _decoration(std::move(decoration)), _entries(std::move(entries)), _caption(new QLabel(this)),
      _box(new QPushButton(this)), _content(new ElidedLabel(QString(), 1, _box)), _icon(new QLabel(_box)),
      _message(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    _caption->setTextFormat(Qt::PlainText);
    // Palette rather than a sheet of its own: forms hold many of these.
    _textColour(_caption, BvLook::Colour::captionText);
    layout->addWidget(_caption);

    _box->setObjectName(QStringLiteral("valueListBox"));
    _box->setStyleSheet(QStringLiteral(
        "#valueListBox { border: 1px solid palette(mid); border-radius: 4px; background: palette(base); }"
        "#valueListBox:focus { border: 2px solid palette(highlight); }"
        "#valueListBox:disabled { background: palette(window); }"));
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    // The chosen label on one line, cut with an ellipsis, centred on the
    // line the icon keeps (24 high, so an empty field is never lower than
    // its 20-high blank); a tap on it is the box's.
    _content->setAttribute(Qt::WA_TransparentForMouseEvents);
    _content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(_content, 1);
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    _icon->setFixedSize(_iconSize, _iconSize);
    row->addWidget(_icon);
    _box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _box->setMinimumHeight(row->sizeHint().height());
    layout->addWidget(_box);
    connect(_box, &QPushButton::clicked, this, &BvValueList::openPicker);

    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _textColour(_message, BvLook::Colour::fieldError);
    layout->addWidget(_message);

    setFocusProxy(_box);
    FervText::observe(this, [this] { _refresh(); });
    _refresh();
}

void BvValueList::setDecoration(BvFieldDecoration decoration)
{
    _decoration = std::move(decoration);
    _refresh();
}

BvFieldDecoration BvValueList::decoration() const
{
    return _decoration;
}

void BvValueList::setEntries(QList<BvValueListEntry> entries)
{
    _entries = std::move(entries);
    _refresh();
}

QList<BvValueListEntry> BvValueList::entries() const
{
    return _entries;
}

void BvValueList::setOnChanged(OnChanged onChanged)
{
    _onChanged = std::move(onChanged);
    _refresh();
}

void BvValueList::setSearchable(bool searchable)
{
    _searchable = searchable;
}

bool BvValueList::isSearchable() const
{
    return _searchable;
}

void BvValueList::setValidator(Validator validator)
{
    _validator = std::move(validator);
}

void BvValueList::setInitialValue(const QVariant &value)
{
    _initialValue = value;
    _value = value;
    _refresh();
}

QVariant BvValueList::value() const
{
    return _value;
}

void BvValueList::reset()
{
    _value = _initialValue;
    _error.reset();
    _refresh();
}

bool BvValueList::validate()
{
    _error = _validator ? _validator(_value) : std::nullopt;
    _refresh();
    return !_error;
}

QString BvValueList::errorText() const
{
    return _error.value_or(QString());
}

QString BvValueList::displayedText() const
{
    for (const BvValueListEntry &entry : _entries) {
        if (entry.value == _value)
            return entryLabel(entry.label);
    }
    return {};
}

int BvValueList::widthForEntries() const
{
    const QFontMetrics metrics(_content->font());
    int text = 0;
    for (const BvValueListEntry &entry : _entries)
        text = std::max(text, metrics.horizontalAdvance(entryLabel(entry.label)));
    // The box's margins, the arrow and the space before it, and a point's
    // slack for the rounding of a text's width.
    const auto *row = static_cast<const QHBoxLayout *>(_box->layout());
    const QMargins margins = row->contentsMargins();
    return margins.left() + text + 1 + row->spacing() + _iconSize + margins.right();
}

void BvValueList::openPicker()
{
    if (!_onChanged || _dialog || !isEnabled())
        return;
    const QString title = FervText::tr(_decoration.label.isEmpty() ? QStringLiteral("Escolher valor")
                                                                   : _decoration.label);
    _dialog = new ValueListDialog(title, _entries, _searchable, this);
    // Runs only while the field lives; the dialog, its child, goes with it.
    TaskStarter::start(this, openDialog(_dialog), [this](int code) { _pickerFinished(code); });
}

void BvValueList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void BvValueList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
    else
        QWidget::mouseReleaseEvent(event);
}

QString BvValueList::entryLabel(const QString &label)
{
    if (label == u"<Todos>" || label == u"<Todas>")
        return FervText::tr(label);
    return label;
}

QString BvValueList::fold(const QString &text)
{
    return foldAccents(text);
}

void BvValueList::_pickerFinished(int code)
{
    QPointer<ValueListDialog> dialog = std::exchange(_dialog, nullptr);
    std::optional<QVariant> chosen;
    if (dialog) {
        if (code == QDialog::Accepted)
            chosen = dialog->chosenValue();
        dialog->deleteLater();
    }
    if (!chosen || chosen->isNull())
        return;
    _value = *chosen;
    _refresh();
    Q_EMIT changed(_value);
    // Last: the caller may rebuild the form and delete this field.
    if (OnChanged onChanged = _onChanged)
        onChanged(QVariant(*chosen));
}

void BvValueList::_refresh()
{
    // Without a handler the field disables itself, and a handler gives back
    // only that: a form that disabled the field (busy, read-only) keeps it so.
    const bool enabled = bool(_onChanged);
    if (!enabled && !testAttribute(Qt::WA_ForceDisabled)) {
        setEnabled(false);
        _disabledWithoutHandler = true;
    } else if (enabled && _disabledWithoutHandler) {
        _disabledWithoutHandler = false;
        setEnabled(true);
    }
    _box->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    _box->setAccessibleName(_decoration.label);

    const QString shown = displayedText();
    bool chosen = false;
    for (const BvValueListEntry &entry : _entries)
        chosen = chosen || entry.value == _value;
    // Empty, the label (or the hint) stands in the value's place.
    _content->setText(chosen ? shown : _decoration.label.isEmpty() ? _decoration.hint : _decoration.label);
    _content->setForegroundRole(chosen ? QPalette::ButtonText : QPalette::PlaceholderText);
    _caption->setText(_decoration.label);
    // A label keeps its line while it stands inside the empty field, so
    // choosing a value never moves the field, or what follows it, under
    // the pointer.
    QSizePolicy captionPolicy = _caption->sizePolicy();
    captionPolicy.setRetainSizeWhenHidden(!_decoration.label.isEmpty());
    _caption->setSizePolicy(captionPolicy);
    _caption->setVisible(chosen && !_decoration.label.isEmpty());

    if (_decoration.trailingIcon.isNull()) {
        const QPixmap arrow = _cachedDropDownArrow(palette().color(QPalette::PlaceholderText), devicePixelRatioF());
        if (_icon->pixmap().cacheKey() != arrow.cacheKey())
            _icon->setPixmap(arrow);
    } else
        _icon->setPixmap(_decoration.trailingIcon.pixmap(_iconSize, _iconSize));

    _message->setText(errorText());
    _message->setVisible(_error.has_value());
}
