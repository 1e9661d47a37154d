#pragma once

#include <QStringList>
#include <QTabBar>

class ElidedLabel;

// The repair editor's tabs: they share the bar's width alike, the bar never
// narrower than `narrowest` (it scrolls sideways then), and each label takes
// at most two lines, the second cut with an ellipsis. The current tab is
// drawn filled, the others with a light gradient.
class RepairTabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int narrowest = 700;

    explicit RepairTabBar(QWidget *parent = nullptr);

    // One tab per label, each label as given (already translated).
    void setLabels(const QStringList &labels);
    const QStringList &labels() const { return _labels; }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Each tab's text: its label broken into the lines its tab shows.
    void _wrap();

    QStringList _labels;
    // Breaks a label into lines at a tab's width; never shown.
    ElidedLabel *_lines;
};
