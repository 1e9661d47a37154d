#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

// A small dialog in which the user taps one of the palette's swatches or
// types a colour as "#RRGGBB".
class KanbanColorPalette : public QDialog {
    Q_OBJECT
public:
    // The title is shown as given: callers translate it.
    KanbanColorPalette(const QString &initial, const QString &title, QWidget *parent = nullptr);

    // The field's text in upper case once accepted.
    QString colour() const;
    QLineEdit *field() const { return _field; }
    QString errorText() const;
    // "Gravar": accepts a valid colour, else shows why and stays open.
    void save();

private:
    QLineEdit *_field;
    QLabel *_error;
};

// Opens the palette over `parent` and completes with the chosen colour in
// upper case, or none when the user cancels or closes it.
QCoro::Task<std::optional<QString>> showKanbanColorPalette(QWidget *parent, QString initial, QString title);
