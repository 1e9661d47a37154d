#pragma once

#include "pos/services/tickets/classic_pos_repository.h"
#include "screens/pos/shared/classic_button.h"
#include "support/latest_request.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class QTimer;
class QVariantAnimation;

// An article's picture from the shared image cache, with the description
// under it (untranslated, two lines at most, cut with an ellipsis). An outlined picture icon
// shows while it loads, a crossed-out one when the load failed or the bytes
// do not decode; a failed load is not repeated until scope or address
// change.
class ClassicArticleImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, loaded };

    explicit ClassicArticleImage(QWidget *parent = nullptr);

    // A new scope or address starts a new load; the same ones keep what is
    // loaded (or loading).
    void setSource(const QString &scope, const ClassicArticle &article);
    // scope + "|" + the image address.
    const QString &key() const { return _key; }
    State state() const { return _state; }
    // The description under the picture: two lines at most, cut with an
    // ellipsis.
    ElidedLabel *caption() const { return _caption; }

Q_SIGNALS:
    void stateChanged(State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _loaded(int load, const QByteArray &bytes, bool failed);
    void _placeCaption();
    QRectF _inner() const;

    QString _key;
    ElidedLabel *_caption;
    State _state = State::loading;
    QPixmap _picture;
    LatestRequest _loads; // a load overtaken by a newer one is dropped
};

// One cell of the article grid: a sprite button that counts its taps in an
// orange "+N" badge (a 210 ms pop, gone 650 ms after the last tap). A new
// identity (category, page, slot or article changed) or caption starts the
// count afresh. Cells without a tap are inert.
class ClassicArticleButton : public ClassicButton {
    Q_OBJECT
public:
    static constexpr int badgeAnimationMs = 210;
    static constexpr int badgeClearMs = 650;

    struct Cell {
        QString identity;
        QString caption;
        QString sprite;
        std::function<void()> tap; // none: inert
        bool counts = true; // page buttons take taps without a badge
        // With an article that has an image: its picture in place of the caption.
        QString imageScope;
        std::optional<ClassicArticle> imageArticle;
    };

    explicit ClassicArticleButton(QWidget *parent = nullptr);

    void setCell(Cell cell);
    const QString &identity() const { return _cell.identity; }
    int tapCount() const { return _tapCount; }
    // "+N" while taps are counted, else empty.
    QString badgeText() const;
    // The badge's scale now (0 to about 1.1 during the pop, 1 at rest).
    double badgeScale() const;
    ClassicArticleImage *image() const { return _image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _tap();
    void _reset();
    void _placeBadge();

    Cell _cell;
    int _tapCount = 0;
    QTimer *_clear;
    QVariantAnimation *_pop;
    QWidget *_badge;
    QPointer<ClassicArticleImage> _image;

    friend class ClassicBadge;
};

// The ten category slots (2 columns by 5 rows) and the 25 article slots (5
// by 5) of the sales screen, laid out in design points and scaled with the
// widget. When the items outnumber the slots the first two become page
// buttons. What is selected and which page is shown belongs to the screen:
// the grids draw it and report taps.
class ClassicCategoryGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int slotCount = 10;

    explicit ClassicCategoryGrid(QWidget *parent = nullptr);

    void refresh(const QList<ClassicCategory> &categories, const QString &selected, int page, bool busy);
    ClassicButton *cell(int slot) const { return _cells.value(slot); }

    // Whether a description leaves its button blank and inert.
    static bool blankDescription(const QString &description);

Q_SIGNALS:
    // A page button: the new page and the code of its first category.
    void pageChosen(int page, const QString &firstCode);
    void categoryChosen(const QString &code);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ClassicButton *> _cells;
    QList<std::function<void()>> _taps;
};

class ClassicArticleGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int slotCount = 25;

    explicit ClassicArticleGrid(QWidget *parent = nullptr);

    // Page buttons are inert while busy; articles stay usable (taps are
    // queued by the controller).
    void refresh(const QList<ClassicArticle> &articles, const QString &selectedCategory, int page,
                 const QString &imageScope, bool busy);
    ClassicArticleButton *cell(int slot) const { return _cells.value(slot); }
    // Whether an article may be tapped (a code other than "0" and a real
    // description).
    static bool usable(const ClassicArticle &article);

Q_SIGNALS:
    void pageChosen(int page);
    void articleTapped(const ClassicArticle &article);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ClassicArticleButton *> _cells;
};
