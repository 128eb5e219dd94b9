#pragma once
// The inside of TDFMAnalyzer: one walk over a design's lines. The walk reads every block and
// property, converts each value to server code and collects what the class will receive
// (Initialization's lines, Destroy's lines, the component properties, the resources, the event
// methods to create or refresh). Only when the whole design has been read does it touch the
// class, so a refused design leaves the class as it was.

#include "ide/designer/dfmanalyzer.h"

#include <QSet>

struct TDFMAnalyzer::Walk {
    enum class Kind { Plain, Commented, Handled, Resource };
    struct Converted {
        Kind kind = Kind::Plain;
        QString r;            // the value as server code (Plain)
        QByteArray bytes;     // Resource
        bool hasBytes = false;
        int resStart = 0;
        int resEnd = 0;
        QString rawText;      // Resource given as a quoted text (a report or resource name)
        bool quoted = false;
        bool unpublished = false; // the class does not publish the property: the line is dropped
    };
    // A component's property, or (with no name) the place where the first block ended and the
    // class got its KorvelDesignVersion.
    struct ComponentProperty {
        QString name;
        QString type;
        bool isStatic = false;
    };
    void blockEnded();
    struct EventAction {
        QString method;
        const TDesignEventType *event = nullptr;
    };

    Walk(TDFMAnalyzer &analyzer, TCacheClass &cls, bool warn, bool legacy);

    // ---- reading (dfmanalyzer.cpp) ------------------------------------------------------------
    void firstPass();
    void walkObject(const QString &parentRef, const QString &parentClass, bool isForm);
    void readProperty(const QString &line, const QString &className, const QString &componentName);
    Converted convert(const QString &className, const QString &path, const QString &fullPath,
                      const QString &value, int depth);
    Converted convertTyped(const TDesignProperty &p, const QString &className, const QString &fullPath,
                           const QString &value);
    void readCollection(const TDesignClass &itemClass, const QString &path, const QString &value);
    QString readStringList(const QString &value);
    bool readMultiLineString(QString *text);
    QString integerList(const QString &value);
    void skipContinuation(const QString &value);
    void flush(const QString &target);
    void addPending(const QString &path, const QString &value, const QString &flag);
    QString controlRef(const QString &name) const;
    bool isComponentName(const QString &text) const;
    [[noreturn]] void refuse(const QString &path, const QString &value) const;
    QString nextLine();
    bool atEnd() const { return lineIndex >= lines.size(); }

    // ---- resources (dfmresources.cpp) -----------------------------------------------------------
    Converted readResource(const QString &value);
    void storeResource(const QString &path, const QString &componentName, const Converted &c);
    int positionOf(int line, int column) const;
    // The older layout: writes the rebuilt lines of a binary property that names resources; false
    // when the property is copied as it stands.
    bool legacyProperty(const QString &path, const Converted &c, int propertyLine);
    QString resourceName(const QString &second, const QString &third) const;

    // ---- applying (dfmanalyzer.cpp) -------------------------------------------------------------
    void commit();

    TDFMAnalyzer &a;
    TCacheClass &cls;
    const bool warn;
    const bool legacy;
    const QStringList &lines;
    int lineIndex = 0;
    int majorVersion = 0;
    QList<qint64> lineStarts; // 1-based stored position of each design line's first character

    QStringList componentNames;
    QSet<QString> componentKeys; // lower case
    QSet<QString> staticNames;

    QStringList init;
    int createCursor = 0;
    int afterCreateCount = 0;
    int notebookCount = 0;
    QString currentObjectRef;
    QString currentControlRef;

    QStringList pendingPaths;
    QStringList pendingValues;
    QStringList pendingFlags;

    QStringList destroyTop;
    QList<TStreamItem> resources;
    QStringList reportData;
    QList<ComponentProperty> components;
    bool versionPlaced = false;
    QList<EventAction> events;

    QStringList outLines; // the legacy rebuild's output
    QStringList missingResources;
};
