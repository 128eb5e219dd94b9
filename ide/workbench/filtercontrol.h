#pragma once
// The filter bar above a browser list: a history of ';'-separated masks (sorted, no text twice)
// and a flat toggle button "Apply Filter". Switching the button, or confirming a text while the
// filter is on, fires OnApplyFilter with the text and the state; the browser then reloads.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QToolButton;

class TFilterControl : public QWidget {
    Q_OBJECT
public:
    using TApplyFilterEvent = std::function<void(TFilterControl *sender, const QString &filter, bool active)>;

    explicit TFilterControl(QWidget *parent = nullptr);

    QString Filter() const;
    // Sets the text without applying it.
    void SetFilter(const QString &filter);
    bool Active() const { return FActive; }
    // Switches the filter and fires OnApplyFilter.
    void SetActive(bool active);

    // Adds the text to the history unless it is there already.
    void AddHistory(const QString &text);
    void ClearHistory();
    QStringList History() const;

    TApplyFilterEvent OnApplyFilter;

    QComboBox *combo() const { return FCombo; }
    QToolButton *button() const { return FButton; }

private:
    void apply();

    QComboBox *FCombo = nullptr;
    QToolButton *FButton = nullptr;
    bool FActive = false;
};
