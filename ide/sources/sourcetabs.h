#pragma once
// What the routine and the CSP editor tabs share: one code editor per tab, the tab caption being
// the object's name with " *" while modified, the stored server time stamp kept with the editor,
// and the life-cycle client duties that follow from that.

#include "ide/lifecycle/objectlifecycle.h"

#include <QString>

#include <functional>

class QTabWidget;
class TCodeEditor;

class TSourceTabs : public ILifecycleClient {
public:
    // The caption without every " *".
    static QString StripModifiedMark(const QString &caption);

    TCodeEditor *TabEditor(int index) const;
    TCodeEditor *ActiveEditor() const;
    int TabIndexOf(const QString &name) const;
    QString TabName(int index) const;
    // The sheet's tag: the first change was allowed (PostModify), so the tab counts as modified.
    bool TabModified(int index) const;
    void SetTabModified(int index, bool on);
    void SetModifiedMark(int index, bool on);
    static int SheetTag(const TCodeEditor *editor);
    static void SetSheetTag(TCodeEditor *editor, int tag);
    // Closes the tabs from the first on with closeActive; stops when one stays (cancelled).
    bool CloseAllWith(const std::function<bool()> &closeActive);

    // ILifecycleClient
    bool HasActiveEditor() override { return ActiveEditor() != nullptr; }
    void SetObjectReadOnly(const QString &name, quint8 kind, bool readOnly) override;
    void UndoWithoutChangeEvent() override;
    QString StoredTimeStamp(const QString &name, quint8 kind) override;
    void StoreTimeStamp(const QString &name, quint8 kind, const QString &stamp) override;

protected:
    // With no tab open the strip shows as plain buttons at the top; once a tab is open, as the
    // usual tabs at the bottom.
    explicit TSourceTabs(QTabWidget *tabs);
    QTabWidget *Tabs() const { return FTabWidget; }

private:
    QTabWidget *FTabWidget;
};
