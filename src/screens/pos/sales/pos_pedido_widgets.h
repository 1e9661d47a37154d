#pragma once

#include "pos/models/produto_pos.h"

#include <QFrame>
#include <functional>

class ElidedLabel;
class QLabel;
class QToolButton;

// One article in the salesperson's article list: a rounded card with the
// title, the reference, the price per unit, the stock when it is tracked,
// and a round button that adds one unit. A tap anywhere on the card adds one
// unit too. It shows the article as it was given and holds no state; the
// owner hands it an action that does nothing while the order is busy.
class ProdutoListTile : public QFrame {
    Q_OBJECT
public:
    ProdutoListTile(ProdutoPos produto, std::function<void()> onAdd, QWidget *parent = nullptr);

    const ProdutoPos &produto() const { return _produto; }

    // What the lines read: the title (Descricao with "_" as blanks, else
    // Referencia), the reference line (empty when the title is the
    // reference), the price line and the stock line (none when the stock is
    // not tracked), in the current language.
    static QString titleText(const ProdutoPos &produto);
    static QString referenceText(const ProdutoPos &produto);
    static QString priceText(const ProdutoPos &produto);
    static std::optional<QString> stockText(const ProdutoPos &produto);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _retranslate();

    ProdutoPos _produto;
    std::function<void()> _onAdd;
    QLabel *_stock = nullptr;
    QToolButton *_add = nullptr;
};
