// The run-time server classes. The engine's side is generic, and so is this one: every %TM class
// is a proxy of a client wrapper and knows nothing of the wrapper's properties or methods; it
// turns what server code does with it into the callback commands the engine serves.

#include "testserver/system/runtimeclasses.h"

#include "testserver/script/macros.h"
#include "testserver/script/merror.h"
#include "testserver/script/mlist.h"
#include "testserver/script/process.h"
#include "testserver/script/status.h"

#include <climits>
#include <mutex>

namespace ts {

const std::vector<WrapperClassRow> &wrapperClassTable()
{
    // A new wrapper on the client is one more row here.
    static const std::vector<WrapperClassRow> table = {
        {"TMApplication", "TMComponent"},
        {"TMControl", "TMComponent"},
        {"TMWinControl", "TMControl"},
        {"TMForm", "TMWinControl"},
        {"TMButton", "TMWinControl"},
        {"TMEdit", "TMWinControl"},
        {"TMMemo", "TMWinControl"},
        {"TMRichEdit", "TMWinControl"},
        {"TMNumberEdit", "TMWinControl"},
        {"TMDateEdit", "TMWinControl"},
        {"TMCheckBox", "TMWinControl"},
        {"TMRadioButton", "TMWinControl"},
        {"TMListBox", "TMWinControl"},
        {"TMCheckListBox", "TMWinControl"},
        {"TMComboBox", "TMWinControl"},
        {"TMPanel", "TMWinControl"},
        {"TMGroupBox", "TMWinControl"},
        {"TMRadioGroup", "TMWinControl"},
        {"TMScrollBox", "TMWinControl"},
        {"TMPageControl", "TMWinControl"},
        {"TMTabSheet", "TMWinControl"},
        {"TMTabControl", "TMWinControl"},
        {"TMTabSet", "TMWinControl"},
        {"TMNotebook", "TMWinControl"},
        {"TMPage", "TMWinControl"},
        {"TMTreeView", "TMWinControl"},
        {"TMListView", "TMWinControl"},
        {"TMStringGrid", "TMWinControl"},
        {"TMRxDrawGrid", "TMWinControl"},
        {"TMButtonGrid", "TMWinControl"},
        {"TMDBGrid", "TMWinControl"},
        {"TMStatusBar", "TMWinControl"},
        {"TMToolbar", "TMWinControl"},
        {"TMProgressBar", "TMWinControl"},
        {"TMTrackBar", "TMWinControl"},
        {"TMScrollBar", "TMWinControl"},
        {"TMChart", "TMWinControl"},
        {"TMLabel", "TMControl"},
        {"TMImage", "TMControl"},
        {"TMShape", "TMControl"},
        {"TMBevel", "TMControl"},
        {"TMSpeedButton", "TMControl"},
        {"TMPaintBox", "TMControl"},
        {"TMSplitter", "TMControl"},
        {"TMMainMenu", "TMComponent"},
        {"TMPopupMenu", "TMComponent"},
        {"TMMenuItem", "TMComponent"},
        {"TMImageList", "TMComponent"},
        {"TMTimer", "TMComponent"},
        {"TMSizeConstraints", "TMComponent"},
        {"TMControlScrollBar", "TMComponent"},
        {"TMStrings", "TMComponent"},
        {"TMStringList", "TMStrings"},
        {"TMFont", "TMComponent"},
        {"TMBrush", "TMComponent"},
        {"TMPen", "TMComponent"},
        {"TMCanvas", "TMComponent"},
        {"TMGraphic", "TMComponent"},
        {"TMBitmap", "TMGraphic"},
        {"TMIcon", "TMGraphic"},
        {"TMListItem", "TMComponent"},
        {"TMListItems", "TMComponent"},
        {"TMListColumn", "TMComponent"},
        {"TMListColumns", "TMComponent"},
        {"TMTreeNode", "TMComponent"},
        {"TMTreeNodes", "TMComponent"},
        {"TMStatusPanel", "TMComponent"},
        {"TMStatusPanels", "TMComponent"},
        {"TMGridColumn", "TMComponent"},
        {"TMGridColumns", "TMComponent"},
        {"TMOpenDialog", "TMComponent"},
        {"TMSaveDialog", "TMComponent"},
        {"TMFontDialog", "TMComponent"},
        {"TMColorDialog", "TMComponent"},
        {"TMPrintDialog", "TMComponent"},
        {"TMPrinterSetupDialog", "TMComponent"},
        {"TMDataSource", "TMComponent"},
        {"TMDataSet", "TMComponent"},
        {"TMCacheDataSet", "TMDataSet"},
        {"TMListQuery", "TMCacheDataSet"},
        {"TMClientDataSet", "TMDataSet"},
        {"TMFieldDef", "TMComponent"},
        {"TMFieldDefs", "TMComponent"},
        {"TMFReport", "TMComponent"},
        {"TMComPort", "TMComponent"},
        {"TMDock", "TMWinControl"},
        {"TMToolbarSep", "TMControl"},
        {"TMGaugeAttrs", "TMComponent"},
        {"TMLocator", "TMComponent"},
        {"TMIconOptions", "TMComponent"},
        {"TMTextAttributes", "TMComponent"},
        {"TMParaAttributes", "TMComponent"},
        {"TMChartLegend", "TMComponent"},
        {"TMChartPen", "TMComponent"},
        {"TMChartHiddenPen", "TMChartPen"},
        {"TMChartAxisPen", "TMChartPen"},
        {"TMDottedGrayPen", "TMChartPen"},
        {"TMDarkGrayPen", "TMChartPen"},
        {"TMChartBrush", "TMBrush"},
        {"TMChartTitle", "TMComponent"},
        {"TMChartAxisTitle", "TMComponent"},
        {"TMChartGradient", "TMComponent"},
        {"TMChartWall", "TMComponent"},
        {"TMChartAxis", "TMComponent"},
        {"TMView3DOptions", "TMComponent"},
        {"TMSeriesMarks", "TMComponent"},
        {"TMChartValueList", "TMComponent"},
        {"TMSeriesPointer", "TMComponent"},
        {"TMPieOtherSlice", "TMComponent"},
        {"TMChartSeries", "TMComponent"},
        {"TMCustomSeries", "TMChartSeries"},
        {"TMLineSeries", "TMCustomSeries"},
        {"TMAreaSeries", "TMCustomSeries"},
        {"TMPointSeries", "TMCustomSeries"},
        {"TMArrowSeries", "TMPointSeries"},
        {"TMGanttSeries", "TMPointSeries"},
        {"TMBubbleSeries", "TMPointSeries"},
        {"TMCustomBarSeries", "TMChartSeries"},
        {"TMBarSeries", "TMCustomBarSeries"},
        {"TMHorizBarSeries", "TMCustomBarSeries"},
        {"TMPieSeries", "TMChartSeries"},
        {"TMChartShape", "TMChartSeries"},
        {"TMFastLineSeries", "TMChartSeries"},
        {"TMComBuffer", "TMComponent"},
        {"TMComFlowControl", "TMComponent"},
        {"TMComParity", "TMComponent"},
        {"TMComTimeouts", "TMComponent"},
        {"TMAsync", "TMComponent"},
        {"TMOleObject", "TMComponent"},
        {"TMOleContainer", "TMWinControl"},
        {"TMDBEdit", "TMEdit"},
        {"TMDBLabel", "TMLabel"},
        {"TMDBMemo", "TMMemo"},
        {"TMDBCheckBox", "TMCheckBox"},
        {"TMDBComboBox", "TMComboBox"},
        {"TMDBLookupComboBox", "TMDBComboBox"},
        {"TMDBNumberEdit", "TMNumberEdit"},
        {"TMDBDateEdit", "TMDateEdit"},
        {"TMDBRadioGroup", "TMRadioGroup"},
        {"TMDBImage", "TMImage"},
        {"TMDBListBox", "TMListBox"},
        {"TMDBLookupListBox", "TMDBListBox"},
        {"TMFReport", "TMComponent"},
        {"TMCompositeReport", "TMFReport"},
        {"TMFDesigner", "TMComponent"},
    };
    return table;
}

const std::vector<const char *> &elementPeerClassTable()
{
    static const std::vector<const char *> table = {"TMListItem", "TMListColumn", "TMTreeNode", "TMStatusPanel"};
    return table;
}

const std::vector<SubObjectRow> &subObjectTable()
{
    // Rows for one owner class come before the rows for every class.
    static const std::vector<SubObjectRow> table = {
        {"TMMainMenu", "Items", "TMMenuItem"},
        {"TMPopupMenu", "Items", "TMMenuItem"},
        {"TMListView", "Items", "TMListItems"},
        {"TMListView", "Columns", "TMListColumns"},
        {"TMTreeView", "Items", "TMTreeNodes"},
        {"TMDBGrid", "Columns", "TMStrings"},
        {"TMDBRadioGroup", "Values", "TMStrings"},
        {"TMStatusBar", "Panels", "TMStatusPanels"},
        {"TMStatusPanel", "GaugeAttrs", "TMGaugeAttrs"},
        {"TMNotebook", "Pages", "TMStrings"},
        {"TMDateEdit", "CalendarHints", "TMStrings"},
        {"TMSpeedButton", "GlyphMask", "TMBitmap"},
        {"TMDock", "Background", "TMBitmap"},
        {"TMButtonGrid", "Columns", "TMGridColumns"},
        // The chart's parts and the parts of its parts and series.
        {"TMChart", "BackWall", "TMChartWall"},
        {"TMChart", "BottomWall", "TMChartWall"},
        {"TMChart", "LeftWall", "TMChartWall"},
        {"TMChart", "DepthAxis", "TMChartAxis"},
        {"TMChart", "BottomAxis", "TMChartAxis"},
        {"TMChart", "LeftAxis", "TMChartAxis"},
        {"TMChart", "TopAxis", "TMChartAxis"},
        {"TMChart", "RightAxis", "TMChartAxis"},
        {"TMChart", "BackImage", "TMBitmap"},
        {"TMChart", "Foot", "TMChartTitle"},
        {"TMChart", "Title", "TMChartTitle"},
        {"TMChart", "Frame", "TMChartPen"},
        {"TMChart", "Gradient", "TMChartGradient"},
        {"TMChart", "Legend", "TMChartLegend"},
        {"TMChart", "View3DOptions", "TMView3DOptions"},
        {"TMChartAxis", "Axis", "TMChartAxisPen"},
        {"TMChartAxis", "Grid", "TMDottedGrayPen"},
        {"TMChartAxis", "MinorTicks", "TMDarkGrayPen"},
        {"TMChartAxis", "Ticks", "TMDarkGrayPen"},
        {"TMChartAxis", "TicksInner", "TMDarkGrayPen"},
        {"TMChartAxis", "LabelsFont", "TMFont"},
        {"TMChartAxis", "Title", "TMChartAxisTitle"},
        {"TMChartTitle", "Brush", "TMChartBrush"},
        {"TMChartTitle", "Frame", "TMChartPen"},
        {"TMChartTitle", "Text", "TMStrings"},
        {"TMChartLegend", "Frame", "TMChartPen"},
        {"TMChartLegend", "DividingLines", "TMChartHiddenPen"},
        {"TMChartWall", "Brush", "TMChartBrush"},
        {"TMChartWall", "Pen", "TMChartPen"},
        {"TMSeriesMarks", "Arrow", "TMChartPen"},
        {"TMSeriesMarks", "Frame", "TMChartPen"},
        {"TMSeriesPointer", "Brush", "TMChartBrush"},
        {"TMSeriesPointer", "Pen", "TMChartPen"},
        {"TMChartShape", "Brush", "TMChartBrush"},
        {"TMChartShape", "Pen", "TMChartPen"},
        {"TMChartShape", "Text", "TMStrings"},
        {"TMPieSeries", "OtherSlice", "TMPieOtherSlice"},
        {"TMPieSeries", "PiePen", "TMChartPen"},
        {"TMPieSeries", "PieValues", "TMChartValueList"},
        {"TMArrowSeries", "EndXValues", "TMChartValueList"},
        {"TMArrowSeries", "EndYValues", "TMChartValueList"},
        {"TMArrowSeries", "StartXValues", "TMChartValueList"},
        {"TMArrowSeries", "StartYValues", "TMChartValueList"},
        {"TMGanttSeries", "ConnectingPen", "TMChartPen"},
        {"TMGanttSeries", "StartValues", "TMChartValueList"},
        {"TMGanttSeries", "EndValues", "TMChartValueList"},
        {"TMGanttSeries", "NextTask", "TMChartValueList"},
        {"TMBubbleSeries", "RadiusValues", "TMChartValueList"},
        {"TMComPort", "Buffer", "TMComBuffer"},
        {"TMComPort", "FlowControl", "TMComFlowControl"},
        {"TMComPort", "Parity", "TMComParity"},
        {"TMComPort", "Timeouts", "TMComTimeouts"},
        {"TMOleContainer", "ObjectVerbs", "TMStrings"},
        {"", "Font", "TMFont"},
        {"", "Brush", "TMBrush"},
        {"", "Pen", "TMPen"},
        {"", "Canvas", "TMCanvas"},
        {"", "Icon", "TMIcon"},
        {"", "Glyph", "TMBitmap"},
        {"", "Picture", "TMGraphic"},
        {"", "Lines", "TMStrings"},
        {"", "Items", "TMStrings"},
        {"", "Tabs", "TMStrings"},
        {"", "Fonts", "TMStrings"},
        {"", "Constraints", "TMSizeConstraints"},
        {"", "HorzScrollBar", "TMControlScrollBar"},
        {"", "VertScrollBar", "TMControlScrollBar"},
        {"", "FieldDefs", "TMFieldDefs"},
        {"TMListView", "IconOptions", "TMIconOptions"},
        {"TMListItem", "SubItems", "TMStrings"},
        {"TMRichEdit", "TextAttributes", "TMTextAttributes"},
        {"TMRichEdit", "SelAttributes", "TMTextAttributes"},
        {"TMRichEdit", "Paragraph", "TMParaAttributes"},
        // Every series kind: its marks and value lists, its pointer, pens and brush.
        {"", "Marks", "TMSeriesMarks"},
        {"", "XValues", "TMChartValueList"},
        {"", "YValues", "TMChartValueList"},
        {"", "XYValues", "TMChartValueList"},
        {"", "Pointer", "TMSeriesPointer"},
        {"", "LinePen", "TMChartPen"},
        {"", "AreaLinesPen", "TMChartPen"},
        {"", "BarPen", "TMChartPen"},
        {"", "BarBrush", "TMChartBrush"},
    };
    return table;
}

namespace {

// Callback messages must stay within the protocol's 32,768 bytes; a property batch that would
// not is sent as several batches.
constexpr qsizetype MaxBatchBytes = 30000;
// Numbers up to 1000 never name a wrapper.
constexpr qint64 MinHandle = 1001;

const QByteArray KrvOrefs = QByteArrayLiteral("%KRVOrefs");

class ProxyObject : public ScriptObject {
public:
    explicit ProxyObject(QByteArray wrapperClass) : wrapper(std::move(wrapperClass)) {}
    QByteArray wrapper;                                       // "TMButton"
    QHash<QByteArray, std::weak_ptr<ScriptObject>> subObjects; // by lower-case property name
};

bool isElementPeerClass(const QByteArray &wrapper)
{
    for (const char *name : elementPeerClassTable()) {
        if (wrapper == name)
            return true;
    }
    return false;
}

// An element peer the server made that no element is bound to yet.
bool isUnboundElementPeer(const ScriptObject &object)
{
    const auto *proxy = dynamic_cast<const ProxyObject *>(&object);
    return proxy && isElementPeerClass(proxy->wrapper) && object.property("Address").toInt64() <= 0;
}

ProxyObject &proxyOf(ScriptObject *object)
{
    auto *proxy = dynamic_cast<ProxyObject *>(object);
    if (!proxy)
        throw MError("<INVALID OREF>");
    return *proxy;
}

qint64 addressOf(const ScriptObject &object)
{
    return object.property("Address").toInt64();
}

Value objectValue(ScriptObject &object)
{
    return Value(std::static_pointer_cast<Object>(object.shared_from_this()));
}

QByteArray sendCommand(Process &process, const std::vector<Value> &elements)
{
    return process.clientCallback(listBuild(elements));
}

// The elements of a list a method was given, read once: whatever the reader refuses is the
// caller's fault, <LIST> naming what was wrong (what, then detail).
std::vector<Value> elementsOf(const QByteArray &list, const char *what, const QByteArray &detail = {})
{
    try {
        return listElements(list);
    } catch (const MError &) {
        throw MError("<LIST>", what + detail);
    }
}

void fileOref(Process &process, ScriptObject &object)
{
    process.localVariable(KrvOrefs, true)->set({QByteArray::number(object.orefNumber())}, objectValue(object));
}

void unfileOref(Process &process, int oref)
{
    if (auto filed = process.localVariable(KrvOrefs, false))
        filed->kill({QByteArray::number(oref)});
}

std::shared_ptr<ScriptObject> filedObject(Process &process, qint64 oref)
{
    auto filed = process.localVariable(KrvOrefs, false);
    const Value *held = filed ? filed->get({QByteArray::number(oref)}) : nullptr;
    return held ? scriptObject(*held) : nullptr;
}

// The object a value names: an oref, or an oref's number ("5", "5@User.Form1"), looked up in
// %KRVOrefs first and then among the live objects.
std::shared_ptr<ScriptObject> objectNamedBy(Process &process, const Value &value)
{
    if (auto object = scriptObject(value))
        return object;
    const qint64 number = value.toInt64();
    if (number <= 0 || number > INT_MAX)
        return nullptr;
    if (auto filed = filedObject(process, number))
        return filed;
    return process.objectByOref(int(number));
}

// How a value travels to the client: a proxy as its wrapper's handle (0 while unbound), any other
// object as its oref number, everything else as it is. An element peer that no element is bound
// to yet travels as its oref: the client binds the element it makes to that reference.
Value wireValue(const Value &value)
{
    auto object = scriptObject(value);
    if (!object)
        return value;
    if (isUnboundElementPeer(*object))
        return Value(object->orefNumber());
    if (dynamic_cast<ProxyObject *>(object.get()))
        return Value(std::max<qint64>(addressOf(*object), 0));
    return Value(object->orefNumber());
}

qint64 handleIn(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return 0;
    }
    const qint64 n = t.toLongLong();
    return n >= MinHandle ? n : 0;
}

const char *subObjectClass(const QByteArray &wrapper, const QByteArray &property)
{
    for (const SubObjectRow &row : subObjectTable()) {
        const QByteArray owner(row.ownerClass);
        if ((owner.isEmpty() || owner == wrapper)
            && QByteArray(row.property).compare(property, Qt::CaseInsensitive) == 0)
            return row.wrapperClass;
    }
    return nullptr;
}

// %New: binds the new proxy to its wrapper. The argument is $lb(owner handle, handle, ...):
// with a handle the wrapper exists already (the application, a form the engine made, the peer
// of an object the client made); without one the client is asked to create it. An empty
// argument leaves the proxy unbound (optimized form code binds it later, in one batch).
Value bindOnCreate(MethodCall &call)
{
    ProxyObject &self = proxyOf(call.self);
    const QByteArray init = call.args.value(0).toBytes();
    const bool element = isElementPeerClass(self.wrapper);
    if (init.isEmpty()) {
        // An element peer made ahead of its element: filed, so the client can name it, and bound
        // when a collection method makes its element.
        if (element)
            fileOref(call.process, self);
        return Value(1);
    }
    const std::vector<Value> elements = elementsOf(init, "%New ", call.cls.name());
    const qint64 owner = elements.empty() ? 0 : elements[0].toInt64();
    const qint64 handle = elements.size() > 1 ? elements[1].toInt64() : 0;
    qint64 address = 0;
    if (handle > 0) {
        address = handle;
        if (self.wrapper == "TMForm") {
            // The engine's form enters the client's name map, so that later batches can name
            // it as the owner of the controls they create.
            const QByteArray tuple = listBuild({Value("0"), Value(self.orefNumber()), Value(handle), Value("TMForm")});
            sendCommand(call.process, {Value(QByteArrayLiteral("cac")), Value(0), Value(tuple)});
        }
    } else if (element) {
        // Only a collection makes elements: the peer waits for one.
        fileOref(call.process, self);
        return Value(1);
    } else {
        const QByteArray answer = sendCommand(call.process,
            {Value(QByteArrayLiteral("no")), Value('%' + self.wrapper), Value(owner), Value(self.orefNumber())});
        address = handleIn(answer);
        if (!address)
            return Value(errorStatus("The client did not create the " + self.wrapper + " object"));
    }
    self.setProperty("Address", Value(address));
    fileOref(call.process, self);
    return Value(1);
}

// Reads a sub-wrapper (a control's Font ...) through "gpso": the client binds the wrapper the
// property holds to the oref sent along. One sub-proxy per property is kept and sent again on
// later reads, so reading the property often does not pile up objects.
Value subObject(Process &process, ProxyObject &self, qint64 address, const QByteArray &name,
                const char *wrapperClass)
{
    const QByteArray key = name.toLower();
    std::shared_ptr<ScriptObject> sub = self.subObjects.value(key).lock();
    if (!sub) {
        CallArgs none;
        sub = scriptObject(process.newObject('%' + QByteArray(wrapperClass), none));
        if (!sub)
            throw MError("<CLASS DOES NOT EXIST>", '%' + QByteArray(wrapperClass));
    }
    const QByteArray answer = sendCommand(process, {Value(QByteArrayLiteral("gpso")), Value(address), Value(name), Value(sub->orefNumber())});
    const qint64 handle = handleIn(answer);
    if (!handle) {
        self.subObjects.remove(key);
        sub->setProperty("Address", Value(0));
        unfileOref(process, sub->orefNumber());
        return Value(answer);
    }
    sub->setProperty("Address", Value(handle));
    fileOref(process, *sub);
    self.subObjects.insert(key, sub);
    return objectValue(*sub);
}

Value remoteGet(Process &process, ScriptObject &object, const QByteArray &name)
{
    ProxyObject &self = proxyOf(&object);
    const qint64 address = addressOf(self);
    if (address <= 0)
        return Value();
    if (const char *sub = subObjectClass(self.wrapper, name))
        return subObject(process, self, address, name, sub);
    return Value(sendCommand(process, {Value(QByteArrayLiteral("gp")), Value(address), Value(name)}));
}

void remoteSet(Process &process, ScriptObject &object, const QByteArray &name, const Value &value)
{
    ProxyObject &self = proxyOf(&object);
    const qint64 address = addressOf(self);
    if (address <= 0)
        return;
    sendCommand(process, {Value(QByteArrayLiteral("sp")), Value(address), Value(name), wireValue(value)});
}

Value remoteMethod(MethodCall &call, const QByteArray &name)
{
    ProxyObject &self = proxyOf(call.self);
    const qint64 address = addressOf(self);
    if (address <= 0)
        return Value();
    std::vector<Value> args;
    std::vector<std::shared_ptr<ScriptObject>> waitingPeers;
    for (int i = 0; i < call.args.size(); ++i) {
        if (auto object = call.args.has(i) ? scriptObject(call.args.value(i)) : nullptr;
            object && isUnboundElementPeer(*object))
            waitingPeers.push_back(object);
        args.push_back(call.args.has(i) ? wireValue(call.args.value(i)) : Value::absent());
    }
    const int firstNew = call.process.nextOrefNumber();
    const QByteArray answer = sendCommand(call.process, {Value(QByteArrayLiteral("rm")), Value(address), Value(name), Value(listBuild(args))});
    // A method given a peer the server made answers the handle of the element it bound to it,
    // first in its answer (alone, or as the first element of a list).
    if (!waitingPeers.empty()) {
        const QByteArray first = listIsValid(answer) && !answer.isEmpty() && !listElements(answer).empty()
                                     ? listElements(answer).front().toBytes()
                                     : answer;
        if (const qint64 handle = handleIn(first)) {
            waitingPeers.front()->setProperty("Address", Value(handle));
            fileOref(call.process, *waitingPeers.front());
        }
    }
    // A method that makes an element on the client (a list item, a column ...) answers the oref
    // of the server peer the client made for it meanwhile: that object is the result. Only
    // objects made during this call count, so a plain number is never taken for an object.
    const QByteArray trimmed = answer.trimmed();
    bool isNumber = !trimmed.isEmpty() && trimmed.size() <= 9;
    for (char c : trimmed)
        isNumber = isNumber && c >= '0' && c <= '9';
    if (isNumber && trimmed.toInt() >= firstNew) {
        if (auto peer = filedObject(call.process, trimmed.toInt()))
            return objectValue(*peer);
    }
    return Value(answer);
}

void sendBatches(Process &process, const std::vector<QByteArray> &commands)
{
    size_t next = 0;
    while (next < commands.size()) {
        std::vector<Value> elements{Value(QByteArrayLiteral("cb")), Value(0)};
        qsizetype size = 16;
        while (next < commands.size()
               && (elements.size() == 2 || size + commands[next].size() + 8 <= MaxBatchBytes)) {
            size += commands[next].size() + 8;
            elements.push_back(Value(commands[next]));
            ++next;
        }
        elements[1] = Value(qint64(elements.size() - 2));
        process.clientCallback(listBuild(elements));
    }
}

std::vector<Value> listArgument(const MethodCall &call, int index, const char *what)
{
    return elementsOf(call.args.value(index).toBytes(), what);
}

// SetMultiProperty(names, values[, flags]): the properties of one object in one "cb" batch. A
// value whose flag is 1 is an oref's number (generated code writes +%this.PopupMenu1) and travels
// as that object's handle; properties the class declares stay on the server.
Value setMultiProperty(MethodCall &call)
{
    ProxyObject &self = proxyOf(call.self);
    const std::vector<Value> names = listArgument(call, 0, "SetMultiProperty names");
    const std::vector<Value> values = listArgument(call, 1, "SetMultiProperty values");
    const std::vector<Value> flags = call.args.has(2) ? listArgument(call, 2, "SetMultiProperty flags")
                                                      : std::vector<Value>();
    if (values.size() != names.size() || (call.args.has(2) && flags.size() != names.size()))
        throw MError("<PARAMETER>", "SetMultiProperty");
    Process &process = call.process;
    const Value selfValue = objectValue(self);
    const qint64 address = addressOf(self);
    std::vector<QByteArray> commands;
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray name = names[i].toBytes();
        Value value = values[i].isAbsent() ? Value() : values[i];
        if (i < flags.size() && flags[i].toInt64() == 1) {
            auto named = objectNamedBy(process, value);
            value = named ? wireValue(objectValue(*named)) : Value(0);
        }
        if (process.findProperty(call.cls, name)) {
            process.setProperty(selfValue, name, value);
            continue;
        }
        if (address > 0)
            commands.push_back(listBuild({Value(QByteArrayLiteral("sp")), Value(address), Value(name), value}));
    }
    sendBatches(process, commands);
    return Value(1);
}

Value closeProxy(MethodCall &call)
{
    ProxyObject &self = proxyOf(call.self);
    const qint64 address = addressOf(self);
    if (address > 0)
        sendCommand(call.process, {Value(QByteArrayLiteral("co")), Value(address)});
    self.setProperty("Address", Value(0));
    unfileOref(call.process, self.orefNumber());
    return Value(1);
}

// %BindNew(parent, handle, .list): what $$$CREATECONTROL runs. Makes an unbound proxy of the
// class it is called on and adds its tuple to the pending "cac" list; the parent names the owner
// by its oref, which the same batch enters into the client's name map.
Value bindNew(MethodCall &call)
{
    CallArgs none;
    const Value made = call.process.newObject(call.cls.name(), none);
    auto object = scriptObject(made);
    ProxyObject &proxy = proxyOf(object.get());
    auto parent = scriptObject(call.args.value(0));
    const qint64 handle = call.args.value(1).toInt64();
    const QByteArray tuple = listBuild({parent ? Value(QByteArray::number(parent->orefNumber())) : Value("0"),
                                        Value(QByteArray::number(proxy.orefNumber())),
                                        handle > 0 ? Value(handle) : Value(""), Value(proxy.wrapper)});
    call.args.setRef(2, Value(call.args.value(2).toBytes() + tuple));
    return made;
}

// %FinishBinding(list): what $$$FINISHBINDING runs. Sends the pending tuples as one "cac" and
// binds each proxy to the handle the client answered for it.
Value finishBinding(MethodCall &call)
{
    const QByteArray tuples = call.args.value(0).toBytes();
    if (tuples.isEmpty())
        return Value(1);
    const std::vector<Value> sent = listArgument(call, 0, "FINISHBINDING");
    const size_t expected = sent.size() / 4;
    const QByteArray answer = sendCommand(call.process, {Value(QByteArrayLiteral("cac")), Value(0), Value(tuples)});
    const std::vector<Value> parts = listIsValid(answer) ? listElements(answer) : std::vector<Value>();
    size_t bound = 0;
    for (size_t i = 0; i + 2 < parts.size(); i += 3) {
        auto object = call.process.objectByOref(parts[i].toInt());
        const qint64 handle = handleIn(parts[i + 1].toBytes());
        if (!object || !dynamic_cast<ProxyObject *>(object.get()) || !handle)
            continue;
        object->setProperty("Address", Value(handle));
        fileOref(call.process, *object);
        ++bound;
    }
    if (bound < expected)
        throw MError("<COMMAND>", "the client bound " + QByteArray::number(qint64(bound)) + " of "
                                      + QByteArray::number(qint64(expected)) + " objects");
    return Value(1);
}

// HandleEvent(target, method, args): the engine's event entry. Calls the target's method with
// the argument list by reference and answers the list as the method left it.
Value handleEvent(MethodCall &call)
{
    Process &process = call.process;
    const Value targetValue = call.args.value(0);
    auto target = objectNamedBy(process, targetValue);
    if (!target)
        throw MError("<INVALID OREF>", "HandleEvent " + targetValue.toBytes());
    const QByteArray method = call.args.value(1).toBytes();
    CallArgs args;
    if (call.args.isByRef(2) && call.args.at(2).ref) {
        args.append(call.args.at(2));
    } else {
        auto holder = std::make_shared<LocalVar>();
        const Value list = call.args.has(2) ? call.args.value(2) : Value();
        holder->set({}, list);
        args.append(CallArg{list, true, holder, {}});
    }
    process.callMethod(objectValue(*target), {}, method, args, false);
    const Value result = args.value(0);
    return result.isAbsent() ? Value() : result;
}

Value getObjOref(MethodCall &call)
{
    auto object = objectNamedBy(call.process, call.args.value(0));
    return object ? objectValue(*object) : Value();
}

// %TMGridColumns: Add() and Insert(index) make the column's server peer first, an unbound
// %TMGridColumn, and hand its reference to the client, whose new column wrapper is bound to it;
// the peer is the result. GetItem(index) and FindItemID(id) answer the peer of a column (the
// empty text for a column without one).
Value addGridColumn(MethodCall &call, bool insert)
{
    ProxyObject &self = proxyOf(call.self);
    const qint64 address = addressOf(self);
    if (address <= 0)
        return Value();
    CallArgs none;
    const Value made = call.process.newObject("%TMGridColumn", none);
    auto peer = scriptObject(made);
    if (!peer)
        throw MError("<CLASS DOES NOT EXIST>", "%TMGridColumn");
    std::vector<Value> args;
    if (insert)
        args.push_back(wireValue(call.args.value(0)));
    args.push_back(Value(QByteArray::number(peer->orefNumber())));
    const QByteArray answer = sendCommand(call.process, {Value(QByteArrayLiteral("rm")), Value(address), Value(insert ? "Insert" : "Add"),
                                                         Value(listBuild(args))});
    const qint64 handle = handleIn(answer);
    if (!handle)
        throw MError("<COMMAND>", "the client made no column");
    peer->setProperty("Address", Value(handle));
    fileOref(call.process, *peer);
    return made;
}

Value gridColumnPeer(MethodCall &call, const char *method)
{
    const Value answer = remoteMethod(call, method);
    const QByteArray oref = answer.toBytes().trimmed();
    if (oref.isEmpty())
        return Value();
    auto peer = objectNamedBy(call.process, Value(oref));
    return peer ? objectValue(*peer) : Value();
}

// ExecuteQuery() of a list or combo box: runs its Query and refills Items with the lookup field
// (the first of QueryFields) as text and the ID field, or the row's ID, as object.
Value executeLookupQuery(MethodCall &call, const LookupQueryRunner &runQuery)
{
    Process &process = call.process;
    const Value self = objectValue(*call.self);
    const Value query = process.getProperty(self, "Query");
    if (!scriptObject(query))
        throw MError("<INVALID OREF>", "Query");
    const QByteArray className = process.getProperty(query, "QueryClass").toBytes();
    const QByteArray queryName = process.getProperty(query, "QueryName").toBytes();
    const QByteArray field = process.getProperty(query, "QueryFields").toBytes().split(',').value(0).trimmed();
    const QByteArray idField = process.getProperty(query, "IdField").toBytes().trimmed();
    if (className.isEmpty() || queryName.isEmpty() || field.isEmpty())
        return Value(errorStatus("The query of the control is not complete"));
    QByteArray rowSpec;
    QList<QList<QByteArray>> rows;
    if (!runQuery
        || !runQuery(process.store(), className, queryName, &rowSpec,
                     [&rows](const QList<QByteArray> &row) { rows.append(row); }))
        return Value(errorStatus("Query " + className + ":" + queryName + " does not exist"));
    QList<QByteArray> columns;
    for (const QByteArray &item : rowSpec.split(','))
        columns.append(item.split(':').value(0).trimmed());
    auto columnOf = [&columns](const QByteArray &name, int shift) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i + shift;
        }
        return -1;
    };
    const Value items = process.getProperty(self, "Items");
    CallArgs none;
    process.callMethod(items, {}, "Clear", none, false);
    for (const QList<QByteArray> &row : rows) {
        // A row one longer than the row spec carries the ID first.
        const int shift = row.size() == columns.size() + 1 ? 1 : 0;
        const int text = columnOf(field, shift);
        int id = idField.isEmpty() ? -1 : columnOf(idField, shift);
        if (id < 0 && shift)
            id = 0;
        CallArgs args;
        args.append(CallArg{Value(row.value(text)), false, nullptr, {}});
        if (id >= 0) {
            args.append(CallArg{Value(row.value(id)), false, nullptr, {}});
            process.callMethod(items, {}, "AddObject", args, false);
        } else {
            process.callMethod(items, {}, "Add", args, false);
        }
    }
    return Value(1);
}

void registerBindingMacros()
{
    static std::once_flag once;
    std::call_once(once, [] {
        MacroTable::registerSystemMacro(
            "STARTBINDING n KRVCLBinding,KRVCLParentAddress s KRVCLBinding=\"\",KRVCLParentAddress=$lg(initvalue,2)");
        MacroTable::registerSystemMacro(
            "CREATECONTROL(%cls,%tgt,%par,%hnd,%st) s %tgt=##class(%cls).%BindNew(%par,%hnd,.KRVCLBinding)");
        MacroTable::registerSystemMacro("FINISHBINDING d ##class(%TMPersistent).%FinishBinding(KRVCLBinding)");
        registerIdentifierMacros();
    });
}

} // namespace

void registerRuntimeClasses(NativeRegistry &registry, LookupQueryRunner runQuery)
{
    ClassDef persistent("%TMPersistent", "%Library.RegisteredObject");
    persistent.property("Address");
    persistent.classMethod("HandleEvent", handleEvent);
    persistent.classMethod("GetObjOref", getObjOref);
    persistent.classMethod("%FinishBinding", finishBinding);
    registry.addClass(std::move(persistent));

    ClassDef formClass("%TMFormClass", "%TMPersistent");
    formClass.property("StaticControl", true);
    // The form's binary resources (pictures, image lists, icons, reports) by name, as streams
    // the generated LoadResources fills from the stored design.
    PropertyDef resources;
    resources.name = "Resources";
    resources.initial = [](Process &process, ScriptObject &) {
        CallArgs none;
        return process.newObject("%Library.ArrayOfObjects", none);
    };
    formClass.property(std::move(resources));
    registry.addClass(std::move(formClass));

    ClassDef component("%TMComponent", "%TMPersistent");
    component.factory([] { return std::make_shared<ProxyObject>("TMComponent"); });
    component.onCreate(bindOnCreate);
    component.fallbackProperties(remoteGet, remoteSet);
    component.fallbackMethods(remoteMethod);
    component.method("SetMultiProperty", setMultiProperty);
    component.method("%Close", closeProxy);
    component.classMethod("%BindNew", bindNew);
    registry.addClass(std::move(component));

    ClassDef query("%TMQuery", "%Library.RegisteredObject");
    query.property("QueryClass").property("QueryName").property("QueryFields").property("IdField");
    query.method("SetMultiProperty", [](MethodCall &call) {
        const std::vector<Value> names = listArgument(call, 0, "SetMultiProperty names");
        const std::vector<Value> values = listArgument(call, 1, "SetMultiProperty values");
        if (values.size() != names.size())
            throw MError("<PARAMETER>", "SetMultiProperty");
        const Value self = objectValue(*call.self);
        for (size_t i = 0; i < names.size(); ++i)
            call.process.setProperty(self, names[i].toBytes(), values[i].isAbsent() ? Value() : values[i]);
        return Value(1);
    });
    registry.addClass(std::move(query));

    for (const WrapperClassRow &row : wrapperClassTable()) {
        const QByteArray wrapper(row.name);
        ClassDef cls('%' + wrapper, '%' + QByteArray(row.base));
        cls.factory([wrapper] { return std::make_shared<ProxyObject>(wrapper); });
        if (wrapper == "TMApplication")
            cls.property("Name");
        if (wrapper == "TMForm") {
            // The form class object behind a form is filed too: the engine names it as the
            // target of the form's events and kills its entry when the form goes.
            cls.method("SetContainer", [](MethodCall &call) {
                if (auto container = objectNamedBy(call.process, call.args.value(0)))
                    fileOref(call.process, *container);
                return remoteMethod(call, "SetContainer");
            });
        }
        if (wrapper == "TMGridColumns") {
            cls.method("Add", [](MethodCall &call) { return addGridColumn(call, false); });
            cls.method("Insert", [](MethodCall &call) { return addGridColumn(call, true); });
            cls.method("GetItem", [](MethodCall &call) { return gridColumnPeer(call, "GetItem"); });
            cls.method("FindItemID", [](MethodCall &call) { return gridColumnPeer(call, "FindItemID"); });
        }
        if (wrapper == "TMListBox" || wrapper == "TMComboBox") {
            PropertyDef query;
            query.name = "Query";
            query.initial = [](Process &process, ScriptObject &) {
                CallArgs none;
                return process.newObject("%TMQuery", none);
            };
            cls.property(std::move(query));
            cls.method("ExecuteQuery", [runQuery](MethodCall &call) { return executeLookupQuery(call, runQuery); });
        }
        if (wrapper == "TMFieldDefs")
            cls.method("GetItem", [](MethodCall &call) { return gridColumnPeer(call, "GetItem"); });
        registry.addClass(std::move(cls));
    }
    registerBindingMacros();
}

} // namespace ts
