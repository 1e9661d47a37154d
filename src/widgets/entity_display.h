#pragma once

#include "models/row.h"

#include <QString>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QHBoxLayout;

// Small read-only controls that show parts of one entity row (a customer
// or supplier as the entity search returns it). Each is rebuilt from its
// row by setEntity(); keys the row lacks show that part empty.

// The colour mark (blue, red, green, yellow or black; none for another
// "Cor") and the name, semi-bold on one line.
class EntityIdentity : public QWidget {
    Q_OBJECT
public:
    explicit EntityIdentity(const Row &entity = {}, QWidget *parent = nullptr);
    void setEntity(const Row &entity);

    // The address line and the locality line of a row.
    static QString address(const Row &entity);
    static QString locality(const Row &entity);

    QLabel *mark() const { return _mark; }
    ElidedLabel *nameLabel() const { return _name; }

private:
    QLabel *_mark;
    ElidedLabel *_name;
};

// The country's flag (or its code as text when it has none) and the tax
// number.
class EntityTaxIdentity : public QWidget {
    Q_OBJECT
public:
    explicit EntityTaxIdentity(const Row &entity = {}, QWidget *parent = nullptr);
    void setEntity(const Row &entity);

    QLabel *flag() const { return _flag; }
    QLabel *countryCode() const { return _code; }
    ElidedLabel *number() const { return _number; }

private:
    void _retranslate();

    Row _entity;
    QLabel *_flag;
    QLabel *_code;
    ElidedLabel *_number;
};

// The address line above the locality line, each on up to two lines.
class EntityAddress : public QWidget {
    Q_OBJECT
public:
    explicit EntityAddress(const Row &entity = {}, QWidget *parent = nullptr);
    void setEntity(const Row &entity);

    ElidedLabel *addressLine() const { return _address; }
    ElidedLabel *localityLine() const { return _locality; }

private:
    ElidedLabel *_address;
    ElidedLabel *_locality;
};

// Up to three 16 by 16 icons: open documents, unpaid or overdue documents,
// and the time without invoicing; their texts follow the language.
class EntityStatusIcons : public QWidget {
    Q_OBJECT
public:
    explicit EntityStatusIcons(const Row &entity = {}, QWidget *parent = nullptr);
    void setEntity(const Row &entity);

    // The icons shown, in order.
    QList<QLabel *> icons() const;

private:
    void _rebuild();

    Row _entity;
    QHBoxLayout *_layout;
};
