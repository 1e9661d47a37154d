/*
 * Draws the category and article grids of the sales screen as fixed sets of buttons, created once
 * and refilled on each refresh. A refresh turns a list, a page and the busy flag into a caption,
 * sprite and tap per slot; a tap goes back out as a signal, so page and selection stay with the
 * caller. Article cells add a tap counter shown in a badge, and a picture fetched by a coroutine
 * whose result counts only while it is the latest load. Cell positions derive from design sizes
 * and are recomputed in resizeEvent, not in refresh.
 */
#include "screens/pos/sales/classic_grids.h"

#include "pos/models/classic_pagination.h"
#include "pos/services/tickets/product_image_cache.h"
#include "screens/pos/shared/classic_canvas.h"
#include "support/task_starter.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/shipped_icon.h"

#include <QEasingCurve>
#include <QLoggingCategory>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(_picturesLog, "brevant.pos.images")

QCoro::Task<std::optional<QByteArray>> _fetch(QString scope, QUrl address)
{
    // Taken before the load because address is moved into it; both handlers below still need a
    // printable form for the log.
    const QString shown = address.toDisplayString();
    try {
        // A failure ends here as nullopt, so the continuation in setSource gets either bytes or
        // nothing and has no exception to handle.
        co_return co_await ProductImageCache::shared().load(std::move(scope), std::move(address));
    } catch (const std::exception &error) {
        // The tile shows only that it failed; the log says why.
        qCWarning(_picturesLog).noquote() << "article picture not shown:" << shown << "-"
                                          << QString::fromUtf8(error.what());
    } catch (...) {
        qCWarning(_picturesLog).noquote() << "article picture not shown:" << shown << "- an unknown failure";
    }
    co_return std::nullopt;
}

// Design points to whole pixels at the widget's canvas scale: 11 points at scale 1.5 are 16.5,
// rounded to 17. At least 1, since QFont::setPixelSize takes no size of zero or less.
int _points(const QWidget *widget, double points)
{
    return std::max(1, int(std::lround(points * ClassicCanvas::scaleOf(widget))));
}

// The outlined picture icon while the picture loads; crossed out when it
// cannot be shown.
void _drawPictureIcon(QPainter &p, const QRectF &area, bool crossed)
{
    // The icon takes 60% of the shorter side, centred: an area of 80 by 50 gives a square of 30.
    // The test below also covers an area the caption has left with no height or a negative one.
    const double side = std::min(area.width(), area.height()) * 0.6;
    if (side < 4)
        return;
    const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    ShippedIcon::icon(crossed ? QStringLiteral("picture-off") : QStringLiteral("picture")).paint(&p, square.toRect());
}

} // namespace

// ---- Article image -----------------------------------------------------------

ClassicArticleImage::ClassicArticleImage(QWidget *parent)
    : QWidget(parent), _caption(new ElidedLabel(QString(), 2, this))
{
    // Clicks pass through picture and caption to the button beneath, so a tap on the picture is a
    // tap on the cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _caption->setObjectName(QStringLiteral("article-image-caption"));
    _caption->setAlignment(Qt::AlignHCenter);
    _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = _caption->palette();
    palette.setColor(QPalette::WindowText, BvLook::Colour::classicCaption);
    _caption->setPalette(palette);
}

void ClassicArticleImage::setSource(const QString &scope, const ClassicArticle &article)
{
    // Set before the key is compared, so a changed description shows even when the picture is
    // kept.
    _caption->setText(article.description);
    _placeCaption();
    // Without an image the key is the scope and the bar alone. It is thus never empty, and the
    // first call on a new widget cannot match the initial empty key.
    const QString key = scope + u'|' + (article.image ? article.image->toString() : QString());
    if (key == _key) {
        update();
        return;
    }
    _key = key;
    _picture = QPixmap();
    // The ticket is drawn before the image is looked at, so switching to an article without one
    // also makes an older running load stale.
    const LatestRequest::Ticket load = _loads.next();
    if (!article.image) {
        _loaded(load, {}, true);
        return;
    }
    _state = State::loading;
    Q_EMIT stateChanged(_state);
    update();
    // nullopt becomes empty bytes plus the failed flag. _loaded can then tell a failure that
    // _fetch has already logged from bytes that arrived but do not decode.
    TaskStarter::start(this, _fetch(scope, *article.image), [this, load](std::optional<QByteArray> bytes) {
        _loaded(load, bytes.value_or(QByteArray()), !bytes);
    });
}

void ClassicArticleImage::_loaded(int load, const QByteArray &bytes, bool failed)
{
    if (!_loads.isCurrent(load))
        return;
    QPixmap picture;
    // Decoded into a local pixmap, so _picture stays null unless decoding succeeds. The state is
    // set before the signal, and a listener calling state() sees the new value.
    if (!failed && picture.loadFromData(bytes)) {
        _picture = picture;
        _state = State::loaded;
    } else {
        if (!failed)
            qCWarning(_picturesLog).noquote() << "article picture not shown:" << _key << "- the bytes do not decode";
        _state = State::failed;
    }
    Q_EMIT stateChanged(_state);
    update();
}

// The area inside the margins, shared by caption and picture: a widget of 100 by 80 leaves 92 by
// 73.
QRectF ClassicArticleImage::_inner() const
{
    return QRectF(rect()).adjusted(4, 4, -4, -3);
}

// The description takes up to two lines at the bottom; the picture the rest.
void ClassicArticleImage::_placeCaption()
{
    QFont font(QStringLiteral("Arial"), -1, QFont::Bold);
    // The font goes in before heightForWidth, whose answer depends on it.
    font.setPixelSize(_points(this, 11));
    _caption->setFont(font);
    const QRect inner = _inner().toRect();
    const int height = _caption->text().isEmpty() ? 0 : _caption->heightForWidth(inner.width());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With inner rows 4 to 76
    // and a caption 26 high, the top is 51 and the caption ends exactly on row 76.
    _caption->setGeometry(inner.left(), inner.bottom() + 1 - height, inner.width(), height);
}

void ClassicArticleImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeCaption();
}

void ClassicArticleImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF inner = _inner();
    const double textHeight = _caption->height();
    const QRectF pictureArea(inner.left(), inner.top(), inner.width(), inner.height() - textHeight - 2);
    if (_state == State::loaded) {
        // Scaled to fit without distortion: a 200 by 100 picture in an area of 92 by 45 becomes 90
        // by 45, with 1 pixel free on either side.
        const QSizeF fitted = QSizeF(_picture.size()).scaled(pictureArea.size(), Qt::KeepAspectRatio);
        const QRectF target(pictureArea.center().x() - fitted.width() / 2,
                            pictureArea.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
        p.drawPixmap(target, _picture, QRectF(_picture.rect()));
    } else {
        _drawPictureIcon(p, pictureArea, _state == State::failed);
    }
}

// ---- Article button ------------------------------------------------------------

// The "+N" pill in the button's top-right corner.
class ClassicBadge : public QWidget {
public:
    // The badge holds no count of its own. It reads text and scale from the button at each paint,
    // so update() is enough to show a change.
    explicit ClassicBadge(ClassicArticleButton *button) : QWidget(button), _button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Used for painting and for measuring in _placeBadge, so the pill fits the text drawn in it.
    QFont badgeFont() const
    {
        QFont font(QStringLiteral("Arial"), -1, QFont::Black);
        font.setPixelSize(_points(this, 14));
        return font;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QString text = _button->badgeText();
        if (text.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = _button->badgeScale();
        // Moving the origin to the centre and back makes the pop grow from the middle: at scale
        // 0.5 a badge 40 wide spans 10 to 30.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(s, s);
        p.translate(-width() / 2.0, -height() / 2.0);
        // The larger margins right and below leave room for the shadow, which is drawn shifted by
        // 1 and 2.
        const QRectF pill = QRectF(rect()).adjusted(1, 1, -2, -3);
        // The soft shadow under the pill.
        p.setPen(Qt::NoPen);
        p.setBrush(BvLook::Colour::classicBadgeShadow);
        p.drawRoundedRect(pill.translated(1, 2), pill.height() / 2, pill.height() / 2);
        p.setBrush(BvLook::Colour::classicBadge);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(badgeFont());
        p.setPen(BvLook::Colour::onDark);
        p.drawText(pill, Qt::AlignCenter, text);
    }

private:
    ClassicArticleButton *_button;
};

ClassicArticleButton::ClassicArticleButton(QWidget *parent)
    : ClassicButton(QString(), QString(), parent), _clear(new QTimer(this)), _pop(new QVariantAnimation(this))
{
    _clear->setSingleShot(true);
    _clear->setInterval(badgeClearMs);
    connect(_clear, &QTimer::timeout, this, [this] {
        _tapCount = 0;
        _badge->update();
    });
    _pop->setDuration(badgeAnimationMs);
    _pop->setStartValue(0.0);
    _pop->setEndValue(1.0);
    // OutBack runs past the end value and settles back, which gives the pop its overshoot above 1.
    _pop->setEasingCurve(QEasingCurve::OutBack);
    connect(_pop, &QVariantAnimation::valueChanged, this, [this] { _badge->update(); });
    _badge = new ClassicBadge(this);
    connect(this, &QAbstractButton::clicked, this, &ClassicArticleButton::_tap);
    setTapEnabled(false);
}

void ClassicArticleButton::setCell(Cell cell)
{
    // Compared before _cell is overwritten. A refresh that repeats the same cell between two quick
    // taps must leave the running count alone.
    if (cell.identity != _cell.identity || cell.caption != _cell.caption)
        _reset();
    _cell = std::move(cell);
    setObjectName(_cell.identity);
    setLabel(_cell.caption);
    setSprite(_cell.sprite);
    setTapEnabled(bool(_cell.tap));
    if (_cell.imageArticle && _cell.imageArticle->image) {
        if (!_image) {
            // Created on first need and kept while the cell shows articles with pictures, so
            // setSource can recognise an unchanged picture and skip the load.
            _image = new ClassicArticleImage;
            setContent(_image);
        }
        _image->setSource(_cell.imageScope, *_cell.imageArticle);
    } else if (_image) {
        setContent(nullptr);
        _image = nullptr;
    }
    // Content created just above may stack over the badge, so the badge is brought to the front
    // again.
    _badge->raise();
    _placeBadge();
}

QString ClassicArticleButton::badgeText() const
{
    return _tapCount > 0 ? u'+' + QString::number(_tapCount) : QString();
}

double ClassicArticleButton::badgeScale() const
{
    // A stopped animation keeps its last value, which may be a scale from the middle of the pop;
    // it is read only while running.
    return _pop->state() == QAbstractAnimation::Running ? _pop->currentValue().toDouble() : 1.0;
}

void ClassicArticleButton::_tap()
{
    if (!_cell.tap)
        return;
    if (_cell.counts) {
        // Each counted tap restarts the clearing timer. Taps at 0, 400 and 800 ms show +1, +2 and
        // +3, and the badge clears at 1450 ms.
        _clear->stop();
        ++_tapCount;
        _pop->stop();
        _pop->start();
        _clear->start();
        // "+10" is wider than "+9", so the badge is measured again after each count.
        _placeBadge();
        _badge->update();
    }
    // The handler may rebuild the grid: keep it alive while it runs.
    const std::function<void()> tap = _cell.tap;
    tap();
}

void ClassicArticleButton::_reset()
{
    _clear->stop();
    _pop->stop();
    _tapCount = 0;
    _badge->update();
}

void ClassicArticleButton::resizeEvent(QResizeEvent *event)
{
    ClassicButton::resizeEvent(event);
    _placeBadge();
}

void ClassicArticleButton::_placeBadge()
{
    const auto *badge = static_cast<ClassicBadge *>(_badge);
    const QFontMetrics metrics(badge->badgeFont());
    const int inset = _points(this, 5);
    const int height = metrics.height() + _points(this, 4);
    // Never narrower than high, so a short text still gets a round pill. With no count it is
    // measured for "+1".
    const int width = std::max(height,
                               metrics.horizontalAdvance(badgeText().isEmpty() ? QStringLiteral("+1") : badgeText())
                                   + _points(this, 12));
    _badge->setGeometry(this->width() - inset - width, inset, width, height);
    _badge->raise();
}

// ---- Grids -------------------------------------------------------------------

bool ClassicCategoryGrid::blankDescription(const QString &description)
{
    return description.isEmpty() || description == u"?" || description == u"N/a";
}

namespace {

// The design size and cell geometry of a grid, scaled to the widget.
void _layoutCells(QWidget *grid, const QList<QWidget *> &cells, int columns, QSizeF design, QSizeF cell, double gap)
{
    // Only the width sets the scale. An article grid 950 wide has scale 2, so slot 7 (column 2,
    // row 1) lands at 384, 200 with a size of 182 by 190.
    const double s = grid->width() / design.width();
    for (int slot = 0; slot < cells.size(); ++slot) {
        const int column = slot % columns;
        const int row = slot / columns;
        const QRectF r(column * (cell.width() + gap) * s, row * (cell.height() + gap) * s, cell.width() * s,
                       cell.height() * s);
        // toAlignedRect widens fractional edges outwards; the pixel taken off right and bottom
        // makes up for it between neighbours.
        cells[slot]->setGeometry(r.toAlignedRect().adjusted(0, 0, -1, -1));
    }
}

QChar _rowLetter(int row)
{
    return QChar(u'a' + std::clamp(row, 0, 4));
}

} // namespace

ClassicCategoryGrid::ClassicCategoryGrid(QWidget *parent) : QWidget(parent)
{
    for (int slot = 0; slot < slotCount; ++slot) {
        auto *button = new ClassicButton(QString(), QString(), this);
        button->setObjectName(QStringLiteral("category-%1").arg(slot));
        // The tap is looked up at click time, so refresh only has to replace the entry of its
        // slot. The local copy stays valid if the handler leads to a refresh that overwrites
        // _taps.
        connect(button, &QAbstractButton::clicked, this, [this, slot] {
            if (const std::function<void()> tap = _taps.value(slot))
                tap();
        });
        _cells.append(button);
        _taps.append(std::function<void()>());
    }
}

void ClassicCategoryGrid::refresh(const QList<ClassicCategory> &categories, const QString &selected, int page,
                                  bool busy)
{
    const ClassicPagination pagination{int(categories.size()), slotCount, page};
    for (int slot = 0; slot < slotCount; ++slot) {
        ClassicButton *button = _cells[slot];
        const QString rowSprite = QStringLiteral("pos_botoes_linha_%1_peq.png").arg(_rowLetter(slot / 2));
        std::function<void()> tap;
        QString caption;
        QString sprite = rowSprite;
        bool isSelected = false;
        if (pagination.paged() && slot < 2) {
            const int target = slot == 0 ? pagination.previous() : pagination.next();
            // The first category of the target page travels with the signal so the screen can
            // select it. value() yields a default category for an index outside the list.
            const QString first = categories.value(target * pagination.capacity()).code;
            caption = pagination.label(slot);
            sprite = QStringLiteral("pos_botoes_linha_e_peq.png");
            tap = [this, target, first] { Q_EMIT pageChosen(target, first); };
        } else if (const std::optional<int> index = pagination.item(slot);
                   index && !blankDescription(categories[*index].description)) {
            const ClassicCategory &category = categories[*index];
            caption = category.description;
            isSelected = category.code == selected;
            tap = [this, code = category.code] { Q_EMIT categoryChosen(code); };
        }
        button->setLabel(caption);
        button->setSprite(sprite);
        button->setSelected(isSelected);
        // While busy the tap is still stored and only the button is disabled.
        button->setTapEnabled(tap && !busy);
        _taps[slot] = std::move(tap);
    }
}

void ClassicCategoryGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QList<QWidget *> cells;
    for (ClassicButton *button : _cells)
        cells.append(button);
    // Two cells of 85 and one gap of 5 make 175; five of 45 and four gaps make 245. Changing one
    // number means changing the others.
    _layoutCells(this, cells, 2, {175, 245}, {85, 45}, 5);
}

bool ClassicArticleGrid::usable(const ClassicArticle &article)
{
    return article.code != u"0" && !ClassicCategoryGrid::blankDescription(article.description);
}

ClassicArticleGrid::ClassicArticleGrid(QWidget *parent) : QWidget(parent)
{
    for (int slot = 0; slot < slotCount; ++slot)
        _cells.append(new ClassicArticleButton(this));
}

void ClassicArticleGrid::refresh(const QList<ClassicArticle> &articles, const QString &selectedCategory, int page,
                                 const QString &imageScope, bool busy)
{
    const ClassicPagination pagination{int(articles.size()), slotCount, page};
    for (int slot = 0; slot < slotCount; ++slot) {
        const QString rowSprite = QStringLiteral("pos_botoes_linha_%1.png").arg(_rowLetter(slot / 5));
        ClassicArticleButton::Cell cell{.sprite = rowSprite};
        if (pagination.paged() && slot < 2) {
            const int target = slot == 0 ? pagination.previous() : pagination.next();
            cell.identity = QStringLiteral("article-page-%1").arg(slot);
            cell.caption = pagination.label(slot);
            cell.sprite = QStringLiteral("pos_botoes_linha_e.png");
            cell.counts = false;
            // A missing tap is what makes setCell disable the button; article cells below get
            // theirs even while busy.
            if (!busy)
                cell.tap = [this, target] { Q_EMIT pageChosen(target); };
        } else if (const std::optional<int> index = pagination.item(slot); index && usable(articles[*index])) {
            const ClassicArticle &article = articles[*index];
            // Category, page, slot and code all go into the identity, so moving to another
            // category or page drops a count still showing, even for the same article.
            cell.identity =
                QStringLiteral("article-%1-%2-%3-%4").arg(selectedCategory).arg(page).arg(slot).arg(article.code);
            cell.caption = article.description;
            // The article is captured by value, as the list passed to refresh need not exist any
            // more when the cell is tapped.
            cell.tap = [this, article] { Q_EMIT articleTapped(article); };
            if (article.image) {
                cell.imageScope = imageScope;
                cell.imageArticle = article;
            }
        } else {
            // An identity of its own, so a slot that turns from article to blank also loses its
            // count.
            cell.identity = QStringLiteral("article-empty-%1").arg(slot);
        }
        _cells[slot]->setCell(std::move(cell));
    }
}

void ClassicArticleGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QList<QWidget *> cells;
    for (ClassicArticleButton *button : _cells)
        cells.append(button);
    // Five cells of 91 and four gaps of 5 make 475; five of 95 and four gaps make 495.
    _layoutCells(this, cells, 5, {475, 495}, {91, 95}, 5);
}
