#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class CategoryFormController;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The category editor, shown in place of the categories list: code and
// description, the two tick boxes, order and point-of-sale name, the four
// option lists (two to a row when wide), notes, the load's progress and
// error with "Tentar novamente", then VOLTAR and CRIAR or SALVAR. It owns its
// controller.
class BvCategoryForm : public QWidget {
    Q_OBJECT
public:
    explicit BvCategoryForm(CategoryFormController *controller, QWidget *parent = nullptr);

    CategoryFormController *controller() const { return _controller; }
    QLineEdit *field(const QString &key) const { return _fields.value(key); }
    QComboBox *option(const QString &key) const { return _options.value(key); }
    QCheckBox *activeBox() const { return _active; }
    QCheckBox *posBox() const { return _pos; }
    QComboBox *orderChoice() const { return _order; }
    QPushButton *saveButton() const { return _save; }
    QPushButton *retryButton() const { return _retry; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_text(const QString &key, const QString &label, int maxLength);
    QWidget *_option(const QString &key, const QString &label);
    void _arrange();
    void _retranslate();
    void _refresh();

    CategoryFormController *_controller;
    QHash<QString, QLineEdit *> _fields;
    QHash<QString, QLabel *> _errors;
    QHash<QString, QComboBox *> _options;
    QHash<QString, QLabel *> _labels;
    QList<QWidget *> _optionBoxes;
    QGridLayout *_optionGrid = nullptr;
    int _columns = 0;
    QPlainTextEdit *_notes = nullptr;
    QCheckBox *_active = nullptr;
    QCheckBox *_pos = nullptr;
    QComboBox *_order = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_retry = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
};
