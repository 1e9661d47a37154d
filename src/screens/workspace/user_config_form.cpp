/*
 * Shows one user's settings row as an editable form and turns the edits back into a row for
 * saving. The constructor copies level, language and colour out of the row into members, builds
 * the widgets once, and lets _refresh() switch them on or off from the busy flag and the user's
 * rights. List callbacks and the palette update those three members, while image address and
 * e-mail stay in their line edits until fields() reads them. A click on the save button emits the
 * collected row; _settings itself keeps the values the form was opened with.
 */
#include "screens/workspace/user_config_form.h"

#include "screens/workspace/tablet_admin_controller.h"
#include "support/brevant_config.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/kanban_card_colors.h"
#include "widgets/kanban_color_palette.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Level 0 is left out because only the fixed-level user gets it, as an extra entry added in
// _build().
const QStringList _levels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5")};

QLabel *_caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::captionText)));
    return label;
}

} // namespace

// Both flags are computed from _settings, since the parameter has already been moved from. This
// relies on _settings being declared before _fixedZero and _admin in the class.
UserConfigForm::UserConfigForm(Row settings, RowList languages, const TabletAdminController *controller,
                               QWidget *parent)
    : QWidget(parent), _settings(std::move(settings)), _languages(std::move(languages)), _controller(controller),
      _fixedZero(isFixedLevelUser(_settings)), _admin(canAdminister(_settings))
{
    setObjectName(QStringLiteral("userConfigForm"));
    _level = _fixedZero ? QStringLiteral("0") : _settings.value(u"Nivel", QString());
    _language = _settings.value(u"Codigo_Lingua", QString());
    _colourValue = _settings.value(u"Color", QString());
    // A row without a colour takes the default here, so fields() sends that default even if the
    // palette is never opened.
    if (_colourValue.isEmpty())
        _colourValue = BvLook::Colour::userDefault.name(QColor::HexRgb).toUpper(); // kept as "#RRGGBB"
    // _refresh() uses the widget pointers without checking them, so _build() has to run first.
    _build();
    _refresh();
}

// An empty administrator address matches nobody; without that check a row with a blank Utilizador
// would count as the administrator. Only the row's side is trimmed and lower-cased before the
// exact comparison.
bool UserConfigForm::isFixedLevelUser(const Row &settings)
{
    const QString administrator = BrevantConfig::administratorAddress();
    return !administrator.isEmpty() && settings.value(u"Utilizador").trimmed().toLower() == administrator;
}

bool UserConfigForm::canAdminister(const Row &settings)
{
    return settings.value(u"PodeAdministrar") == u"1";
}

QString UserConfigForm::colour() const
{
    return _colourValue;
}

// Needs the line edits from _build(). Level, language and colour are sent even when unchanged, and
// the fixed-level user sends "0" whatever _level holds. Imagem is added only when the loaded row
// had that field, the same condition under which _refresh() enables its line edit.
Row UserConfigForm::fields() const
{
    Row fields{{QStringLiteral("Nivel"), _fixedZero ? QStringLiteral("0") : _level},
               {QStringLiteral("Codigo_Lingua"), _language},
               {QStringLiteral("Color"), _colourValue}};
    if (_settings.contains(u"Imagem"))
        fields.append(QStringLiteral("Imagem"), _image->text());
    fields.append(QStringLiteral("E_Mail"), _email->text());
    return fields;
}

// Ignored while busy, without administration rights and for the fixed-level user, the same three
// conditions under which _refresh() detaches the list's callback.
void UserConfigForm::chooseLevel(const QString &level)
{
    if (_busy || !_admin || _fixedZero)
        return;
    _level = level;
    // A level outside 1 to 5 is still stored, but the list shows no selection: "7" leaves the list
    // blank while level() returns "7".
    _levelList->setInitialValue(_levels.contains(level) ? QVariant(level) : QVariant());
}

void UserConfigForm::chooseLanguage(const QString &code)
{
    if (_busy || !_admin)
        return;
    _language = code;
    _languageList->setInitialValue(code);
}

void UserConfigForm::setColour(const QString &colour)
{
    _colourValue = colour;
    _refresh();
}

// Goes through _refresh() so that the list callbacks are detached along with the disabled widgets;
// changing the flag alone would leave both as they were.
void UserConfigForm::setBusy(bool busy)
{
    _busy = busy;
    _refresh();
}

void UserConfigForm::_build()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(650);
    // The column takes the available width up to its maximum of 650 pixels, and the stretches on
    // both sides share what is left, which keeps it centred.
    outer->addStretch();
    outer->addWidget(column, 1);
    outer->addStretch();
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);

    auto *name = new QLabel(_settings.value(u"Utilizador", QString()), column);
    name->setObjectName(QStringLiteral("user-name"));
    // Plain text shows the name literally, even if it contains characters that Qt would otherwise
    // read as markup.
    name->setTextFormat(Qt::PlainText);
    name->setFont(BvLook::scaled(name->font(), BvLook::FontSize::pageTitle, true));
    layout->addWidget(name);

    QList<BvValueListEntry> levels;
    if (_fixedZero)
        levels.append({QStringLiteral("0"), QStringLiteral("0")});
    for (const QString &level : _levels)
        levels.append({level, level});
    _levelList = new BvValueList(
        {.label = _controller->t(QStringLiteral("Nível de permissão"), QStringLiteral("Permission level"))}, levels,
        column);
    _levelList->setObjectName(QStringLiteral("user-level"));
    _levelList->setSearchable(false);
    // A stored level that is not offered, such as "0" for an ordinary user, shows as no selection.
    // _level keeps the stored value, so saving without a choice sends it back unchanged.
    _levelList->setInitialValue(_fixedZero                     ? QVariant(QStringLiteral("0"))
                                    : _levels.contains(_level) ? QVariant(_level)
                                                               : QVariant());
    layout->addWidget(_levelList);
    if (_fixedZero) {
        auto *help = _caption(column);
        help->setObjectName(QStringLiteral("user-level-help"));
        help->setText(_controller->t(QStringLiteral("Este utilizador tem sempre o nível 0."),
                                     QStringLiteral("This user always has permission level 0.")));
        layout->addWidget(help);
    }

    QList<BvValueListEntry> languages;
    for (const Row &row : _languages) {
        languages.append({row.value(u"Codigo_Lingua", QString()),
                          row.value(u"Lingua", QString()) + QStringLiteral(" (") + row.value(u"Codigo", QString()) + u')'});
    }
    _languageList = new BvValueList({.label = _controller->t(QStringLiteral("Língua"), QStringLiteral("Language"))},
                                    languages, column);
    _languageList->setObjectName(QStringLiteral("user-language"));
    _languageList->setSearchable(false);
    _languageList->setInitialValue(_language);
    layout->addWidget(_languageList);

    _colourCaption = _caption(column);
    _colourCaption->setText(_controller->t(QStringLiteral("Cor"), QStringLiteral("Color")));
    layout->addWidget(_colourCaption);
    auto *colourLine = new QHBoxLayout;
    _swatch = new QWidget(column);
    _swatch->setObjectName(QStringLiteral("user-color-swatch"));
    _swatch->setFixedSize(32, 32);
    _swatch->setAttribute(Qt::WA_StyledBackground);
    _colourText = new QLabel(column);
    _colourText->setObjectName(QStringLiteral("user-color-text"));
    _colourText->setTextFormat(Qt::PlainText);
    _palette = new QToolButton(column);
    _palette->setObjectName(QStringLiteral("user-color-palette"));
    _palette->setIcon(ShippedIcon::icon(QStringLiteral("palette")));
    _palette->setToolTip(FervText::tr(QStringLiteral("Paleta de cores")));
    connect(_palette, &QToolButton::clicked, this, &UserConfigForm::_openPalette);
    colourLine->addWidget(_swatch);
    colourLine->addWidget(_colourText, 1);
    colourLine->addWidget(_palette);
    layout->addLayout(colourLine);

    auto *imageCaption = _caption(column);
    imageCaption->setText(FervText::tr(QStringLiteral("Nome da imagem")) + QStringLiteral(" (")
                          + FervText::tr(QStringLiteral("URL")) + u')');
    layout->addWidget(imageCaption);
    _image = new QLineEdit(_settings.value(u"Imagem", QString()), column);
    _image->setObjectName(QStringLiteral("user-image-address"));
    // setMaxLength() also cuts text that is already in the field, so the limit applies to the
    // loaded address as well as to typing. The input hint only guides on-screen keyboards and
    // validates nothing.
    _image->setMaxLength(500);
    _image->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    layout->addWidget(_image);

    auto *emailCaption = _caption(column);
    emailCaption->setText(_controller->t(QStringLiteral("Email alternativo"), QStringLiteral("Alternative email")));
    layout->addWidget(emailCaption);
    _email = new QLineEdit(_settings.value(u"E_Mail", QString()), column);
    _email->setObjectName(QStringLiteral("user-email"));
    _email->setMaxLength(100);
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    layout->addWidget(_email);

    _save = new QPushButton(ShippedIcon::icon(QStringLiteral("save")),
                            _controller->t(QStringLiteral("Gravar"), QStringLiteral("Save")), column);
    _save->setObjectName(QStringLiteral("user-save"));
    _save->setStyleSheet(BvLook::buttonSheet());
    _save->setMinimumHeight(BvLook::Space::buttonHeight);
    // The fields are read at the moment of the click, so the signal carries the latest text of
    // both line edits. The form does not mark itself busy; whoever handles the signal calls
    // setBusy().
    connect(_save, &QPushButton::clicked, this, [this] {
        if (!_busy)
            Q_EMIT saveRequested(fields());
    });
    layout->addWidget(_save, 0, Qt::AlignLeft);

    auto *note = _caption(column);
    note->setWordWrap(true);
    note->setText(
        _controller->t(QStringLiteral("A mudança de língua e de permissões fica disponível ao voltar a entrar."),
                       QStringLiteral("Language and permission changes take effect when you sign in again.")));
    layout->addWidget(note);
    layout->addStretch();
}

// Brings the widgets in line with _busy, _admin, _fixedZero and _colourValue, and can be called
// repeatedly. The lists are governed by their callback: with an empty one, a choice no longer
// reaches _level or _language. Colour, e-mail and saving depend on the busy flag alone, so users
// without administration rights can still change those.
void UserConfigForm::_refresh()
{
    if (!_busy && _admin && !_fixedZero)
        _levelList->setOnChanged([this](const QVariant &value) { _level = value.toString(); });
    else
        _levelList->setOnChanged({});
    if (!_busy && _admin)
        _languageList->setOnChanged([this](const QVariant &value) { _language = value.toString(); });
    else
        _languageList->setOnChanged({});

    _colourCaption->setEnabled(!_busy);
    _colourText->setEnabled(!_busy);
    _palette->setEnabled(!_busy);
    _colourText->setText(_colourValue);
    // A value that is not a recognised hex colour leaves the swatch transparent, while the label
    // beside it still shows the raw text. The raw value is never placed in the style sheet.
    const QString fill = isKanbanHexColour(_colourValue) ? BvLook::css(kanbanColor(_colourValue))
                                                         : QStringLiteral("transparent");
    _swatch->setStyleSheet(
        QStringLiteral("#user-color-swatch { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(fill, BvLook::css(BvLook::Colour::inactiveMark)));
    _image->setEnabled(!_busy && _settings.contains(u"Imagem"));
    _email->setEnabled(!_busy);
    _save->setEnabled(!_busy);
}

void UserConfigForm::_openPalette()
{
    if (_busy)
        return;
    // The palette finishes later, and the form may have been destroyed by then; the guarded
    // pointer turns null in that case and the result is dropped.
    QPointer<UserConfigForm> self = this;
    const QString current = _colourValue;
    TaskStarter::start(this, showKanbanColorPalette(this, current, FervText::tr(QStringLiteral("Paleta de cores"))),
                       [self, current](const std::optional<QString> &chosen) {
                           // No value means nothing was chosen. The comparison ignores case, so
                           // picking "#1e88e5" when the form holds "#1E88E5" keeps the existing
                           // spelling.
                           if (self && chosen && chosen->compare(current, Qt::CaseInsensitive) != 0)
                               self->setColour(*chosen);
                       });
}
