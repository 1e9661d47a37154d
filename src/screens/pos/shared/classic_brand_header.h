#pragma once

#include "pos/models/classic_brand.h"

#include <QWidget>

// The brand in the top-left corner of the classic screens (255 x 70 of
// their layout): the kestrow mark, the tallowen badge and name on a light
// gradient, or nothing at all for kovra, whose screens carry their own.
class ClassicBrandHeader : public QWidget {
    Q_OBJECT
public:
    explicit ClassicBrandHeader(ClassicBrand brand, QWidget *parent = nullptr);

    ClassicBrand brand() const { return _brand; }
    void setBrand(ClassicBrand brand);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClassicBrand _brand;
};
