#pragma once
// TMMemo: the wrapper of a multi-line edit. Its text crosses with CR LF line breaks, and caret and
// selection positions count each line break as two characters, as the server's forms count them.

#include "runtime/controls/mcontrol.h"

#include "runtime/objects/strings.h"

#include <QPlainTextEdit>

class TMMemo : public TMWinControl {
    KORVEL_WRAPPER(TMMemo, TMWinControl)
public:
    explicit TMMemo(QObject *owner);
    // Over a memo the caller made; it joins the owner when that is a widget.
    TMMemo(QObject *owner, QPlainTextEdit *memo);

    QPlainTextEdit &Memo() const { return WrappedRef<QPlainTextEdit>(); }
    TMStrings *Lines() const { return FLines; }
    void BindEvents() override;

    QString Text() const override;
    void SetText(const QString &value) override;
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // $LIST(column, line) of the caret.
    QByteArray CaretPos() const;
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WantReturns = true;
    bool HideSelection = true;
    bool OEMConvert = false;
    bool WordWrap() const;
    void SetWordWrap(bool value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    QString SelText() const;
    void SetSelText(const QString &value);

    void DoChange();

protected:
    int DefaultColor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp(QPlainTextEdit *memo);
    // Between the server's positions (line breaks count two) and the document's (they count one).
    int toServerPosition(int position) const;
    int fromServerPosition(int position) const;

    TMStrings *FLines = nullptr;
    StringsObject *FList = nullptr;
    TAlignment FAlignment = taLeftJustify;
    TScrollStyle FScrollBars = ssNone;
    int FMaxLength = 0;
    bool FTrimming = false;
};
