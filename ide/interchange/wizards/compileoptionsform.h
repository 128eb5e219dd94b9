#pragma once
// The "Compile options" dialog: one check box per flag of the server's class compiler, shown from
// the "CompileOptions" setting; OK stores the chosen flags there, Cancel stores nothing. The
// development environment (its own dialog and the class compile), its options dialog and the
// project import program all read and write the setting in the one form FlagsText makes.
//
// Stored form: "c" followed by the letters of every ticked box in the table's order ("cbko2").
// It is the form the options dialog has always written, so settings stored by any program read
// back unchanged; "c" is the compiler's own "compile" flag, which the compile entries take as
// given. A box is ticked when its letters occur anywhere in the setting, so the older form
// without the "c" (the default "u") reads the same; no single letter of the table occurs in
// "o1", "o2" or "o3".

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QGroupBox;
class QPushButton;
class TVRegistry;

class TCompileOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCompileOptionsForm(TVRegistry *settings, QWidget *parent = nullptr);

    struct TCompileFlag {
        const char *box;     // the check box's name ("cba")
        const char *caption;
        const char *letters; // "a" ... "o3"
    };
    static const QList<TCompileFlag> &FlagTable();
    // The flags' letters in table order.
    static const QStringList &Flags();
    // The stored form of the ticked flags (letters in any order; unknown ones are left out).
    static QString FlagsText(const QStringList &checkedLetters);
    // Whether a flag counts as ticked in a stored setting.
    static bool FlagChecked(const QString &setting, const QString &letters);
    // The check box of a flag's letters (object name "cb" + letters).
    QCheckBox *FlagBox(const QString &letters) const;

    void FormShow();
    void Button1Click(); // OK
    void Button2Click(); // Cancel

    QGroupBox *GroupBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVRegistry *FSettings;
    QList<QCheckBox *> FBoxes;
};
