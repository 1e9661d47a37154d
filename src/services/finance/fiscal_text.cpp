#include "services/finance/fiscal_text.h"

#include "texts/pos_locale_catalog.h"

#include <QHash>
#include <QStringList>

namespace {

// Column order of every entry.
const QStringList &_languages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
                                       QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("nl"),
                                       QStringLiteral("ca"), QStringLiteral("gl"), QStringLiteral("eu"),
                                       QStringLiteral("ga")};
    return languages;
}

const QHash<QString, QStringList> &_table()
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("A configuração fiscal deste servidor está incompleta."),
         {QStringLiteral("The fiscal configuration of this server is incomplete."),
          QStringLiteral("La configuración fiscal de este servidor está incompleta."),
          QStringLiteral("La configuration fiscale de ce serveur est incomplète."),
          QStringLiteral("La configurazione fiscale di questo server è incompleta."),
          QStringLiteral("Die steuerliche Konfiguration dieses Servers ist unvollständig."),
          QStringLiteral("De fiscale configuratie van deze server is onvolledig."),
          QStringLiteral("La configuració fiscal d’aquest servidor és incompleta."),
          QStringLiteral("A configuración fiscal deste servidor está incompleta."),
          QStringLiteral("Zerbitzari honen zerga konfigurazioa osatu gabe dago."),
          QStringLiteral("Tá cumraíocht fhioscach an fhreastalaí seo neamhiomlán.")}},
        {QStringLiteral("Entidade"),
         {QStringLiteral("Entity"), QStringLiteral("Entidad"), QStringLiteral("Entité"), QStringLiteral("Entità"),
          QStringLiteral("Geschäftspartner"), QStringLiteral("Relatie"), QStringLiteral("Entitat"),
          QStringLiteral("Entidade"), QStringLiteral("Entitatea"), QStringLiteral("Eintiteas")}},
        {QStringLiteral("Todos"),
         {QStringLiteral("All"), QStringLiteral("Todos"), QStringLiteral("Tous"), QStringLiteral("Tutti"),
          QStringLiteral("Alle"), QStringLiteral("Alle"), QStringLiteral("Tots"), QStringLiteral("Todos"),
          QStringLiteral("Guztiak"), QStringLiteral("Gach cliant")}},
        {QStringLiteral("Início"),
         {QStringLiteral("Start"), QStringLiteral("Inicio"), QStringLiteral("Début"), QStringLiteral("Inizio"),
          QStringLiteral("Beginn"), QStringLiteral("Begin"), QStringLiteral("Inici"), QStringLiteral("Inicio"),
          QStringLiteral("Hasiera"), QStringLiteral("Tús")}},
        {QStringLiteral("Fim"),
         {QStringLiteral("End"), QStringLiteral("Fin"), QStringLiteral("Fin"), QStringLiteral("Fine"),
          QStringLiteral("Ende"), QStringLiteral("Einde"), QStringLiteral("Fi"), QStringLiteral("Fin"),
          QStringLiteral("Amaiera"), QStringLiteral("Deireadh")}},
        {QStringLiteral("Pesquisar"),
         {QStringLiteral("Search"), QStringLiteral("Buscar"), QStringLiteral("Rechercher"), QStringLiteral("Cerca"),
          QStringLiteral("Suchen"), QStringLiteral("Zoeken"), QStringLiteral("Cercar"), QStringLiteral("Buscar"),
          QStringLiteral("Bilatu"), QStringLiteral("Cuardaigh")}},
        {QStringLiteral("Imprimir"),
         {QStringLiteral("Print"), QStringLiteral("Imprimir"), QStringLiteral("Imprimer"), QStringLiteral("Stampa"),
          QStringLiteral("Drucken"), QStringLiteral("Afdrukken"), QStringLiteral("Imprimir"),
          QStringLiteral("Imprimir"), QStringLiteral("Inprimatu"), QStringLiteral("Priontáil")}},
        {QStringLiteral("Email"),
         {QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"),
          QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"),
          QStringLiteral("Email"), QStringLiteral("Email")}},
        {QStringLiteral("Documento"),
         {QStringLiteral("Document"), QStringLiteral("Documento"), QStringLiteral("Document"),
          QStringLiteral("Documento"), QStringLiteral("Dokument"), QStringLiteral("Document"),
          QStringLiteral("Document"), QStringLiteral("Documento"), QStringLiteral("Dokumentua"),
          QStringLiteral("Doiciméad")}},
        {QStringLiteral("Nome"),
         {QStringLiteral("Name"), QStringLiteral("Nombre"), QStringLiteral("Nom"), QStringLiteral("Nome"),
          QStringLiteral("Name"), QStringLiteral("Naam"), QStringLiteral("Nom"), QStringLiteral("Nome"),
          QStringLiteral("Izena"), QStringLiteral("Ainm")}},
        {QStringLiteral("Estado"),
         {QStringLiteral("Status"), QStringLiteral("Estado"), QStringLiteral("État"), QStringLiteral("Stato"),
          QStringLiteral("Status"), QStringLiteral("Status"), QStringLiteral("Estat"), QStringLiteral("Estado"),
          QStringLiteral("Egoera"), QStringLiteral("Stádas")}},
        {QStringLiteral("Data Registo"),
         {QStringLiteral("Registered"), QStringLiteral("Fecha de registro"), QStringLiteral("Date de création"),
          QStringLiteral("Data registrazione"), QStringLiteral("Erfasst am"), QStringLiteral("Registratiedatum"),
          QStringLiteral("Data de registre"), QStringLiteral("Data de rexistro"), QStringLiteral("Erregistro data"),
          QStringLiteral("Dáta cláraithe")}},
        {QStringLiteral("Data Envio"),
         {QStringLiteral("Sent"), QStringLiteral("Fecha de envío"), QStringLiteral("Date d’envoi"),
          QStringLiteral("Data invio"), QStringLiteral("Gesendet am"), QStringLiteral("Verzenddatum"),
          QStringLiteral("Data d’enviament"), QStringLiteral("Data de envío"), QStringLiteral("Bidalketa data"),
          QStringLiteral("Dáta seolta")}},
        {QStringLiteral("Erro"),
         {QStringLiteral("Error"), QStringLiteral("Error"), QStringLiteral("Erreur"), QStringLiteral("Errore"),
          QStringLiteral("Fehler"), QStringLiteral("Fout"), QStringLiteral("Error"), QStringLiteral("Erro"),
          QStringLiteral("Errorea"), QStringLiteral("Earráid")}},
        {QStringLiteral("Sim"),
         {QStringLiteral("Yes"), QStringLiteral("Sí"), QStringLiteral("Oui"), QStringLiteral("Sì"),
          QStringLiteral("Ja"), QStringLiteral("Ja"), QStringLiteral("Sí"), QStringLiteral("Si"),
          QStringLiteral("Bai"), QStringLiteral("Tá")}},
        {QStringLiteral("Não"),
         {QStringLiteral("No"), QStringLiteral("No"), QStringLiteral("Non"), QStringLiteral("No"),
          QStringLiteral("Nein"), QStringLiteral("Nee"), QStringLiteral("No"), QStringLiteral("Non"),
          QStringLiteral("Ez"), QStringLiteral("Níl")}},
    };
    return table;
}

} // namespace

QString fiscalText(const QString &text, const QString &languageCode)
{
    QString code = languageCode.toUpper();
    if (code == u"GB")
        code = QStringLiteral("en-GB");
    else if (code == u"BR")
        code = QStringLiteral("pt-BR");
    const QString language = PosLocaleCatalog::resolve(code).locale.language;
    if (language == u"pt")
        return text;
    const auto entry = _table().constFind(text);
    if (entry == _table().constEnd())
        return text;
    qsizetype column = _languages().indexOf(language);
    if (column < 0)
        column = 0; // English
    return entry->value(column, text);
}
