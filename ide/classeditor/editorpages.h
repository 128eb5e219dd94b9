#pragma once
// The editor pages' side of the class workspace: the pages that edit the class and each kind of
// member (the class page, the property, method, parameter and query pages, the folder lists)
// plug in here. The workspace decides when a node is shown, left or applied; the pages fill
// their controls from a node and write them back into the model.
//
// The cycle the workspace drives:
//   - entering a node: ShowNodeInPages(node) after the sheets of the node's kind are shown;
//   - leaving a node, and before Save, Compile, Refresh and the other commands that need the
//     model current: ApplyNodePages(LastShownNode) when PagesModified() is set. A failure (a
//     name clash, ...) raises; the workspace reports it and the pages keep their edits;
//   - after a connect or reconnect: FillKeywordLists() for the server's version;
//   - the current class became read-only or editable: SetReadOnly.
// The pages call back into the workspace for the model: FindClass, ListClassMembers,
// MarkClassModified (the modify hook and the server lock), SelectCurrentClass, the current class
// and node, the hierarchy view and the superclass and member pickers.
//
// Until the pages exist the workspace uses the defaults: nothing is ever pending.

class TClassTreeNode;

class IClassEditorPages {
public:
    virtual ~IClassEditorPages() = default;

    // The pages hold edits not yet written into the model.
    virtual bool PagesModified() const { return false; }
    virtual void SetPagesModified(bool) {}
    // Fills the pages from the node's data (none: nothing to fill); clears PagesModified.
    virtual void ShowNodeInPages(TClassTreeNode *) {}
    // Writes the pages into the model for the node; raises, leaving the edits and
    // PagesModified as they were, when they cannot be applied.
    virtual void ApplyNodePages(TClassTreeNode *) {}
    // Prepares panels and keyword lists for the server's version.
    virtual void FillKeywordLists() {}
    // Makes every editing control of the class pages read-only (or editable again).
    virtual void SetReadOnly(bool) {}
    // A folder's list view shows its members again (after its inherited members were hidden).
    virtual void RefillFolderList(TClassTreeNode *) {}
};
