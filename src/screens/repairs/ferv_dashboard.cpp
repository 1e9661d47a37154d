/*
 * Draws the start page from copies of the data that setData stores. New data, a callback from
 * FervText or a width that crosses a limit leads to _rebuild, which retires the whole content
 * widget and builds another; no label is updated in place. The width alone decides the
 * arrangement: layoutFor gives columns, margin and greeting, and _ringBeside gives the place of
 * the ring. The card builders read the stored rows, so these must be set before a rebuild. The
 * ring at the end of the code paints itself from a fraction and a text and keeps no link to the
 * rows.
 */
#include "screens/repairs/ferv_dashboard.h"

#include "support/number_text.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Serves both as the spacing of the page and in the width sum of _ringBeside, so a change here
// keeps the two in step.
constexpr int _gap = 22;

// Much of what passes through here comes from data rows; as plain text, any markup in it is shown
// and not interpreted.
QLabel *_plain(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *_icon(const QString &name, int size = 22)
{
    auto *label = new QLabel;
    label->setPixmap(ShippedIcon::icon(name).pixmap(size, size));
    return label;
}

// A filled circle, with an icon in its middle when one is named: the
// person's badge and the legend's dots.
class Circle : public QWidget {
public:
    Circle(QColor fill, int diameter, QIcon icon = {}) : _fill(std::move(fill)), _icon(std::move(icon))
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawEllipse(QRectF(rect()));
        if (!_icon.isNull()) {
            // The icon takes three fifths of the width and is centred: the badge of 40 gives a
            // side of 24 placed at 8, which leaves 8 on each edge.
            const int side = width() * 3 / 5;
            const int at = (width() - side) / 2;
            _icon.paint(&painter, QRect(at, at, side, side));
        }
    }

private:
    QColor _fill;
    QIcon _icon;
};

// A white card; a counter card has an accent stripe on its left edge.
QFrame *_card(bool kpi = false, const QString &name = QStringLiteral("ferv-card"))
{
    auto *card = new QFrame;
    card->setObjectName(kpi ? QStringLiteral("ferv-kpi") : name);
    // QLabel is a QFrame too, so a selector without the object name would also put a border round
    // the texts in the card. The accent stands after the general border because the later
    // declaration wins for the left edge.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; %5 }")
                            .arg(card->objectName(), BvLook::css(BvLook::Colour::base),
                                 BvLook::css(BvLook::Colour::cardBorder), QString::number(BvLook::Radius::card),
                                 kpi ? QStringLiteral("border-left: 5px solid %1;").arg(BvLook::css(BvLook::seed))
                                     : QString()));
    return card;
}

// Takes the untranslated text and looks it up here, so callers must not translate it first.
QWidget *_title(const QString &icon, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_icon(icon, 20));
    QLabel *label = _plain(FervText::tr(text));
    label->setFont(BvLook::scaled(label->font(), BvLook::FontSize::barTitle, true));
    layout->addWidget(label, 1);
    return row;
}

} // namespace

FervDashboard::FervDashboard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ferv-dashboard"));
    // This layout lasts as long as the widget; only _content inside it is replaced. Nothing is
    // built here, so the page stays blank until the first resize, setData or FervText callback.
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // Labels take their words when they are built, so other words need a full rebuild.
    FervText::observe(this, [this] { _rebuild(); });
}

// Replaces the whole state in one go and then builds once, so the page does not mix old rows with
// a new loading flag or error. It rebuilds even when the data is the same as before.
void FervDashboard::setData(BrevantSession session, Row summary, RowList activities, bool loading,
                            std::optional<QString> error)
{
    _session = std::move(session);
    _summaryRow = std::move(summary);
    _activityRows = std::move(activities);
    _loading = loading;
    _error = std::move(error);
    _rebuild();
}

// The dash stands only for a missing key; a key that is present with an empty text gives that
// empty text.
QString FervDashboard::value(const Row &summary, const QString &key)
{
    return summary.contains(key) ? summary.value(key) : QStringLiteral("—");
}

double FervDashboard::completion(const Row &summary)
{
    const std::optional<double> rate = NumberText::read(summary.value(u"TaxaConclusao"));
    // A rate read as 75 gives 0.75, 130 is held at 1.0 and -5 at 0.0, so the ring does not draw
    // more than one turn or run backwards.
    return rate ? qBound(0.0, *rate / 100.0, 1.0) : 0.0;
}

QString FervDashboard::eventDate(const QString &text, const QDateTime &now)
{
    // The date part yyyy-MM-dd fills positions 0 to 9, so position 10 is the separator. A space
    // there becomes the T of the ISO form; a bare date of 10 characters is left as it is.
    QString normal = text.trimmed();
    if (normal.size() > 10 && normal.at(10) == u' ')
        normal[10] = u'T';
    QDateTime event = QDateTime::fromString(normal, Qt::ISODateWithMs);
    if (!event.isValid())
        event = QDateTime::fromString(normal, Qt::ISODate);
    // The caller's own text goes back, not the trimmed copy with the T in it.
    if (!event.isValid())
        return text;
    // Must come before the days are counted. An event at 23:30 UTC falls at 00:30 on the next day
    // in a zone one hour ahead, and it is that local day which decides between today and
    // yesterday. A text without an offset is read as local time and does not shift.
    event = event.toLocalTime();
    // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 is one day ago. A later day
    // gives a negative count and so gets the full date.
    const qint64 days = event.date().daysTo(now.date());
    const QString time = event.toString(QStringLiteral("HH:mm"));
    if (days == 0)
        return FervText::format(QStringLiteral("Hoje, {p0}"), {time});
    if (days == 1)
        return FervText::format(QStringLiteral("Ontem, {p0}"), {time});
    return event.toString(QStringLiteral("dd/MM/yyyy, HH:mm"));
}

FervDashboard::Layout FervDashboard::layoutFor(int width)
{
    // The limits are exclusive: 1100 still gets two columns and 650 still gets one. Each step has
    // its own column count, which resizeEvent relies on to tell the steps apart.
    if (width > 1100)
        return {4, 34, true, true};
    if (width > 650)
        return {2, 22, true, false};
    return {1, 16, false, false};
}

void FervDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilt only when the arrangement changes: the counter columns, or
    // the ring beside or above its legend.
    const Layout wanted = layoutFor(event->size().width());
    // Comparing the columns is enough to notice a new margin, greeting or side-by-side state,
    // since 4, 2 and 1 each belong to one layout. The ring needs its own test because it changes
    // place within the one-column layout. An empty _shown means that nothing has been built yet,
    // so the first resize builds.
    if (!_shown || _shown->columns != wanted.columns || _ringBeside() != _shownRingBeside)
        _rebuild();
}

void FervDashboard::_rebuild()
{
    const Layout layout = layoutFor(width());
    // Both values record what is about to be built; resizeEvent compares against them, so they
    // must be set on every rebuild.
    _shown = layout;
    _shownRingBeside = _ringBeside();
    // The old content is handed over before _content is pointed at the new widget, after which
    // this class has no pointer to it. On the first build it is still null.
    PanelRebuild::retire(_content);
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(layout.margin, 18, layout.margin, 18);
    column->setSpacing(_gap);

    // The greeting.
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    QLabel *title = _plain(FervText::tr(QStringLiteral("Bem-vindo ao FERV")));
    title->setObjectName(QStringLiteral("ferv-welcome"));
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::pageTitle, true));
    titles->addWidget(title);
    titles->addWidget(_plain(FervText::tr(QStringLiteral("Área inicial do sistema"))));
    head->addLayout(titles, 1);
    if (layout.greeting) {
        auto *who = new QVBoxLayout;
        QLabel *hello = _plain(FervText::format(QStringLiteral("Olá, {p0}"), {_session.utilizador}));
        hello->setObjectName(QStringLiteral("ferv-greeting"));
        hello->setAlignment(Qt::AlignRight);
        QLabel *company = _plain(FervText::format(QStringLiteral("Empresa: {p0}"), {_session.empresa}));
        company->setAlignment(Qt::AlignRight);
        who->addWidget(hello);
        who->addWidget(company);
        head->addLayout(who);
    }
    // The person's badge closes the row in every width.
    auto *badge = new Circle(BvLook::seed, 40, ShippedIcon::icon(QStringLiteral("person-white")));
    badge->setObjectName(QStringLiteral("ferv-person-badge"));
    head->addWidget(badge, 0, Qt::AlignVCenter);
    column->addLayout(head);

    if (_loading) {
        auto *progress = new QProgressBar;
        // A range of 0 to 0 makes Qt show a moving busy bar without a percentage.
        progress->setRange(0, 0);
        progress->setMaximumHeight(4);
        progress->setTextVisible(false);
        column->addWidget(progress);
    }
    if (_error) {
        // The stored error is an untranslated text; looking it up here lets a rebuild show it in
        // the current language.
        QLabel *error = _plain(FervText::tr(*_error));
        error->setObjectName(QStringLiteral("ferv-error"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::figureWarning)));
        column->addWidget(error);
    }

    auto *kpis = new QGridLayout;
    kpis->setSpacing(_gap);
    for (int c = 0; c < layout.columns; ++c)
        kpis->setColumnStretch(c, 1);
    // Icon, title and data key of each counter. The title is shown translated, while the key must
    // match the summary row exactly; _kpi also derives the monthly key from it.
    const QList<std::tuple<QString, QString, QString>> counters{{"people", "Clientes", "Clientes"},
                                                                {"box", "Catálogo", "Catalogo"},
                                                                {"clipboard", "Ordens", "Ordens"},
                                                                {"kanban", "Tarefas KanBan", "Tarefas"}};
    for (int i = 0; i < counters.size(); ++i) {
        const auto &[icon, text, key] = counters.at(i);
        // Fills row by row: with two columns the last counter, index 3, lands in row 1, column 1;
        // with four it lands in row 0, column 3.
        kpis->addWidget(_kpi(icon, text, key), i / layout.columns, i % layout.columns);
    }
    column->addLayout(kpis);

    if (layout.sideBySide) {
        auto *row = new QHBoxLayout;
        row->setSpacing(_gap);
        // Aligned to the top, the card keeps its own height and is not stretched to that of the
        // right column.
        row->addWidget(_summary(), 1, Qt::AlignTop);
        auto *right = new QVBoxLayout;
        right->setSpacing(_gap);
        right->addWidget(_activities());
        right->addWidget(_information());
        right->addStretch();
        row->addLayout(right, 1);
        column->addLayout(row);
    } else {
        column->addWidget(_summary());
        column->addWidget(_activities());
        column->addWidget(_information());
    }
    // Takes up the spare height, so the cards stay at the top of a tall window.
    column->addStretch();
    _layout->addWidget(_content);
}

// Reads two figures from the summary: the key itself and the key with Mes added, so Ordens also
// reads OrdensMes. Each shows the dash on its own when it is missing.
QWidget *FervDashboard::_kpi(const QString &icon, const QString &title, const QString &key)
{
    QFrame *card = _card(true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 12, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(_icon(icon));
    head->addWidget(_plain(FervText::tr(title)), 1);
    layout->addLayout(head);
    QLabel *figure = _plain(value(_summaryRow, key));
    figure->setObjectName(QStringLiteral("ferv-kpi-") + key);
    QFont font = figure->font();
    font.setPointSizeF(BvLook::FontSize::figurePoints);
    font.setBold(true);
    figure->setFont(font);
    layout->addWidget(figure);
    auto *month = new QHBoxLayout;
    month->addWidget(_icon(QStringLiteral("arrow-up"), 14));
    QLabel *monthText =
        _plain(FervText::format(QStringLiteral("{p0} este mês"), {value(_summaryRow, key + QStringLiteral("Mes"))}));
    monthText->setObjectName(QStringLiteral("ferv-kpi-month-") + key);
    month->addWidget(monthText, 1);
    layout->addLayout(month);
    return card;
}

bool FervDashboard::_ringBeside() const
{
    // The summary card takes half the width side by side, else the whole width.
    const Layout layout = layoutFor(width());
    // Width 481 has a margin of 16, which leaves 449, so the ring goes above the legend; 482
    // leaves 450 and puts it beside. At 1200 the margin is 34, and (1132 - 22) / 2 gives 555. Both
    // wider layouts have at least 450 from their smallest width on, so the ring changes place only
    // in the one-column layout.
    const int inner = width() - 2 * layout.margin;
    return (layout.sideBySide ? (inner - _gap) / 2 : inner) >= 450;
}

QWidget *FervDashboard::_summary()
{
    QFrame *card = _card();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_title(QStringLiteral("clipboard"), QStringLiteral("Resumo das ordens")));
    // The arc takes the limited fraction while the middle shows the rate as it was delivered. A
    // missing rate gives an empty ring with a dash.
    auto *ring = new RepairCompletionRing(completion(_summaryRow), value(_summaryRow, QStringLiteral("TaxaConclusao")));
    ring->setObjectName(QStringLiteral("ferv-ring"));
    ring->setMinimumSize(150, 150);
    auto *legend = new QVBoxLayout;
    // Colour, label, data key and suffix of each legend line. The first colour is also that of the
    // ring's filled arc, so the two must change together.
    const QList<std::tuple<QColor, QString, QString, QString>> lines{
        {BvLook::Colour::figureSales, "Ordens concluídas", "Concluidas", {}},
        {BvLook::seed, "Ordens em andamento", "Andamento", {}},
        {BvLook::Colour::figureWarning, "Ordens pendentes/inativas", "Pendentes", {}},
        {BvLook::Colour::figureWork, "Taxa de conclusão", "TaxaConclusao", "%"}};
    for (const auto &[colour, label, key, suffix] : lines) {
        auto *line = new QHBoxLayout;
        line->addWidget(new Circle(colour, 10), 0, Qt::AlignVCenter);
        line->addWidget(_plain(FervText::tr(label)), 1);
        QLabel *figure = _plain(value(_summaryRow, key) + suffix);
        figure->setFont(BvLook::scaled(figure->font(), 1.0, true));
        line->addWidget(figure);
        legend->addLayout(line);
    }
    if (_ringBeside()) {
        auto *row = new QHBoxLayout;
        row->addWidget(ring);
        row->addLayout(legend, 1);
        layout->addLayout(row);
    } else {
        layout->addWidget(ring, 0, Qt::AlignHCenter);
        layout->addLayout(legend);
    }
    return card;
}

QWidget *FervDashboard::_activities()
{
    QFrame *card = _card(false, QStringLiteral("ferv-activities"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_title(QStringLiteral("list"), QStringLiteral("Últimas atividades")));
    for (const Row &activity : _activityRows) {
        const QString kind = activity.value(u"Tipo");
        // The fallback for every kind other than the two tested below, a missing one included.
        QString icon = QStringLiteral("box"), word = QStringLiteral("Artigo");
        if (kind == u"ordem") {
            icon = QStringLiteral("clipboard");
            word = QStringLiteral("Ordem");
        } else if (kind == u"cliente") {
            icon = QStringLiteral("person");
            word = QStringLiteral("Cliente");
        }
        auto *line = new QHBoxLayout;
        line->addWidget(_icon(icon, 18), 0, Qt::AlignTop);
        // The kind's word stands as written, in every language; the line
        // stops at two lines, the second cut with an ellipsis.
        auto *text = new ElidedLabel(word + QStringLiteral(" #") + activity.value(u"Referencia")
                                         + QStringLiteral(" — ") + activity.value(u"Descricao"),
                                     2);
        text->setObjectName(QStringLiteral("ferv-activity"));
        line->addWidget(text, 1, Qt::AlignTop);
        // Today and yesterday are judged at the moment of the build; the words stay until the next
        // rebuild.
        QLabel *date = _plain(eventDate(activity.value(u"DataEvento")));
        date->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
        line->addWidget(date, 0, Qt::AlignTop);
        layout->addLayout(line);
    }
    // While a load runs the note is held back, as rows may still arrive.
    if (_activityRows.isEmpty() && !_loading) {
        QLabel *empty = _plain(FervText::tr(QStringLiteral("Ainda não existem atividades para apresentar.")));
        empty->setObjectName(QStringLiteral("ferv-no-activities"));
        layout->addWidget(empty);
    }
    return card;
}

QWidget *FervDashboard::_information()
{
    QFrame *card = _card();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_title(QStringLiteral("dashboard"), QStringLiteral("Informação")));
    QLabel *text = _plain(FervText::tr(QStringLiteral(
        "Os indicadores desta página são obtidos diretamente dos registos da empresa da sessão atual.")));
    text->setWordWrap(true);
    layout->addWidget(text);
    return card;
}

// The fraction is used as given, without a limit here; completion supplies it within 0 to 1.
RepairCompletionRing::RepairCompletionRing(double fraction, QString rate, QWidget *parent)
    : QWidget(parent), _fraction(fraction), _rate(std::move(rate))
{ }

void RepairCompletionRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 12 wide and centred on the line, so 6 of it falls outside the box. Taking off 16
    // leaves 8 on each side: at 150 by 150 the box is 134 wide and starts at 8.
    const int side = qMin(width(), height()) - 16;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen track(BvLook::Colour::rowShade, 12);
    painter.setPen(track);
    // The full track comes first, so that the arc covers it. With a fraction of 0 the track stands
    // alone.
    painter.drawEllipse(box);
    if (_fraction > 0) {
        QPen filled(BvLook::Colour::figureSales, 12, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(filled);
        // Qt counts arcs in sixteenths of a degree from three o'clock, and positive runs
        // anticlockwise. The start is therefore twelve o'clock and the minus sign makes it run
        // clockwise: 0.25 gives -1440, a quarter turn that ends at three o'clock.
        painter.drawArc(box, 90 * 16, -int(std::lround(_fraction * 360 * 16)));
    }
    painter.setPen(BvLook::Colour::text);
    QFont big = BvLook::scaled(font(), BvLook::FontSize::sectionTitle, true);
    painter.setFont(big);
    // The two texts meet near the centre: this box ends 4 below it and the rate sits on its bottom
    // edge, while the lower box starts 6 below it. That leaves 2 between them, whatever the size
    // of the ring.
    const QRectF upper(box.left(), box.top(), box.width(), box.height() / 2 + 4);
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, _rate + u'%');
    painter.setFont(BvLook::scaled(font(), BvLook::FontSize::small));
    const QRectF lower(box.left(), box.center().y() + 6, box.width(), box.height() / 2 - 6);
    painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, FervText::tr(QStringLiteral("Ordens\nconcluídas")));
}
