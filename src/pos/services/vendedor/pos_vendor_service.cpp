/*
 * Sends the salesperson lookups, the customer save, the order line and the order close, each as
 * one request built from _request and completed by _rows or _answer. Lookups return rows,
 * saveEntity the customer code found in the reply, and closeRequest the rows of the document made.
 * Failures of _answer pass to the caller, except that a close whose confirmed reply does not read
 * as rows still counts as done. No state is shared between calls.
 */
#include "pos/services/vendedor/pos_vendor_service.h"

#include "pos/models/global_data.h"
#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/vendedor/vendor_replies.h"

QCoro::Task<RowList> PosVendorService::readVendorLookup(GlobalData session, QString action, QString query,
                                                        std::optional<QString> state, bool includeVersion)
{
    // Session, strings and options are taken by value, so the request does not depend on the
    // caller's own variables while it is under way.
    PosServiceEnvelope envelope = _request(session, action.trimmed());
    if (includeVersion)
        envelope.version(u"1.0");
    envelope.query(query.trimmed());
    // An absent state leaves the element out, whereas a state that is present but blank still
    // sends an empty State.
    if (state)
        envelope.element(u"State", state->trimmed());
    return _rows(std::move(session), std::move(envelope), tableOrEmpresaRows);
}

QCoro::Task<QString> PosVendorService::saveEntity(GlobalData session, EntityFields f)
{
    PosServiceEnvelope envelope = _request(session, u"SaveEntity");
    // Query and Entity differ for a new customer: with an empty code Query is "0" and Entity is
    // empty. Address_ and Date are sent empty, having no field behind them. Both registrations and
    // the colour are written twice, under an English and a Portuguese name, so a change to one of
    // these values has to be made in both places.
    envelope.version(u"2.0")
        .query(_orDefault(f.code, QStringLiteral("0")))
        .element(u"Entity", f.code.trimmed())
        .element(u"Country", f.country.trimmed())
        .element(u"Name", f.name.trimmed())
        .element(u"Alias", f.alias.trimmed())
        .element(u"Type", u"C")
        .element(u"Activity", f.activity.trimmed())
        .element(u"VatNumber", f.vatNumber.trimmed())
        .element(u"Address", f.address.trimmed())
        .element(u"Number", f.number.trimmed())
        .element(u"Address_", u"")
        .element(u"District", f.district.trimmed())
        .element(u"State", f.state.trimmed())
        .element(u"City", f.city.trimmed())
        .element(u"ZipCode", f.zipCode.trimmed())
        .element(u"Zip", f.zip.trimmed())
        .element(u"Contact", f.contact.trimmed())
        .element(u"Phone", f.phone.trimmed())
        .element(u"Mobile", f.mobile.trimmed())
        .element(u"Email", f.email.trimmed())
        .element(u"Note", f.note.trimmed())
        .element(u"Date", u"")
        .element(u"StateRegistration", f.stateRegistration.trimmed())
        .element(u"MunicipalRegistration", f.municipalRegistration.trimmed())
        .element(u"Inscricao_Estadual", f.stateRegistration.trimmed())
        .element(u"Inscricao_Municipal", f.municipalRegistration.trimmed())
        .element(u"Color", f.color.trimmed())
        .element(u"Cor", f.color.trimmed());
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    // Reached only when _answer accepted the reply; an empty string is then a save whose reply
    // gave no code, not a failed one.
    co_return VendorReplies::firstResponseValue(reply);
}

QCoro::Task<> PosVendorService::saveRequest(GlobalData session, QString addressCode, QString discount,
                                            QString customerCode, QString price, QString product, QString quantity,
                                            QString unit)
{
    PosServiceEnvelope envelope = _request(session, u"SaveRequest");
    // Quantity, price and discount pass through _withPoint, so a typed "12,5" travels as "12.5"; a
    // blank unit becomes "Un".
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed())
        .element(u"Product", product.trimmed())
        .element(u"Qty", _withPoint(quantity))
        .element(u"Price", _withPoint(price))
        .element(u"Type", _orDefault(unit, QStringLiteral("Un")))
        .element(u"Discount", _withPoint(discount));
    co_await _answer(session, std::move(envelope), Confirm::unfailed);
}

QCoro::Task<RowList> PosVendorService::closeRequest(GlobalData session, QString addressCode, QString customerCode)
{
    PosServiceEnvelope envelope = _request(session, u"CloseRequest");
    envelope.version(u"2.0")
        .query(u"Encomenda")
        .element(u"Entity", customerCode.trimmed())
        .element(u"Address", addressCode.trimmed());
    // Must stay before the try: inside it, an exception from an unconfirmed close could be
    // swallowed and the order reported as closed.
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    try {
        co_return tableOrEmpresaRows(reply);
    } catch (const std::exception &) {
        // Closed all the same: only the summary of the document is missing.
    }
    // An empty list therefore has two meanings: the reply held no rows, or its rows could not be
    // read.
    co_return RowList();
}
