#pragma once

#include "screens/documents/document_editor_controller.h"

#include <QHash>
#include <QWidget>
#include <functional>

class BvValueList;
class DocumentComplement;
class EntityGoogleMap;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// How the editor builds an input bound to a header key; it keeps the input
// in step with the record.
struct DocumentComplementInputs {
    std::function<QWidget *(const QString &key, const QString &label, int width)> text;
    std::function<QWidget *(const QString &key, const QString &label, DocumentEditorController::List list, int width)>
        list;
    // A text input of several lines, as wide as the editor allows.
    std::function<QWidget *(const QString &key, const QString &label, int lines)> notes;
    // The document's totals, shown beside the loading and delivery panel.
    std::function<QWidget *(QWidget *parent)> summary;
};

// The editor's complementary section: the row of eleven panel tabs, the open
// panel, and the loading and delivery panel below every one of them. A panel
// is built when first shown; tables, buttons and labels of panels not shown
// yet are not there.
class DocumentComplementView : public QWidget {
    Q_OBJECT
public:
    DocumentComplementView(DocumentEditorController *editor, const DocumentComplementInputs &inputs,
                           QWidget *parent = nullptr);

    DocumentComplement *complement() const { return _complement; }
    // Opens a panel by its number (2 to 15).
    void showSection(int section);
    int section() const { return _section; }
    // The panels' numbers, in the order of their tabs.
    static const QList<int> &sections();

    QPushButton *button(const QString &name) const { return _buttons.value(name); }
    QTableWidget *table(const QString &name) const { return _tables.value(name); }
    QLabel *label(const QString &name) const { return _labels.value(name); }

Q_SIGNALS:
    // A tab was pressed.
    void sectionChosen(int section);

private:
    QWidget *_deliveryPanel();
    QWidget *_dataPanel();
    QWidget *_transportPanel();
    QWidget *_volumesPanel();
    QWidget *_taxesPanel();
    QWidget *_duplicatesPanel();
    QWidget *_importsPanel();
    QWidget *_mapPanel();
    QWidget *_commandsPanel();
    QWidget *_filesPanel();
    QWidget *_paymentsPanel();
    QWidget *_sealsPanel();
    QWidget *_panel(int section);
    QPushButton *_button(const QString &name, const QString &label, bool filled = false);
    QTableWidget *_table(const QString &name, const QStringList &titles, const QList<int> &rightAligned);
    static void _titleTable(QTableWidget *table);
    QLabel *_note(const QString &name, const QString &text);
    void _fill(const QString &name, const QList<QStringList> &cells);
    void _refresh();
    void _retranslate();

    DocumentEditorController *_editor;
    DocumentComplement *_complement;
    DocumentComplementInputs _inputs;
    int _section = 2;
    QStackedWidget *_pages = nullptr;
    QHash<int, QPushButton *> _tabs;
    QHash<int, int> _pageOf;
    QHash<QString, QPushButton *> _buttons;
    QHash<QString, QTableWidget *> _tables;
    QHash<QString, QLabel *> _labels;
    QWidget *_aeat = nullptr;
    BvValueList *_accounts = nullptr;
    QStackedWidget *_mapBox = nullptr;
    EntityGoogleMap *_map = nullptr;
};
