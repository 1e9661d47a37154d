#include "widgets/document_search_company_header.h"

#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"

#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Renders the header's HTML and nothing more: no image, style sheet or
// other resource is fetched, and links are inert.
class InertBrowser : public QTextBrowser {
public:
    explicit InertBrowser(QWidget *parent) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setObjectName(QStringLiteral("company-header-text"));
    }

    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

DocumentSearchCompanyHeader::DocumentSearchCompanyHeader(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(58);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _spinner = new BusyIndicator(BvLook::Colour::seedDeep, 18, this);
    _spinner->setObjectName(QStringLiteral("company-header-loading"));
    _missing = new QLabel(this);
    _missing->setObjectName(QStringLiteral("company-header-missing"));
    _missing->setTextFormat(Qt::PlainText);
    _text = new InertBrowser(this);
    layout->addWidget(_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(_missing);
    layout->addWidget(_text);
    connect(PosLocaleController::instance(), &PosLocaleController::languageChanged, this,
            &DocumentSearchCompanyHeader::_refresh);
    _refresh();
}

void DocumentSearchCompanyHeader::setHtml(const std::optional<QString> &html)
{
    _html = html;
    if (_html && !_html->trimmed().isEmpty())
        _text->setHtml(*_html);
    _refresh();
}

void DocumentSearchCompanyHeader::_refresh()
{
    const bool blank = _html && _html->trimmed().isEmpty();
    _spinner->setVisible(!_html);
    _missing->setVisible(blank);
    _missing->setText(FervText::tr(QStringLiteral("Cabeçalho da empresa não recebido.")));
    _text->setVisible(_html && !blank);
}
