#include "services/documents/document_delete_text.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QHash>
#include <array>

namespace {

using Texts = QHash<QString, QString>;

// Portuguese first: it is also the catalogue's key.
const QHash<QString, Texts> &_table()
{
    static const QHash<QString, Texts> table{
        {"pt",
         {{"delete", "Eliminar"},
          {"question", "Eliminar o documento {document}? Só é permitido se não tiver linhas."},
          {"back", "Voltar"},
          {"success", "Documento eliminado."},
          {"hasLines", "Não é possível eliminar: o documento tem linhas."},
          {"notFound", "O documento já não existe. Atualize a lista."},
          {"closed", "Não é possível eliminar um documento fechado ou anulado."},
          {"changed", "O documento foi alterado. Atualize a lista antes de eliminar."},
          {"notConfirmed", "O servidor não confirmou a eliminação do documento."},
          {"invalid", "Selecione um documento válido."}}},
        {"en",
         {{"delete", "Delete"},
          {"question", "Delete document {document}? Only documents without lines can be deleted."},
          {"back", "Back"},
          {"success", "Document deleted."},
          {"hasLines", "Cannot delete: the document has lines."},
          {"notFound", "The document no longer exists. Refresh the list."},
          {"closed", "A closed or cancelled document cannot be deleted."},
          {"changed", "The document has changed. Refresh the list before deleting."},
          {"notConfirmed", "The server did not confirm the document deletion."},
          {"invalid", "Select a valid document."}}},
        {"es",
         {{"delete", "Eliminar"},
          {"question", "¿Eliminar el documento {document}? Solo se permite si no tiene líneas."},
          {"back", "Volver"},
          {"success", "Documento eliminado."},
          {"hasLines", "No se puede eliminar: el documento tiene líneas."},
          {"notFound", "El documento ya no existe. Actualice la lista."},
          {"closed", "No se puede eliminar un documento cerrado o anulado."},
          {"changed", "El documento ha cambiado. Actualice la lista antes de eliminar."},
          {"notConfirmed", "El servidor no confirmó la eliminación del documento."},
          {"invalid", "Seleccione un documento válido."}}},
        {"ca",
         {{"delete", "Eliminar"},
          {"question", "Voleu eliminar el document {document}? Només es permet si no té línies."},
          {"back", "Tornar"},
          {"success", "Document eliminat."},
          {"hasLines", "No es pot eliminar: el document té línies."},
          {"notFound", "El document ja no existeix. Actualitzeu la llista."},
          {"closed", "No es pot eliminar un document tancat o anul·lat."},
          {"changed", "El document ha canviat. Actualitzeu la llista abans d'eliminar-lo."},
          {"notConfirmed", "El servidor no ha confirmat l'eliminació del document."},
          {"invalid", "Seleccioneu un document vàlid."}}},
        {"gl",
         {{"delete", "Eliminar"},
          {"question", "Eliminar o documento {document}? Só se permite se non ten liñas."},
          {"back", "Volver"},
          {"success", "Documento eliminado."},
          {"hasLines", "Non se pode eliminar: o documento ten liñas."},
          {"notFound", "O documento xa non existe. Actualice a lista."},
          {"closed", "Non se pode eliminar un documento pechado ou anulado."},
          {"changed", "O documento cambiou. Actualice a lista antes de eliminar."},
          {"notConfirmed", "O servidor non confirmou a eliminación do documento."},
          {"invalid", "Seleccione un documento válido."}}},
        {"eu",
         {{"delete", "Ezabatu"},
          {"question", "{document} dokumentua ezabatu? Lerrorik ez badu soilik ezaba daiteke."},
          {"back", "Atzera"},
          {"success", "Dokumentua ezabatu da."},
          {"hasLines", "Ezin da ezabatu: dokumentuak lerroak ditu."},
          {"notFound", "Dokumentua ez dago. Eguneratu zerrenda."},
          {"closed", "Ezin da dokumentu itxi edo baliogabetu bat ezabatu."},
          {"changed", "Dokumentua aldatu da. Eguneratu zerrenda ezabatu aurretik."},
          {"notConfirmed", "Zerbitzariak ez du dokumentuaren ezabaketa baieztatu."},
          {"invalid", "Hautatu baliozko dokumentu bat."}}},
        {"ga",
         {{"delete", "Scrios"},
          {"question", "Scrios an doiciméad {document}? Ní cheadaítear é ach mura bhfuil línte ann."},
          {"back", "Ar ais"},
          {"success", "Scriosadh an doiciméad."},
          {"hasLines", "Ní féidir é a scriosadh: tá línte sa doiciméad."},
          {"notFound", "Níl an doiciméad ann a thuilleadh. Athnuaigh an liosta."},
          {"closed", "Ní féidir doiciméad dúnta nó cealaithe a scriosadh."},
          {"changed", "Athraíodh an doiciméad. Athnuaigh an liosta sula scriosann tú é."},
          {"notConfirmed", "Níor dheimhnigh an freastalaí scriosadh an doiciméid."},
          {"invalid", "Roghnaigh doiciméad bailí."}}},
        {"fr",
         {{"delete", "Supprimer"},
          {"question", "Supprimer le document {document} ? Seuls les documents sans lignes peuvent être supprimés."},
          {"back", "Retour"},
          {"success", "Document supprimé."},
          {"hasLines", "Suppression impossible : le document contient des lignes."},
          {"notFound", "Le document n'existe plus. Actualisez la liste."},
          {"closed", "Impossible de supprimer un document clôturé ou annulé."},
          {"changed", "Le document a été modifié. Actualisez la liste avant de le supprimer."},
          {"notConfirmed", "Le serveur n'a pas confirmé la suppression du document."},
          {"invalid", "Sélectionnez un document valide."}}},
        {"it",
         {{"delete", "Elimina"},
          {"question", "Eliminare il documento {document}? È consentito solo se non contiene righe."},
          {"back", "Indietro"},
          {"success", "Documento eliminato."},
          {"hasLines", "Impossibile eliminare: il documento contiene righe."},
          {"notFound", "Il documento non esiste più. Aggiornare l'elenco."},
          {"closed", "Non è possibile eliminare un documento chiuso o annullato."},
          {"changed", "Il documento è stato modificato. Aggiornare l'elenco prima di eliminarlo."},
          {"notConfirmed", "Il server non ha confermato l'eliminazione del documento."},
          {"invalid", "Selezionare un documento valido."}}},
        {"de",
         {{"delete", "Löschen"},
          {"question", "Dokument {document} löschen? Nur Dokumente ohne Positionen können gelöscht werden."},
          {"back", "Zurück"},
          {"success", "Dokument gelöscht."},
          {"hasLines", "Löschen nicht möglich: Das Dokument enthält Positionen."},
          {"notFound", "Das Dokument existiert nicht mehr. Aktualisieren Sie die Liste."},
          {"closed", "Ein abgeschlossenes oder storniertes Dokument kann nicht gelöscht werden."},
          {"changed", "Das Dokument wurde geändert. Aktualisieren Sie die Liste vor dem Löschen."},
          {"notConfirmed", "Der Server hat das Löschen des Dokuments nicht bestätigt."},
          {"invalid", "Wählen Sie ein gültiges Dokument."}}},
        {"nl",
         {{"delete", "Verwijderen"},
          {"question", "Document {document} verwijderen? Alleen documenten zonder regels kunnen worden verwijderd."},
          {"back", "Terug"},
          {"success", "Document verwijderd."},
          {"hasLines", "Verwijderen is niet mogelijk: het document bevat regels."},
          {"notFound", "Het document bestaat niet meer. Vernieuw de lijst."},
          {"closed", "Een afgesloten of geannuleerd document kan niet worden verwijderd."},
          {"changed", "Het document is gewijzigd. Vernieuw de lijst voordat u het verwijdert."},
          {"notConfirmed", "De server heeft de verwijdering van het document niet bevestigd."},
          {"invalid", "Selecteer een geldig document."}}},
    };
    return table;
}

const QString _fallbackKey = QStringLiteral("notConfirmed");

QString _text(const Texts &texts, const QString &key)
{
    return texts.value(key, texts.value(_fallbackKey));
}

// The catalogue's code for a session or configured code.
QString _catalogueCode(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper == u"GB")
        return QStringLiteral("en-GB");
    if (upper == u"US")
        return QStringLiteral("en-US");
    if (upper == u"BR")
        return QStringLiteral("pt-BR");
    if (upper == u"PT")
        return QStringLiteral("pt-PT");
    return code;
}

// The table's language for a code: "en_GB" → "en", "br" → "pt".
QString _tableLanguage(const QString &code)
{
    QString language = code.toLower().replace(u'_', u'-').section(u'-', 0, 0);
    if (language == u"gb" || language == u"us")
        return QStringLiteral("en");
    if (language == u"br" || language == u"ptm")
        return QStringLiteral("pt");
    return language;
}

} // namespace

QString documentDeleteText(const QString &key, const QString &languageCode, const QString &document)
{
    const QString portuguese = _text(_table().value(QStringLiteral("pt")), key);
    if (BvTranslations::contains(portuguese))
        return BvTranslations::translate(portuguese, _catalogueCode(languageCode),
                                         {{QStringLiteral("document"), document}});
    const auto &table = _table();
    const auto texts = table.find(_tableLanguage(languageCode));
    QString text = _text(texts != table.end() ? *texts : table.value(QStringLiteral("en")), key);
    return text.replace(QStringLiteral("{document}"), document);
}

std::optional<QString> documentDeleteErrorKey(const QString &errorText)
{
    static const std::array<std::pair<const char *, const char *>, 6> codes{{
        {"DOCUMENT_DELETE_HAS_LINES", "hasLines"},
        {"DOCUMENT_DELETE_NOT_FOUND", "notFound"},
        {"DOCUMENT_DELETE_CLOSED", "closed"},
        {"DOCUMENT_DELETE_CHANGED", "changed"},
        {"DOCUMENT_DELETE_NOT_CONFIRMED", "notConfirmed"},
        {"DOCUMENT_DELETE_INVALID", "invalid"},
    }};
    for (const auto &[code, key] : codes) {
        if (errorText.contains(QLatin1String(code)))
            return QString::fromLatin1(key);
    }
    return std::nullopt;
}

QString documentDeleteLanguage(const QString &sessionLanguage)
{
    return PosLocaleController::configuredCode().value_or(sessionLanguage);
}

QString documentDeleteFailureText(std::exception_ptr error, const QString &languageCode, const QString &document)
{
    QString searched;
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        searched = failure.code().value_or(QString()) + u' ' + failure.rawMessage();
    } catch (const std::exception &failure) {
        searched = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    if (const auto key = documentDeleteErrorKey(searched))
        return documentDeleteText(*key, languageCode, document);
    return BrevantErrorText::forDisplay(error);
}
