#pragma once
// The filter bar above a browser list (classes, routines, globals, CSP files): an editable combo
// box with the filter text and its history (sorted, no text twice whatever its letter case) and
// a flat toggle button "Apply Filter" that switches the filter on and off. The filter text is a
// list of masks separated by ";" with the wildcards "*" and "?"; the list's owner applies it.
//
// OnApplyFilter(sender, filter, active) fires when the filter is switched (either way) and when
// the text changes while the filter is on; the owner then reloads its list. The user:
//   - picks a history entry: it becomes the filter text;
//   - presses Enter in the box: the typed text becomes the filter text and the filter is on
//     (one OnApplyFilter for both; nothing when neither changed);
//   - clicks the button: the filter goes on or off with it.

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

    // The filter text (what the box shows may be a text being typed).
    QString Filter() const { return FFilter; }
    // Shows the text as the filter; applies it (OnApplyFilter) only while the filter is on.
    // Nothing happens when it is the filter already.
    void SetFilter(const QString &filter);
    bool Active() const { return FActive; }
    // Switches the filter and fires OnApplyFilter; nothing when it is in that state already.
    void SetActive(bool active);

    // Adds the text to the history unless the history holds it in any letter case; the history
    // stays sorted.
    void AddHistory(const QString &text);
    void ClearHistory();
    QStringList History() const;

    TApplyFilterEvent OnApplyFilter;

    QComboBox *combo() const { return FCombo; }
    QToolButton *button() const { return FButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the box and the button in step with Filter and Active.
    void showState();
    void apply();

    QComboBox *FCombo = nullptr;
    QToolButton *FButton = nullptr;
    QString FFilter;
    bool FActive = false;
};
