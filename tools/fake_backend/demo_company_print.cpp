/*
 * Turns the documents of the company's books into the printed form the report page shows. The page
 * registration at the end looks a document up by key on each request and hands it to the builder,
 * which copies out the customer, lines, VAT and notes. Lines are first converted one by one, then
 * corrected per VAT rate against the document's own shares, so the printed amounts add up to its
 * base. Nothing is written back to the books.
 */
#include "demo_company_print.h"

#include "demo_store.h"
#include "fake_backend.h"
#include "support/money_text.h"

namespace {

// A percentage in hundredths as the page writes it: "5", "10,5".
QString _percent(qint64 hundredths)
{
    if (hundredths % 100 == 0)
        return QString::number(hundredths / 100);
    // The remainder is padded to two digits before zeros are trimmed, so 1005 gives "10,05" and
    // 1050 gives "10,5". Whole percentages have already returned, so trimming stops at a digit
    // before it reaches the comma.
    QString text = QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

DemoPrintedDocument::Line _printedLine(const DemoCompany::Line &line)
{
    const QString quantity = demoQuantityText(line.quantityThousandths);
    const QString description = line.reference.isEmpty() ? line.description
                                                         : line.reference + QStringLiteral("  ") + line.description;
    if (!line.taxIncluded)
        return {description,    quantity,
                line.unitCents, line.discountHundredths ? _percent(line.discountHundredths) : QString(),
                line.vatRate,   line.netCents()};
    // Priced with VAT, as the point of sale sells: one unit of the line's
    // amount without VAT, its quantity beside its name.
    const QString named = line.quantityThousandths == 1000 ? description
                                                           : description + QStringLiteral(" ×") + quantity;
    // The net amount serves as both unit price and total, which keeps one times the unit price
    // equal to the total whatever the real quantity.
    const qint64 net = line.netCents();
    return {named, QStringLiteral("1"), net, QString(), line.vatRate, net};
}

// The lines of a document priced with VAT carry, at each rate, the base
// the document has there: what each line's own rounding leaves over goes
// to the last of them.
void _settleIncluded(QList<DemoPrintedDocument::Line> &printed, const QList<DemoCompany::Line> &lines,
                     const QList<DemoCompany::VatShare> &shares)
{
    // Relies on printed[i] being the print of lines[i]. If three lines at one rate print 81 each
    // (243) and the rate's base is 244, the last one becomes 82.
    for (const DemoCompany::VatShare &share : shares) {
        qint64 sum = 0;
        qsizetype last = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].taxIncluded && lines[i].vatRate == share.rate) {
                sum += printed[i].cents;
                last = i;
            }
        }
        if (last >= 0 && sum != share.includedBaseCents) {
            printed[last].cents += share.includedBaseCents - sum;
            // The quantity printed is 1, so the unit price has to follow the corrected total.
            printed[last].unitCents = printed[last].cents;
        }
    }
}

// Never defined: it only serves as a template argument, making this DemoStore a type of its own.
struct PrintsTag;

} // namespace

QString demoQuantityText(qint64 thousandths)
{
    if (thousandths % 1000 == 0)
        return QString::number(thousandths / 1000);
    QString text = MoneyText::formatScaled(thousandths, 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

DemoPrintedDocument demoPrintedDocument(const DemoCompany &company, const DemoCompany::Document &document)
{
    DemoPrintedDocument printed;
    const DemoCompany::Customer customer = company.namedCustomer(document);
    printed.type = document.type;
    printed.title = company.typeName(document.type) + u' ' + document.numberText();
    printed.entity = customer.entity;
    printed.customer = customer.name;
    printed.vatNumber = customer.vat;
    printed.date = document.date.date().toString(Qt::ISODate);
    // A receipt lists the documents it pays and gets no VAT table. Settlements are signed as their
    // document, so the sign is dropped here; a document not found is named by its key.
    if (document.type == u"RC") {
        for (const DemoCompany::Settlement &settled : document.settles) {
            const DemoCompany::Document *paid = company.document(settled.document);
            const QString name = paid ? company.typeName(paid->type) + u' ' + paid->numberText() : settled.document;
            printed.lines.append(
                {name, QString(), 0, QString(), -1, settled.cents < 0 ? -settled.cents : settled.cents});
        }
    } else {
        for (const DemoCompany::Line &line : document.lines)
            printed.lines.append(_printedLine(line));
        const QList<DemoCompany::VatShare> shares = document.vatShares();
        _settleIncluded(printed.lines, document.lines, shares);
        // What the general discounts took, at each rate.
        for (const DemoCompany::VatShare &share : shares) {
            // A line's net amount knows nothing of the document's general discounts, so they are
            // printed apart: 10000 with 500 taken gives a further line of -500, leaving 9500.
            if (share.generalDiscountCents != 0)
                printed.lines.append({QStringLiteral("Desconto geral"), QStringLiteral("1"), -share.generalDiscountCents,
                                      QString(), share.rate, -share.generalDiscountCents});
        }
        for (const DemoCompany::VatShare &share : shares)
            printed.vat.insert(share.rate, share.taxCents);
    }
    if (document.cancelled)
        printed.notes.append(document.cancelReason.isEmpty()
                                 ? QStringLiteral("ANULADO")
                                 : QStringLiteral("ANULADO: %1").arg(document.cancelReason));
    if (!document.atcud.isEmpty())
        printed.notes.append(QStringLiteral("ATCUD: %1").arg(document.atcud));
    return printed;
}

void addDemoCompanyPrints(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company)
{
    // Calling again with the same company must not register its documents twice.
    if (DemoStore<DemoCompany, PrintsTag>::of(backend) == company)
        return;
    DemoStore<DemoCompany, PrintsTag>::keep(backend, company);
    // The lambda holds its own shared pointer, so the company lives as long as the lookup does.
    // Each print is built when asked for, so a document cancelled meanwhile shows its note.
    DemoReportPage::addDocuments(backend, [company](const QString &key) -> std::optional<DemoPrintedDocument> {
        const DemoCompany::Document *found = company->document(key.trimmed());
        if (!found)
            return std::nullopt;
        return demoPrintedDocument(*company, *found);
    });
}
