/*
 * Gives the texts of a printed invoice in Portuguese, followed by the chosen language after a
 * slash when its word differs. A label method passes its Portuguese text and key to _label;
 * invoice() finds the word in the row of the locale, or of its language, and dual() joins the two.
 * Document titles and payment statuses do not use that table: one is chosen by language code, the
 * other by recognising the fixed Portuguese phrase. The tables are constant, and words are found
 * by position, so their order must follow the Key enum.
 */
#include "pos/services/invoice/pos_invoice_labels.h"

#include <QHash>
#include <QStringList>
#include <array>

namespace {

// Relies on invoiceTotalEur being the last key. A key added after it would index past the end of
// every row.
constexpr int _keyCount = PosInvoiceLabels::invoiceTotalEur + 1;

// A list with too few words still compiles and leaves null pointers at its end, so a new key needs
// a word in each row, at the same position.
struct LabelRow {
    const char *localeKey;
    std::array<const char *, _keyCount> words; // in the order of PosInvoiceLabels::Key
};

// Shared by both Portuguese locales. The label methods repeat these words as literals; if the two
// drift apart, a Portuguese invoice prints both versions with a slash between them.
const std::array<const char *, _keyCount> _portuguese{
    "Data",
    "CLIENTE",
    "ARTIGOS / SERVIÇOS",
    "RESUMO DE IMPOSTOS",
    "Qtd.",
    "Preço",
    "IVA",
    "Valor",
    "Taxa",
    "Incidência",
    "Lei",
    "Subtotal",
    "Impostos",
    "PAGAMENTO",
    "Forma",
    "Valor pago",
    "Troco",
    "Estado",
    "TOTAL EUR",
};

// Found by exact locale key, so the order of the rows is free; the order of the words within a row
// is not.
const LabelRow _rows[] = {
    {"pt_PT", _portuguese},
    {"pt_BR", _portuguese},
    {"es_ES",
     {"Fecha", "CLIENTE", "ARTÍCULOS / SERVICIOS", "RESUMEN DE IMPUESTOS", "Cant.", "Precio", "IVA", "Importe", "Tasa",
      "Base imponible", "Ley", "Subtotal", "Impuestos", "PAGO", "Forma", "Importe pagado", "Cambio", "Estado",
      "TOTAL EUR"}},
    {"gl_ES",
     {"Data", "CLIENTE", "ARTIGOS / SERVIZOS", "RESUMO DE IMPOSTOS", "Cant.", "Prezo", "IVE", "Importe", "Taxa",
      "Base impoñible", "Lei", "Subtotal", "Impostos", "PAGAMENTO", "Forma", "Importe pagado", "Troco", "Estado",
      "TOTAL EUR"}},
    {"ca_ES",
     {"Data", "CLIENT", "ARTICLES / SERVEIS", "RESUM D'IMPOSTOS", "Quant.", "Preu", "IVA", "Import", "Taxa",
      "Base imposable", "Llei", "Subtotal", "Impostos", "PAGAMENT", "Forma", "Import pagat", "Canvi", "Estat",
      "TOTAL EUR"}},
    {"eu_ES",
     {"Data", "BEZEROA", "ARTIKULUAK / ZERBITZUAK", "ZERGEN LABURPENA", "Kop.", "Prezioa", "BEZa", "Zenbatekoa", "Tasa",
      "Zerga-oinarria", "Legea", "Azpitotala", "Zergak", "ORDAINKETA", "Modua", "Ordaindutako zenbatekoa", "Itzulkina",
      "Egoera", "GUZTIRA EUR"}},
    {"en_GB",
     {"Date", "CUSTOMER", "ITEMS / SERVICES", "TAX SUMMARY", "Qty.", "Price", "VAT", "Amount", "Rate", "Taxable", "Law",
      "Subtotal", "Taxes", "PAYMENT", "Method", "Paid amount", "Change", "Status", "TOTAL EUR"}},
    {"fr_FR",
     {"Date", "CLIENT", "ARTICLES / SERVICES", "RÉSUMÉ TVA", "Qté", "Prix", "TVA", "Montant", "Taux", "Base HT", "Loi",
      "Total HT", "TVA", "PAIEMENT", "Mode", "Montant payé", "Monnaie rendue", "Statut", "TOTAL TTC"}},
    {"it_IT",
     {"Data", "CLIENTE", "ARTICOLI / SERVIZI", "RIEPILOGO IMPOSTE", "Qtà", "Prezzo", "IVA", "Importo", "Aliquota",
      "Imponibile", "Legge", "Subtotale", "Imposte", "PAGAMENTO", "Metodo", "Importo pagato", "Resto", "Stato",
      "TOTALE EUR"}},
    {"de_DE",
     {"Datum", "KUNDE", "ARTIKEL / DIENSTLEISTUNGEN", "STEUERÜBERSICHT", "Menge", "Preis", "MwSt.", "Betrag", "Satz",
      "Bemessungsgrundlage", "Gesetz", "Zwischensumme", "Steuern", "ZAHLUNG", "Art", "Bezahlt", "Rückgeld", "Status",
      "GESAMT EUR"}},
    {"ga_IE",
     {"Dáta", "CUSTAIMÉIR", "EARAÍ / SEIRBHÍSÍ", "ACHOIMRE CÁNACH", "Cain.", "Praghas", "CBL", "Méid", "Ráta",
      "Inchánach", "Dlí", "Fo-iomlán", "Cánacha", "ÍOCAÍOCHT", "Modh", "Íoctha", "Sóinseáil", "Stádas", "IOMLÁN EUR"}},
    {"nl_NL",
     {"Datum", "KLANT", "ARTIKELEN / DIENSTEN", "BTW-OVERZICHT", "Aantal", "Prijs", "BTW", "Bedrag", "Tarief",
      "Belastbaar", "Wet", "Subtotaal", "Belastingen", "BETALING", "Methode", "Betaald", "Wisselgeld", "Status",
      "TOTAAL EUR"}},
};

// The match is exact, case included. The pointer leads into the constant table and stays valid;
// null means that the locale has no row of its own.
const LabelRow *_row(const QString &localeKey)
{
    for (const LabelRow &row : _rows) {
        if (localeKey == QLatin1String(row.localeKey))
            return &row;
    }
    return nullptr;
}

// The row of a language without a row of its own (en_US, de_AT ...).
const LabelRow *_languageRow(const QString &languageCode)
{
    // Every value here, the default included, names a row that exists in _rows, so the result is
    // never null and invoice() uses it unchecked. A new language needs its row there first.
    static const QHash<QString, QString> rows{
        {"pt", "pt_PT"}, {"es", "es_ES"}, {"gl", "gl_ES"}, {"ca", "ca_ES"}, {"eu", "eu_ES"}, {"en", "en_GB"},
        {"fr", "fr_FR"}, {"it", "it_IT"}, {"de", "de_DE"}, {"ga", "ga_IE"}, {"nl", "nl_NL"},
    };
    return _row(rows.value(languageCode, QStringLiteral("pt_PT")));
}

// Keyed by language alone, so every region of a language shares the same words.
struct StatusWords {
    const char *language;
    const char *full;
    const char *partial;
};

// English must stay second, because paymentStatusValue takes its default by that index.
const StatusWords _statusWords[] = {
    {"pt", "Totalmente pago", "Pagamento parcial"},     {"en", "Fully paid", "Partially paid"},
    {"es", "Totalmente pagado", "Pago parcial"},        {"gl", "Totalmente pagado", "Pagamento parcial"},
    {"ca", "Totalment pagat", "Pagament parcial"},      {"eu", "Guztiz ordainduta", "Partzialki ordainduta"},
    {"fr", "Entièrement payé", "Paiement partiel"},     {"it", "Interamente pagato", "Pagamento parziale"},
    {"nl", "Volledig betaald", "Gedeeltelijk betaald"}, {"de", "Vollständig bezahlt", "Teilweise bezahlt"},
    {"ga", "Íoctha go hiomlán", "Íoctha go páirteach"},
};

} // namespace

// The comparison ignores case, so a word equal in both languages prints once: "Subtotal" stays
// single in Spanish, while "Data" with "Date" becomes "Data / Date".
QString PosInvoiceLabels::dual(const QString &portuguese, const std::optional<QString> &second)
{
    if (!second)
        return portuguese;
    const QString other = second->trimmed();
    if (other.isEmpty() || other.toUpper() == portuguese.toUpper())
        return portuguese;
    return portuguese + QStringLiteral(" / ") + other;
}

// Without a locale key there is no second word and the labels stay Portuguese only.
std::optional<QString> PosInvoiceLabels::invoice(Key key) const
{
    const auto localeKey = _language.localeKey();
    if (!localeKey)
        return std::nullopt;
    const LabelRow *row = _row(*localeKey);
    // For en_US no row matches, so its language "en" leads to the en_GB row.
    if (!row)
        row = _languageRow(_language.locale()->language);
    return QString::fromUtf8(row->words[key]);
}

// The literals hold accented letters in UTF-8, as in "SERVIÇOS", hence the explicit decoding.
QString PosInvoiceLabels::_label(const char *portuguese, Key key) const
{
    return dual(QString::fromUtf8(portuguese), invoice(key));
}

QString PosInvoiceLabels::date() const
{
    return _label("Data", invoiceDate);
}
QString PosInvoiceLabels::customerSection() const
{
    return _label("CLIENTE", invoiceCustomer);
}
QString PosInvoiceLabels::itemsSection() const
{
    return _label("ARTIGOS / SERVIÇOS", invoiceItemsServices);
}
QString PosInvoiceLabels::taxSummarySection() const
{
    return _label("RESUMO DE IMPOSTOS", invoiceTaxSummary);
}
QString PosInvoiceLabels::quantity() const
{
    return _label("Qtd.", invoiceQty);
}
QString PosInvoiceLabels::price() const
{
    return _label("Preço", invoicePrice);
}
// Prints "IVA / VAT" in English and plain "IVA" in Spanish or Italian, where the words are equal.
QString PosInvoiceLabels::vat() const
{
    return _label("IVA", invoiceVat);
}
QString PosInvoiceLabels::amount() const
{
    return _label("Valor", invoiceAmount);
}
QString PosInvoiceLabels::rate() const
{
    return _label("Taxa", invoiceRate);
}
QString PosInvoiceLabels::taxable() const
{
    return _label("Incidência", invoiceTaxable);
}
QString PosInvoiceLabels::subtotal() const
{
    return _label("Subtotal", invoiceSubtotal);
}
QString PosInvoiceLabels::taxes() const
{
    return _label("Impostos", invoiceTaxes);
}
QString PosInvoiceLabels::paymentSection() const
{
    return _label("PAGAMENTO", invoicePayment);
}
QString PosInvoiceLabels::paymentMethod() const
{
    return _label("Forma", invoicePaymentMethod);
}
QString PosInvoiceLabels::paidAmount() const
{
    return _label("Valor pago", invoicePaidAmount);
}
QString PosInvoiceLabels::change() const
{
    return _label("Troco", invoiceChange);
}
QString PosInvoiceLabels::paymentStatus() const
{
    return _label("Estado", invoicePaymentStatus);
}
// French has its own ending, so it prints "TOTAL EUR / TOTAL TTC".
QString PosInvoiceLabels::total() const
{
    return _label("TOTAL EUR", invoiceTotalEur);
}

// Both halves go without the currency: Italian "TOTALE EUR" gives "TOTAL / TOTALE", and English
// collapses to "TOTAL". French "TOTAL TTC" has no such ending and stays whole. Without a locale
// the second half is empty and dual() drops it.
QString PosInvoiceLabels::thermalTotal() const
{
    QString second = invoice(invoiceTotalEur).value_or(QString()).trimmed();
    if (second.toUpper().endsWith(QLatin1String(" EUR")))
        second = second.left(second.size() - 4).trimmed();
    return dual(QStringLiteral("TOTAL"), second);
}

// Only the simplified invoice title is translated; the others come back unchanged. The translation
// replaces the Portuguese text instead of following it.
QString PosInvoiceLabels::documentTitle(const QString &title) const
{
    if (title.trimmed().toUpper() != QLatin1String("FATURA SIMPLIFICADA"))
        return dual(title, std::nullopt);
    const QString code = _language.code().value_or(QString());
    if (code == QLatin1String("BR") || code == QLatin1String("PT"))
        return QStringLiteral("Fatura Simplificada");
    if (code == QLatin1String("ES"))
        return QStringLiteral("Venta");
    if (code == QLatin1String("GL") || code == QLatin1String("CA"))
        return QStringLiteral("Factura simplificada");
    if (code == QLatin1String("EU"))
        return QStringLiteral("Faktura sinplifikatua");
    if (code == QLatin1String("GB") || code == QLatin1String("GA"))
        return QStringLiteral("Simplified Invoice - Coupon");
    if (code == QLatin1String("FR") || code == QLatin1String("DE") || code == QLatin1String("NL"))
        return QStringLiteral("Coupon");
    if (code == QLatin1String("IT"))
        return QStringLiteral("Fattura d'acconto Semplificata");
    // Reached when no code is set or the code is not listed; the title is then empty.
    return QString();
}

// Recognises the two phrases written by the invoice builder, ignoring case and outer spaces; any
// other status comes back as given. In Dutch, "Totalmente pago" becomes "Totalmente pago /
// Volledig betaald".
QString PosInvoiceLabels::paymentStatusValue(const QString &status) const
{
    const auto locale = _language.locale();
    if (!locale)
        return status;
    const QString lower = status.trimmed().toLower();
    const bool full = lower == QLatin1String("totalmente pago");
    if (!full && lower != QLatin1String("pagamento parcial"))
        return status;
    // A language without a row keeps this English default through the loop below.
    const StatusWords *words = &_statusWords[1]; // en
    for (const StatusWords &row : _statusWords) {
        if (locale->language == QLatin1String(row.language))
            words = &row;
    }
    return dual(status, QString::fromUtf8(full ? words->full : words->partial));
}
