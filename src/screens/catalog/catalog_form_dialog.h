#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class BvValueList;
class CatalogFormController;
class CatalogCurrentAccountPanel;
class CatalogLanguagePanel;
class CatalogLinksPanel;
class CatalogPricesPanel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The article editor: a row of tabs, the current tab's content, the saved
// mark, the error line, VOLTAR and SALVAR. Ficha and Complemento hold the
// article's two sections in four panels each (two columns when there is
// room); the other tabs hold the article's detail panels. Everything it shows comes from its
// controller, which it owns.
class CatalogFormDialog : public QWidget {
    Q_OBJECT
public:
    explicit CatalogFormDialog(CatalogFormController *controller, QWidget *parent = nullptr);

    CatalogFormController *controller() const { return _controller; }
    // The text input of a field (Observacoes excepted), or none.
    QLineEdit *field(const QString &key) const { return _fields.value(key); }
    BvValueList *list(const QString &key) const { return _lists.value(key); }
    QCheckBox *check(const QString &key) const { return _checks.value(key); }
    QPushButton *tabButton(int tab) const { return _tabButtons.value(tab); }
    QPushButton *saveButton() const { return _save; }
    QPushButton *backButton() const { return _back; }
    QComboBox *orderChoice() const { return _order; }
    QToolButton *swatch() const { return _swatch; }
    CatalogPricesPanel *pricesPanel() const { return _prices; }
    CatalogLanguagePanel *languagePanel() const { return _languages; }
    // Serves both "Componentes" and "Compatíveis".
    CatalogLinksPanel *linksPanel() const { return _links; }
    CatalogLinksPanel *industryPanel() const { return _industry; }
    CatalogCurrentAccountPanel *accountPanel() const { return _account; }

    // Scrolls the open tab back to its top, in 220 ms unless not `animated`;
    // the animation, or none when there was nothing to scroll.
    QPropertyAnimation *scrollToTop(bool animated = true);
    // Opening an article from the catalog brings it to its top once shown.
    void scrollToTopWhenShown() { _scrollWhenShown = true; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Panels {
        QGridLayout *grid = nullptr;
        QList<QWidget *> panels;
    };

    void _build();
    QWidget *_sectionPage(const QList<QList<QWidget *>> &panels);
    QWidget *_commissionsPage();
    QWidget *_pricesPage();
    QWidget *_languagePage();
    CatalogLinksPanel *_linksPage(int tab);
    QWidget *_input(const QString &key, const QString &label, const QString &note = {});
    QWidget *_notes(const QString &key, const QString &label);
    QWidget *_lookup(const QString &key, const QString &label, bool searchable = true);
    QWidget *_check(const QString &key, const QString &label);
    QWidget *_orderField();
    QWidget *_colourField();
    QLabel *_label(const QString &source);
    void _pickColour();
    void _arrange();
    void _retranslate();
    void _refresh();

    CatalogFormController *_controller;
    QHash<QString, QLineEdit *> _fields;
    QPlainTextEdit *_notesEdit = nullptr;
    QHash<QString, QLabel *> _fieldErrors;
    QHash<QString, BvValueList *> _lists;
    QHash<QString, QLabel *> _listErrors;
    QHash<QString, QCheckBox *> _checks;
    QComboBox *_order = nullptr;
    QToolButton *_swatch = nullptr;
    QList<QPushButton *> _tabButtons;
    QStackedWidget *_pages = nullptr;
    QList<Panels> _sections;
    QLabel *_saved = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
    int _columns = 0;
    bool _scrollWhenShown = false;
    CatalogPricesPanel *_prices = nullptr;
    CatalogLanguagePanel *_languages = nullptr;
    CatalogLinksPanel *_links = nullptr;
    CatalogLinksPanel *_industry = nullptr;
    CatalogCurrentAccountPanel *_account = nullptr;
};
