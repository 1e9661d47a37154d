/*
 * Builds the point-of-sale read requests for customers, suppliers and addresses and returns their
 * rows. Both searches go through searchParties, which trims the text and sets the version, while
 * the record and address reads build their own requests. The tax number search wraps the entity
 * search, normalizing the number before it and filtering the rows after it.
 */
#include "pos/services/customers/pos_customer_service.h"

#include "pos/models/global_data.h"
#include "services/entities/entity_tax_id_service.h"

QCoro::Task<RowList> PosCustomerService::searchParties(GlobalData session, QString action, QString search, RowRule rows,
                                                       std::shared_ptr<RequestAbort> abort)
{
    // `session` is not moved because _request reads it within the same call, and the order in
    // which arguments are evaluated is not fixed.
    return _rows(session, _request(session, action).readOnly().version(u"2.0").query(search.trimmed()), rows,
                 Confirm::unfailed, std::move(abort));
}

QCoro::Task<RowList> PosCustomerService::searchEntities(GlobalData session, QString search, RowRule rows,
                                                        std::shared_ptr<RequestAbort> abort)
{
    return searchParties(std::move(session), QStringLiteral("ReadEntity"), std::move(search), rows, std::move(abort));
}

QCoro::Task<RowList> PosCustomerService::customersWithTaxId(GlobalData session, QString country, QString taxId,
                                                            std::shared_ptr<RequestAbort> abort)
{
    const QString wanted = EntityTaxIdService::normalize(country, taxId);
    if (wanted.isEmpty())
        co_return RowList();
    // `session` can be moved since nothing reads it afterwards; `country` and `wanted` are needed
    // again for the filter.
    const RowList rows = co_await searchEntities(std::move(session), wanted, entitySearchRows, std::move(abort));
    co_return EntityTaxIdService::customersWithTaxId(rows, country, wanted);
}

QCoro::Task<RowList> PosCustomerService::searchSuppliers(GlobalData session, QString search, RowRule rows)
{
    return searchParties(std::move(session), QStringLiteral("ReadSupplier"), std::move(search), rows);
}

QCoro::Task<RowList> PosCustomerService::readEntityDetail(GlobalData session, QString customerCode, RowRule rows)
{
    // Version 1.0 of ReadEntity asks for one full record.
    return _rows(session, _request(session, u"ReadEntity").readOnly().version(u"1.0").query(customerCode.trimmed()),
                 rows);
}

QCoro::Task<RowList> PosCustomerService::readEntityAddresses(GlobalData session, QString customerCode)
{
    // The customer code travels in an Entity element and the Query stays empty, unlike
    // readEntityDetail, which sends the code as the Query.
    return _rows(session,
                 _request(session, u"ReadAddress")
                     .readOnly()
                     .version(u"2.0")
                     .query(u"")
                     .element(u"Entity", customerCode.trimmed()),
                 tableOrEmpresaRows);
}
