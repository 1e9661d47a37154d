/*
 * Binds a captioned line edit to the workspace's search text in both directions. Typing goes out
 * through `setSearchText` and the clear button through `clearSearch`; the controller's `changed`
 * signal brings its text back through `_refresh`. The controller is held by reference and must
 * outlive the field.
 */
#include "screens/workspace/workspace_search_field.h"

#include "screens/workspace/workspace_controller.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

WorkspaceSearchField::WorkspaceSearchField(WorkspaceController &workspace, QString label, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _label(std::move(label)), _caption(new QLabel(this)),
      _edit(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    _caption->setTextFormat(Qt::PlainText);
    QPalette palette = _caption->palette();
    palette.setColor(QPalette::WindowText, BvLook::Colour::captionText);
    _caption->setPalette(palette);
    _caption->setBuddy(_edit);
    _edit->setObjectName(QStringLiteral("module-search"));
    _edit->setMaxLength(150);
    // As tall as the value lists and buttons beside it in the card.
    _edit->setMinimumHeight(BvLook::Space::buttonHeight);
    _edit->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _clear = _edit->addAction(ShippedIcon::icon(QStringLiteral("clear")), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("module-search-clear"));
    connect(_clear, &QAction::triggered, this, [this] {
        // Emptying the edit from code does not send `textEdited`, so the controller hears of it
        // only through the next call.
        _edit->clear();
        _workspace.clearSearch();
    });
    // `textEdited` reports the user's typing, not `setText`, so what `_refresh` writes does not
    // return as a new search.
    connect(_edit, &QLineEdit::textEdited, this, [this](const QString &text) { _workspace.setSearchText(text); });
    layout->addWidget(_caption);
    layout->addWidget(_edit);
    connect(&_workspace, &WorkspaceController::changed, this, &WorkspaceSearchField::_refresh);
    FervText::build(this, [this] {
        _caption->setText(FervText::tr(_label));
        _edit->setAccessibleName(_caption->text());
        _clear->setToolTip(FervText::tr(QStringLiteral("Limpar pesquisa")));
    });
    _refresh();
}

void WorkspaceSearchField::_refresh()
{
    // A module change clears the text; the field follows.
    if (_edit->text() != _workspace.searchText())
        _edit->setText(_workspace.searchText());
}
