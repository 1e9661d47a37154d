#pragma once

#include "services/catalog/catalog_service.h"
#include "services/values/lookup_values.h"
#include "models/row.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

// The data side of the article editor: one article in two sections (Base on
// the Ficha, Extended on the Complemento), each with its stamp, saved one
// section per SALVAR, Extended before Base; the pick lists it loads when it
// opens; the tabs it shows. It reaches the back end through its service,
// so tests drive it without a window; what follows a confirmed save (the
// list reloading) is its host's, told through `saved`.
class CatalogFormController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        // After a confirmed save, with the confirming row, before the editor
        // goes on.
        std::function<QCoro::Task<>(Row)> saved;
        std::function<void()> back;
    };

    enum Tab { ficha, complemento, prices, components, industry, compatibles, commissions, language, account };
    static constexpr int tabCount = 9;

    // Digits of a number input: all of them, and those after the mark.
    struct NumericSpec {
        int precision = 0;
        int scale = 0;
    };

    // Starts loading the lookups.
    CatalogFormController(Row record, bool isNew, QString defaultCountry, CatalogService service,
                          Callbacks callbacks, QObject *parent = nullptr);

    // The 67 text fields, in the order of the values.
    static const QStringList &textKeys();
    // The nine flags, in the order of the values.
    static const QStringList &flagKeys();
    // A field's starting text: the record's, trimmed, else an alias or a
    // default.
    static QString startValue(const Row &record, const QString &key);
    static std::optional<NumericSpec> numericSpec(const QString &key);
    // Whether a number input takes this text as its new text.
    static bool acceptsNumberEdit(const QString &key, const QString &text);
    // The swatch of a colour text "rgb(R, G, B)": white without three
    // numbers.
    static QColor swatchColour(const QString &text);
    // "#RRGGBB" as "rgb(R, G, B)".
    static QString rgbText(const QColor &colour);
    // The tab's Portuguese name.
    static QString tabName(int tab);
    // The text inputs of a section tab, in the order they validate.
    static QStringList tabInputs(int tab);

    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &text);
    bool flag(const QString &key) const { return _flags.value(key); }
    void setFlag(const QString &key, bool on);
    // The choice of Ordem: its text as a whole number in 0 to 99, else 0.
    int orderChoice() const;
    void chooseOrder(int order);
    // A colour chosen in the palette as "#RRGGBB".
    void chooseColour(const QString &hex);

    bool isNew() const { return _isNew; }
    bool created() const { return _created; }
    bool isService() const { return flag(QStringLiteral("Servico")); }
    bool saving() const { return _saving; }
    bool extendedWritable() const;
    const QString &baseStamp() const { return _data; }
    const QString &extendedStamp() const { return _extensoData; }
    const QString &extendedCode() const { return _extensoCode; }
    // A user text (Portuguese, shown translated), or none.
    const std::optional<QString> &error() const { return _error; }
    // "Base" or "Extended" after a confirmed save.
    const std::optional<QString> &savedSection() const { return _savedSection; }
    // The message under an input after the last validation.
    std::optional<QString> fieldError(const QString &key) const;

    int currentTab() const { return _tab; }
    bool tabShown(int tab) const;
    QList<int> shownTabs() const;
    // Complemento refuses a new article and reads a created one back first.
    QCoro::Task<> selectTab(int tab);

    // The article as a save collects it.
    Row values() const;
    const Row &savedValues() const { return _original; }
    // SALVAR on the current tab. Never throws: failures end in error().
    QCoro::Task<> save();
    // Reads a created article back for its Extended section; false on
    // failure (shown as the error).
    QCoro::Task<bool> readCreatedArticle();

    // The pick lists: entries by field key, and the three that show their
    // failure.
    bool lookupsLoaded() const { return _lookupsLoaded; }
    QList<LookupEntry> lookupEntries(const QString &key) const;
    std::optional<QString> lookupError(const QString &key) const;
    // The reference a detail panel works on: empty while a new article is
    // unsaved.
    QString panelReference() const;
    // The article search of the panels' article pickers.
    QCoro::Task<RowList> searchArticles(QString text);
    // The service the detail panels use.
    const CatalogService &service() const { return _service; }
    const Callbacks &callbacks() const { return _callbacks; }

Q_SIGNALS:
    void changed();

private:
    // A save whose reply was lost: reads the article again and says what it
    // found; found written, goes on as after a confirmed save.
    // `before`: a new article's rows as the create started.
    QCoro::Task<> _settleSave(std::exception_ptr failure, Row current, QString section, bool wasNew, Row changes,
                              RowList before);
    QCoro::Task<> _loadLookups();
    bool _validateTab();
    std::optional<QString> _inputError(const QString &key) const;
    QString _orderMessage(const QString &first, const QString &second) const;

    CatalogService _service;
    Callbacks _callbacks;
    Row _record;
    bool _isNew;
    bool _created = false;
    bool _saving = false;
    bool _extensoActive = false;
    QString _data;
    QString _extensoData;
    QString _extensoCode;
    QHash<QString, QString> _texts;
    QHash<QString, bool> _flags;
    Row _original;
    int _tab = ficha;
    std::optional<QString> _error;
    std::optional<QString> _savedSection;
    QHash<QString, QString> _fieldErrors;
    QHash<QString, QList<LookupEntry>> _lookups;
    QHash<QString, QString> _lookupErrors;
    bool _lookupsLoaded = false;
};
