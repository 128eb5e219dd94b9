#pragma once
// The class compile flags dialog: one check box per flag (a, b, d, e, f, h, k, l, p, q, r, s,
// u, v, y, o1, o2, o3), shown from the "CompileOptions" setting; OK stores the chosen letters
// there, Cancel stores nothing. Letters the setting holds that have no check box are kept.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class TVRegistry;

class TCompileOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCompileOptionsForm(TVRegistry *settings, QWidget *parent = nullptr);

    // The flags in the order of the check boxes.
    static const QStringList &Flags();
    // Splits a flag text into flags ("o1" to "o3" are one flag each).
    static QStringList SplitFlags(const QString &text);
    // The check box of a flag (object name "cbFlag_<flag>").
    QCheckBox *FlagBox(const QString &flag) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void OKClick();

    TVRegistry *FSettings;
    QList<QCheckBox *> FBoxes;
};
