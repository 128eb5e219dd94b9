#pragma once
// A rich edit in the manner of the classic one: formatted text with character attributes (for the
// selection, and the default ones new text takes), paragraph attributes of the selected paragraphs
// (alignment, indents, tab stops, bullets), protected text that the user may change only when the
// owner allows it, text search over a range, and printing onto any painter page by page.
//
// Positions count characters from 0 with one character per line break.

#include <QPointer>
#include <QRect>
#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>

class QPainter;

namespace vcl {

class RichEdit;

// Font styles and consistent attributes, one bit each in this order (the owner names them).
enum RichFontStyleBit : unsigned { rfsBold = 1u << 0, rfsItalic = 1u << 1, rfsUnderline = 1u << 2, rfsStrikeOut = 1u << 3 };
enum RichConsistentBit : unsigned {
    rcaBold = 1u << 0,
    rcaColor = 1u << 1,
    rcaFace = 1u << 2,
    rcaItalic = 1u << 3,
    rcaSize = 1u << 4,
    rcaStrikeOut = 1u << 5,
    rcaUnderline = 1u << 6,
    rcaProtected = 1u << 7,
};
enum class RichPitch { Default, Variable, Fixed };
enum class RichScrollBars { None, Horizontal, Vertical, Both };

// The character attributes of the selection, or the default ones for new text.
class TextAttributes : public QObject {
public:
    enum class Kind { Default, Selection };
    TextAttributes(RichEdit *edit, Kind kind);

    int charset() const;
    void setCharset(int value);
    QRgb color() const;
    void setColor(QRgb value);
    unsigned consistent() const;
    QString name() const;
    void setName(const QString &value);
    // Pixels (negative as the classic attributes give it: the character height).
    int height() const;
    void setHeight(int value);
    RichPitch pitch() const;
    void setPitch(RichPitch value);
    bool isProtected() const;
    void setProtected(bool value);
    int size() const;
    void setSize(int value);
    unsigned style() const;
    void setStyle(unsigned value);

private:
    QTextCharFormat current() const;
    void apply(const QTextCharFormat &format);

    QPointer<RichEdit> FEdit;
    Kind FKind;
};

enum class RichNumbering { None, Bullet };

// The paragraph attributes of the selected paragraphs (the first one when read).
class ParaAttributes : public QObject {
public:
    explicit ParaAttributes(RichEdit *edit);

    // 0 left, 1 right, 2 centred.
    int alignment() const;
    void setAlignment(int value);
    int firstIndent() const;
    void setFirstIndent(int value);
    int leftIndent() const;
    void setLeftIndent(int value);
    int rightIndent() const;
    void setRightIndent(int value);
    RichNumbering numbering() const;
    void setNumbering(RichNumbering value);
    int tabCount() const;
    // Fewer drops the last stops; more adds stops every half inch after the last.
    void setTabCount(int value);
    // Raise for an index outside 0..tabCount()-1.
    int tab(int index) const;
    void setTab(int index, int value);

private:
    QTextBlockFormat block() const;
    void apply(const std::function<void(QTextBlockFormat &)> &change);

    QPointer<RichEdit> FEdit;
};

class RichEdit : public QTextEdit {
public:
    explicit RichEdit(QWidget *parent = nullptr);
    // Asks the owner whether the data this control put on the clipboard stays there.
    ~RichEdit() override;

    // The user wants to change protected text from..to; false keeps it.
    std::function<bool(int from, int to)> onProtectChange;
    // The content wants this size.
    std::function<void(const QRect &)> onResizeRequest;
    // The control goes while its data is on the clipboard: false removes it.
    std::function<bool(int objects, int characters)> onSaveClipboard;

    TextAttributes *defaultAttributes() const { return FDefault; }
    TextAttributes *selectionAttributes() const { return FSelection; }
    ParaAttributes *paragraph() const { return FParagraph; }
    // The format new text takes.
    const QTextCharFormat &defaultFormat() const { return FDefaultFormat; }
    void setDefaultFormat(const QTextCharFormat &format);

    int selStart() const;
    void setSelStart(int value);
    int selLength() const;
    void setSelLength(int value);
    QString selText() const;
    void setSelText(const QString &value);
    QPoint caretPos() const;
    bool canUndo() const { return document()->isUndoAvailable(); }
    void clearUndo();
    bool modified() const { return document()->isModified(); }
    void setModified(bool value) { document()->setModified(value); }
    int maxLength() const { return FMaxLength; }
    void setMaxLength(int value) { FMaxLength = std::max(0, value); }
    bool plainText() const { return !acceptRichText(); }
    void setPlainText(bool value) { setAcceptRichText(!value); }
    bool wantReturns() const { return FWantReturns; }
    void setWantReturns(bool value) { FWantReturns = value; }
    bool wantTabs() const { return !tabChangesFocus(); }
    void setWantTabs(bool value) { setTabChangesFocus(!value); }
    bool wordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }
    void setWordWrap(bool value) { setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap); }
    RichScrollBars scrollBars() const { return FScrollBars; }
    void setScrollBars(RichScrollBars value);
    bool hideScrollBars() const { return FHideScrollBars; }
    void setHideScrollBars(bool value);
    bool hideSelection() const { return FHideSelection; }
    void setHideSelection(bool value);
    int alignment() const;
    void setAlignment(int value);
    bool bordered() const { return frameShape() != QFrame::NoFrame; }
    void setBordered(bool value) { setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame); }
    // The printing rectangle in the printer's units; empty: the whole page.
    QRect pageRect() const { return FPageRect; }
    void setPageRect(const QRect &value) { FPageRect = value; }

    // The position of the text in from..from+length; -1 when it is not there.
    int findText(const QString &text, int from, int length, bool matchCase, bool wholeWord) const;
    // Draws the document page by page into `page` (the painter's coordinates); newPage is called
    // between pages.
    void render(QPainter &painter, const QRect &page, const std::function<void()> &newPage) const;
    // Text as the owner adds it: in the default format.
    void appendLine(const QString &text);
    void clearAll();
    void copyToClipboard();
    void cutToClipboard();

    // True when the range holds protected text (an empty range: when the text on both sides is).
    bool isProtectedRange(int from, int to) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool allowEdit(int from, int to);
    void applyScrollBars();
    void applySelectionLook();
    void rememberClipboard();

    TextAttributes *FDefault;
    TextAttributes *FSelection;
    ParaAttributes *FParagraph;
    QTextCharFormat FDefaultFormat;
    int FMaxLength = 0;
    bool FWantReturns = true;
    RichScrollBars FScrollBars = RichScrollBars::Both;
    bool FHideScrollBars = true;
    bool FHideSelection = true;
    QRect FPageRect;
    const QMimeData *FClipboardData = nullptr;
};

} // namespace vcl
