#pragma once

#include <QWidget>

class CompanyController;
class QComboBox;
class QPushButton;

// The company drop-down of the workspace header, bound to the company
// screen's controller; "Consultar empresas" in its place when the list
// could not be read.
class CompanySelector : public QWidget {
    Q_OBJECT
public:
    explicit CompanySelector(CompanyController *controller, QWidget *parent = nullptr);

private:
    void _refresh();

    CompanyController *_controller;
    QComboBox *_selector;
    QPushButton *_retry;
};
