#pragma once

#include "pos/models/global_data.h"
#include "pos/services/tickets/copy_document_types.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class ClassicKeypad;
class ClassicWorkspace;

// The function keys of the sales screen ("Inserir", "Eliminar", "Elim.
// tudo", "Artigos", "Copiar", "Outros", "Fechar", ...): each key's dialog
// and the work it starts on the workspace. A part of ClassicWorkspace,
// which owns it, refuses keys while busy or closing, and hands the others
// here; it leaves the workspace alone once it went.
class ClassicFunctionKeys {
public:
    explicit ClassicFunctionKeys(ClassicWorkspace &workspace) : _workspace(workspace) { }

    // A key's work; position is the typed position field. Completes when
    // the work has ended.
    QCoro::Task<> press(QString label, QPointer<ClassicKeypad> keypad, QString position);

private:
    void _insertReference(QPointer<ClassicKeypad> keypad, const QString &position);
    QCoro::Task<> _searchArticle(QPointer<ClassicKeypad> keypad, QString position);
    QCoro::Task<> _scanBarcode(QPointer<ClassicKeypad> keypad, QString position);
    QCoro::Task<> _deleteAll();
    // A guarded operation of the workspace.
    QCoro::Task<> _removeAllLines();
    QCoro::Task<> _copy();
    // A guarded operation of the workspace.
    QCoro::Task<> _sendCopy(CopyDocumentRequest request);
    static QCoro::Task<CopyDocumentTypes> _loadCopyTypes(GlobalData session);
    QCoro::Task<> _others();
    QCoro::Task<> _pendingFeature(QString title);

    ClassicWorkspace &_workspace;
};
