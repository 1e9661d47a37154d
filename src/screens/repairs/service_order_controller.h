#pragma once

#include "models/brevant_session.h"
#include "services/client/write_outcome.h"
#include "services/repair/service_order_rules.h"
#include "services/repair/service_order_service.h"
#include "models/row.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The service-order form's state and flows: finding a customer's repairs by
// tax number and browsing their orders, loading one order, starting a new
// one and saving it (a new order creates its repair first). The form keeps
// no request counter: every action is refused while one is running, and a
// reply for a controller that has gone is dropped with it.
class ServiceOrderController : public QObject {
    Q_OBJECT
public:
    // `repair` empty: the form of the repair home, which searches and starts
    // orders; otherwise the order of that repair, as the repair editor opens it.
    ServiceOrderController(std::shared_ptr<BrevantService> service, BrevantSession session, QString repair = {},
                           QString repairCompany = {}, QObject *parent = nullptr);
    ~ServiceOrderController() override;

    const BrevantSession &session() const { return _orders.session(); }
    const ServiceOrderService &orders() const { return _orders; }

    // Loads the given repair's order; the home's form just waits.
    QCoro::Task<> start();
    QCoro::Task<> load(QString repair, QString company, std::optional<int> position = std::nullopt);
    QCoro::Task<> search();
    QCoro::Task<> moveResult(int step);
    QCoro::Task<> create();
    QCoro::Task<> save();

    // A text field, by wire key; typing never starts a request.
    QString field(const QString &key) const { return _fields.value(key); }
    void setField(const QString &key, const QString &text);
    // The order's own values (`Estado`, `Codigo_MM`, `Condicao`, the two
    // entries and `PadraoDesbloqueio`).
    QString orderValue(const QString &key) const { return _order.value(key); }
    void setOrderValue(const QString &key, const QString &value);
    const Row &order() const { return _order; }

    bool fromEditor() const { return _fromEditor; }
    bool isNew() const { return _isNew; }
    const QString &repair() const { return _repair; }
    const QString &ownerCompany() const { return _ownerCompany; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    void setBusy(bool busy);
    bool closed() const { return _order.value(u"Fechado") == u"1"; }
    ServiceOrderRules::Editability editability() const;
    bool canEdit() const { return editability().canEdit(); }
    // "Guardar" is offered: editable and idle.
    bool canSave() const { return canEdit() && !_loading && !_busy; }
    bool readOnly(const QString &key) const { return editability().readOnly(key); }
    bool checked(const QString &key) const { return ServiceOrderRules::checked(_order.value(key)); }
    const QString &error() const { return _error; }
    const QString &info() const { return _info; }
    const RowList &results() const { return _results; }
    int position() const { return _position; }
    const Row &rememberedEntity() const { return _entity; }
    // The rows of a new order's pick list (`Estado`, `Codigo_MM`, `Condicao`).
    RowList lookup(const QString &name) const { return _lookups.value(name); }
    // The messages that stop a save, by field key (the lookups by name).
    QHash<QString, QString> validate() const;
    const QHash<QString, QString> &fieldErrors() const { return _fieldErrors; }
    // A failure shown on the message line (from the print, too).
    void fail(std::exception_ptr error);
    void clearError();
    // The print's name: "Ordem-Servico-" and the repair, or "ficha".
    QString documentName() const;

    static inline const QString notFoundText = ServiceOrderService::notFoundText;
    static inline const QString nifMissingText = QStringLiteral("Informe o NIF para pesquisar.");
    static inline const QString noRepairsText = QStringLiteral("Nenhuma reparação encontrada para este NIF.");
    static inline const QString chooseEntityText = QStringLiteral("Selecione a entidade.");
    static inline const QString savedText = QStringLiteral("Ordem de Serviço guardada.");
    static inline const QString failedText = QStringLiteral("Não foi possível concluir a operação da Ordem de Serviço.");
    static inline const QString requiredText = QStringLiteral("Campo obrigatório");
    static inline const QString badDateText = QStringLiteral("Data inválida (dd/mm/aaaa)");

Q_SIGNALS:
    void changed();
    // "Guardar" stopped at the form's checks; fieldErrors() names the
    // fields.
    void refused();

private:
    QCoro::Task<WriteOutcomes::CreateSettlement> _createRepair(ServiceOrderRepair repair);
    QCoro::Task<> _findNewEntity(QString nif);
    QCoro::Task<> _loadOrder(QString repair, QString company, std::optional<int> position);
    void _fillNewEntity(const Row &row);
    void _clearFields();
    void _setLoading(bool loading);

    ServiceOrderService _orders;
    bool _fromEditor = false;
    QString _repair;
    QString _ownerCompany;
    QString _openerCompany;
    Row _order;
    QHash<QString, QString> _fields;
    bool _isNew = false;
    bool _loading = true;
    bool _busy = false;
    QString _error;
    QString _info;
    RowList _results;
    int _position = -1;
    Row _entity;
    QHash<QString, RowList> _lookups;
    QHash<QString, QString> _fieldErrors;
};
