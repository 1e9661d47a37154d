#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// "Alterar classe": picks one of the four classes of a debt document and
// saves it through `save`, which answers nothing once the change is saved
// and otherwise the text that says why not. Accepted only after a saved
// change; stays open on a failure.
class DebtClassDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<std::optional<QString>>(QString code)>;

    DebtClassDialog(const QString &currentClass, Save save, QWidget *parent = nullptr);

    // "A", "B", "C" or "D"; any other class starts on "D".
    QString chosenClass() const;
    void choose(const QString &code);
    QString errorText() const;
    bool saving() const { return _saving; }
    // "Gravar".
    QCoro::Task<> saveChosen();

    // Label, code and mark colour of the classes, in the dialog's order.
    static QString label(const QString &code);

protected:
    void reject() override;

private:
    void _refresh();

    Save _save;
    bool _saving = false;
    QComboBox *_classes = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_ok = nullptr;
};
