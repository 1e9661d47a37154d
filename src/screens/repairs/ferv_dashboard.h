#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

// The repair modules' first view: four counters, the order summary with
// its completion ring, the latest activities and a note. It reads nothing:
// the home hands it what the "Dashboard" operation brought.
class FervDashboard : public QWidget {
    Q_OBJECT
public:
    explicit FervDashboard(QWidget *parent = nullptr);

    void setData(BrevantSession session, Row summary, RowList activities, bool loading,
                 std::optional<QString> error);

    // The summary's text for a key, "—" when it is absent.
    static QString value(const Row &summary, const QString &key);
    // The ring's filled part: the completion rate over 100, in 0..1; 0 when
    // it is absent or not a number.
    static double completion(const Row &summary);
    // "Hoje, HH:mm", "Ontem, HH:mm", else "dd/MM/yyyy, HH:mm"; a text that
    // does not read as a date stays as it is.
    static QString eventDate(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    // Counter columns, side margin and whether the greeting shows, by width.
    struct Layout {
        int columns;
        int margin;
        bool greeting;
        bool sideBySide;
    };
    static Layout layoutFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _rebuild();
    QWidget *_kpi(const QString &icon, const QString &title, const QString &key);
    bool _ringBeside() const;
    QWidget *_summary();
    QWidget *_activities();
    QWidget *_information();

    BrevantSession _session;
    Row _summaryRow;
    RowList _activityRows;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<Layout> _shown;
    bool _shownRingBeside = false;
    QVBoxLayout *_layout = nullptr;
    QWidget *_content = nullptr;
};

// The completion ring, drawn with QPainter.
class RepairCompletionRing : public QWidget {
public:
    RepairCompletionRing(double fraction, QString rate, QWidget *parent = nullptr);
    double fraction() const { return _fraction; }
    QSize sizeHint() const override { return {150, 150}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction = 0;
    QString _rate;
};
