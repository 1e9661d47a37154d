#pragma once

#include "fake_backend.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_search_controller.h"

#include <QObject>
#include <QTest>
#include <QUrl>

// What the tests of the point-of-sale customer card share: a fake back end,
// the search controller the card's requests go through, and cards on it (a
// child of the search, so each test's cards go with it).
class PosEntityFormTest : public QObject {
protected:
    FakeBackend *_backend = nullptr;
    PosEntitySearchController *_search = nullptr;

    void _start()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _search = new PosEntitySearchController(
            GlobalData({.sessao = "S1", .pais = "PT", .apiUrl = _backend->url().toString()}), this);
    }

    void _stop()
    {
        delete _search;
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    QUrl _vatEndpoint() const
    {
        QUrl url = _backend->url();
        url.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return url;
    }

    PosEntityFormController *_form(const Row &record, bool isNew)
    {
        return new PosEntityFormController(record, isNew, PosEntityFormController::callbacksOf(_search), _search,
                                           _vatEndpoint());
    }

    PosEntityFormController *_newForm()
    {
        _search->newRecord();
        return _form(*_search->openRecord(), true);
    }

    static void _fillRequired(PosEntityFormController *form)
    {
        for (const char *key : {"Nome", "Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"}) {
            if (form->field(key).trimmed().isEmpty())
                form->setField(key, "x");
        }
    }
};
