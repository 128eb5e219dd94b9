#pragma once
// The report model of our banded report engine. A report holds pages; a page holds bands stacked
// from the top (title, page header and footer, column header and footer, master/detail/subdetail
// header, data and footer, summary); a band holds views (memo, picture, line, rectangle) placed
// relative to the band. Every object is a QObject whose settings are Q_PROPERTYs, so templates,
// the designer and the server all reach them by name through one text conversion
// (propertyText/setPropertyText).
//
// Objects are named by handles from a table of numbers above 1000, never by addresses; a number is
// never given out again while the program runs, so a stale number names nothing.
//
// Units are points (1/72 inch). GUI thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

class TfrDataSource;
class TfrPreparedReport;
struct TfrDisplayItem;

// The one exception of the engine: a clear text for the user.
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// ---- Handles --------------------------------------------------------------------------------------

class TfrHandles {
public:
    // Where fresh numbers come from; by default a counter of the engine's own above 1000. A host
    // that names its own objects by numbers too installs its allocator so the two never collide.
    static void setAllocator(std::function<int()> allocator);
    static int acquire(QObject *object);
    static void release(int handle);
    // The live object of that number; null for anything else.
    static QObject *find(int handle);
};

// ---- Objects --------------------------------------------------------------------------------------

// Every model object: a handle for its life, and its settings by name.
class TfrObject : public QObject {
    Q_OBJECT
public:
    explicit TfrObject(QObject *parent = nullptr);
    ~TfrObject() override;
    int Handle() const { return FHandle; }
    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    // The names of the settings a template stores, in declaration order.
    QStringList propertyNames() const;
    bool hasProperty(const QString &name) const;
    // Raise EReportError "Property '%s' doesn't exist" for a name the class does not have, and
    // EReportError for a text that does not convert (a number, a Boolean, an enumeration name).
    QString propertyText(const QString &name) const;
    void setPropertyText(const QString &name, const QString &text);

private:
    int FHandle = 0;
};

class TfrBand;

class TfrView : public TfrObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Left MEMBER Left)
    Q_PROPERTY(double Top MEMBER Top)
    Q_PROPERTY(double Width MEMBER Width)
    Q_PROPERTY(double Height MEMBER Height)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(bool Frame MEMBER Frame)
    Q_PROPERTY(QString Color MEMBER Color)
public:
    using TfrObject::TfrObject;
    TfrBand *Band() const;
    QRectF Rect() const { return QRectF(Left, Top, Width, Height); }

    double Left = 0, Top = 0, Width = 100, Height = 16;
    bool Visible = true;
    bool Frame = false;
    // A colour name ("#rrggbb" or an SVG name); the empty text is no fill.
    QString Color;
};

class TfrMemoView : public TfrView {
    Q_OBJECT
    Q_PROPERTY(QString Memo READ MemoText WRITE SetMemoText)
    Q_PROPERTY(TAlignment Alignment MEMBER Alignment)
    Q_PROPERTY(double FontSize MEMBER FontSize)
    Q_PROPERTY(bool FontBold MEMBER FontBold)
    Q_PROPERTY(QString FontName MEMBER FontName)
    Q_PROPERTY(bool WordWrap MEMBER WordWrap)
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    using TfrView::TfrView;
    // The lines joined by CR LF; setting splits at CR LF, LF or CR.
    QString MemoText() const { return Memo.join(QStringLiteral("\r\n")); }
    void SetMemoText(const QString &text);

    QStringList Memo;
    TAlignment Alignment = taLeftJustify;
    double FontSize = 10;
    bool FontBold = false;
    QString FontName = QStringLiteral("Sans Serif");
    bool WordWrap = true;
};

// A picture from bytes (any format Qt reads), or from a blob field named by DataField
// ("DS."F"" or "F"); a null field shows no picture.
class TfrPictureView : public TfrView {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(bool Stretch MEMBER Stretch)
public:
    using TfrView::TfrView;
    QString DataField;
    bool Stretch = true;
    QByteArray Picture;
};

class TfrLineView : public TfrView {
    Q_OBJECT
    Q_PROPERTY(double LineWidth MEMBER LineWidth)
public:
    using TfrView::TfrView;
    double LineWidth = 1;
};

class TfrRectView : public TfrView {
    Q_OBJECT
    Q_PROPERTY(double LineWidth MEMBER LineWidth)
public:
    using TfrView::TfrView;
    double LineWidth = 1;
};

class TfrPage;

class TfrBand : public TfrObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TBandType BandType MEMBER BandType)
    Q_PROPERTY(double Height MEMBER Height)
    Q_PROPERTY(QString DataSet MEMBER DataSet)
    Q_PROPERTY(bool NewPageAfter MEMBER NewPageAfter)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(TRangeBegin RangeBegin MEMBER RangeBegin)
    Q_PROPERTY(TRangeEnd RangeEnd MEMBER RangeEnd)
    Q_PROPERTY(int RangeEndCount MEMBER RangeEndCount)
public:
    enum TBandType {
        btReportTitle, btReportSummary, btPageHeader, btPageFooter, btColumnHeader, btColumnFooter,
        btMasterHeader, btMasterData, btMasterFooter, btDetailHeader, btDetailData, btDetailFooter,
        btSubDetailHeader, btSubDetailData, btSubDetailFooter
    };
    Q_ENUM(TBandType)
    // Where the records of a data band start: the first record, or the record the data set stands
    // on when the report starts.
    enum TRangeBegin { rbFirst, rbCurrent };
    Q_ENUM(TRangeBegin)
    // Where they end: the last record, the record the data set stood on, or after RangeEndCount.
    enum TRangeEnd { reLast, reCurrent, reCount };
    Q_ENUM(TRangeEnd)

    using TfrObject::TfrObject;
    TfrPage *Page() const;
    QList<TfrView *> Views() const;
    void AddView(TfrView *view);
    // 1 for master bands, 2 detail, 3 subdetail, 0 for the others.
    int Level() const;
    bool IsData() const;
    bool IsHeader() const;
    bool IsFooter() const;

    TBandType BandType = btMasterData;
    double Height = 20;
    // The logical name of the data set a data band runs over; empty: one pass (or RangeEndCount
    // passes when RangeEnd is reCount).
    QString DataSet;
    bool NewPageAfter = false;
    bool Visible = true;
    TRangeBegin RangeBegin = rbFirst;
    TRangeEnd RangeEnd = reLast;
    int RangeEndCount = 1;
};

class TfrPage : public TfrObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Width MEMBER Width)
    Q_PROPERTY(double Height MEMBER Height)
    Q_PROPERTY(double LeftMargin MEMBER LeftMargin)
    Q_PROPERTY(double TopMargin MEMBER TopMargin)
    Q_PROPERTY(double RightMargin MEMBER RightMargin)
    Q_PROPERTY(double BottomMargin MEMBER BottomMargin)
    Q_PROPERTY(int Columns MEMBER Columns)
    Q_PROPERTY(double ColumnGap MEMBER ColumnGap)
public:
    using TfrObject::TfrObject;
    QList<TfrBand *> Bands() const;
    void AddBand(TfrBand *band);
    // The first band of that type, or null.
    TfrBand *FindBand(TfrBand::TBandType type) const;
    QRectF PrintableRect() const;

    // A4 in points.
    double Width = 595.28, Height = 841.89;
    double LeftMargin = 28.35, TopMargin = 28.35, RightMargin = 28.35, BottomMargin = 28.35;
    int Columns = 1;
    double ColumnGap = 0;
};

// A report variable: a name memos use like a field, standing for an expression evaluated where
// the name is used (an empty expression is null).
struct TfrVariable {
    QString Name;
    QString Value;
    bool operator==(const TfrVariable &) const = default;
};

// The engine's events. Each is optional.
struct TfrReportEvents {
    std::function<void()> OnBeginDoc, OnEndDoc;
    std::function<void(int pageNo)> OnBeginPage, OnEndPage;
    std::function<void(TfrBand *)> OnBeginBand, OnEndBand, OnBeginColumn;
    std::function<void(int colNo, double &width)> OnPrintColumn;
    // Asked first for every name an expression uses; leaving the value invalid lets the engine
    // resolve the name itself.
    std::function<void(const QString &name, QVariant &value)> OnGetValue;
    // Before a view prints: the memo's lines as the template has them (a copy the handler may
    // change) and the view itself.
    std::function<void(QStringList &memo, TfrView *view)> OnBeforePrint;
    // A function the engine does not know.
    std::function<void(const QString &name, const QVariant &p1, const QVariant &p2, const QVariant &p3,
                       QVariant &value)>
        OnUserFunction;
    std::function<void(int n)> OnProgress;
    std::function<void(TfrView *)> OnObjectClick;
};

class TfrReport : public TfrObject {
    Q_OBJECT
    Q_PROPERTY(QString Filename MEMBER Filename)
    Q_PROPERTY(bool CanRebuild MEMBER CanRebuild)
    Q_PROPERTY(bool Terminated MEMBER Terminated)
    Q_PROPERTY(bool PrintToDefault MEMBER PrintToDefault)
    Q_PROPERTY(bool DoublePass MEMBER DoublePass)
    Q_PROPERTY(bool FinalPass MEMBER FinalPass)
    Q_PROPERTY(bool GrayedButtons MEMBER GrayedButtons)
    Q_PROPERTY(TPreviewZoom InitialZoom MEMBER InitialZoom)
    Q_PROPERTY(bool ModalPreview MEMBER ModalPreview)
    Q_PROPERTY(bool ModifyPrepared MEMBER ModifyPrepared)
    Q_PROPERTY(TPreviewButtons PreviewButtons READ previewButtons WRITE setPreviewButtons)
    Q_PROPERTY(TReportType ReportType MEMBER ReportType)
    Q_PROPERTY(bool ShowProgress MEMBER ShowProgress)
    Q_PROPERTY(QString Title MEMBER Title)
public:
    enum TPreviewZoom { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };
    Q_ENUM(TPreviewZoom)
    enum PreviewButton { pbZoom = 1, pbLoad = 2, pbSave = 4, pbPrint = 8, pbFind = 16, pbHelp = 32, pbExit = 64,
                         pbPageSetup = 128 };
    Q_DECLARE_FLAGS(TPreviewButtons, PreviewButton)
    Q_FLAG(TPreviewButtons)
    enum TReportType { rtSimple, rtMultiple };
    Q_ENUM(TReportType)

    explicit TfrReport(QObject *parent = nullptr);
    ~TfrReport() override;

    QList<TfrPage *> Pages() const;
    TfrPage *AddPage();
    TPreviewButtons previewButtons() const { return PreviewButtons; }
    void setPreviewButtons(TPreviewButtons value) { PreviewButtons = value; }
    // Removes every page, the variables and the prepared pages; adds one empty page.
    virtual void Clear();
    // The page, band or view of that name (names compared ignoring case); null when none.
    TfrObject *FindObject(const QString &name) const;
    // True when the object is this report or one of its pages, bands or views.
    bool Owns(const QObject *object) const;
    // The variable of that name (compared ignoring case), or null.
    const TfrVariable *FindVariable(const QString &name) const;

    // Where data bands find their data sets by logical name.
    std::function<TfrDataSource *(const QString &name)> OnFindDataSource;
    TfrReportEvents Events;

    // The pages as the last preparation left them.
    TfrPreparedReport &Prepared() { return *FPrepared; }
    const TfrPreparedReport &Prepared() const { return *FPrepared; }
    // Builds the prepared pages (reportengine.cpp). Returns false when the report was terminated.
    virtual bool PrepareReport();

    // The view most recently handed out by OnBeforePrint; belongs to this report alone.
    TfrView *CurrentView() const { return FCurrentView.data(); }
    void SetCurrentView(TfrView *view) { FCurrentView = view; }

    // The host's reference of the report (a template name or a stream reference).
    QString Data;
    // The report's variables in the order the user keeps them; stored in the template.
    QList<TfrVariable> Variables;

    // Where the designer's picture editor finds the pictures the host keeps: the names on offer
    // for a kind ("BMP" for bitmaps, "ICO" for icons; compared ignoring case), and the bytes of
    // one of them (left empty when there is no such picture).
    std::function<void(const QString &kind, const std::function<void(const QString &name)> &add)> OnImageList;
    std::function<void(QByteArray &bytes, const QString &name, const QString &kind)> OnImageLoad;

    QString Filename = QStringLiteral("Untitled");
    bool CanRebuild = true;
    bool Terminated = false;
    bool PrintToDefault = true;
    bool DoublePass = false;
    bool FinalPass = false;
    bool GrayedButtons = false;
    TPreviewZoom InitialZoom = pzDefault;
    bool ModalPreview = true;
    bool ModifyPrepared = true;
    TPreviewButtons PreviewButtons = TPreviewButtons(pbZoom | pbLoad | pbSave | pbPrint | pbFind | pbHelp | pbExit | pbPageSetup);
    TReportType ReportType = rtSimple;
    bool ShowProgress = true;
    QString Title;

private:
    TfrPreparedReport *FPrepared;
    QPointer<TfrView> FCurrentView;
};

// Runs several reports as one: their prepared pages one after the other.
class TfrCompositeReport : public TfrReport {
    Q_OBJECT
public:
    using TfrReport::TfrReport;
    QList<TfrReport *> Reports() const;
    void AddReport(TfrReport *report);
    void ClearReportList() { FReports.clear(); }
    bool PrepareReport() override;

private:
    QList<QPointer<TfrReport>> FReports;
};

// The designer's settings; the designer itself works on one report at a time, and its
// restrictions are its own.
class TfrDesigner : public QObject {
    Q_OBJECT
public:
    enum Restriction {
        frdrDontEditObj = 1 << 0, frdrDontModifyObj = 1 << 1, frdrDontSizeObj = 1 << 2, frdrDontMoveObj = 1 << 3,
        frdrDontDeleteObj = 1 << 4, frdrDontCreateObj = 1 << 5, frdrDontDeletePage = 1 << 6,
        frdrDontCreatePage = 1 << 7, frdrDontEditPage = 1 << 8, frdrDontChangeReportOptions = 1 << 9,
        frdrDontEditVariables = 1 << 10, frdrDontPreviewReport = 1 << 11, frdrDontSaveReport = 1 << 12,
        frdrDontLoadReport = 1 << 13, frdrDontCreateReport = 1 << 14
    };
    Q_ENUM(Restriction)
    using QObject::QObject;
    int Restrictions = 0;
    bool CloseQuery = true;
    bool HideDisabledButtons = true;
    QString OpenDir, SaveDir, TemplateDir;
    std::function<void(TfrReport *, QString &reportName, bool &opened)> OnLoadReport;
    std::function<void(TfrReport *, QString &reportName, bool saveAs, bool &saved)> OnSaveReport;
    std::function<void()> OnShow;
};

// The view class a template element or a designer names: "Memo", "Picture", "Line", "Rect".
TfrView *createView(const QString &kind);
QString viewKind(const TfrView *view);

// The display item a view makes as its template has it, at that place: kind, frame, colour, font
// and line settings, its own picture, a memo's lines as written (reportengine.cpp).
TfrDisplayItem templateDisplayItem(const TfrView &view, const QRectF &rect);
