#pragma once
// The nodes of the class explorer. Every node carries a TClassNodeData: its kind, the class it
// belongs to, the member it shows and whether that member (or, on a folder, what the folder
// shows) is inherited. The data lives exactly as long as its node: it is a member of the node.
//
//     class node (kind 1, the class name)
//       Methods      (12)  - "Inherited" placeholder (8) until the inherited members are shown,
//                            then the inherited methods (3, Inherited set), and the own methods (3)
//       Parameters   (13)
//       Properties   (11)
//       Queries      (14)
//
// For an inherited member, Class is the class being edited and Member the ancestor's own record;
// nothing may write into such a record (the pages turn an edit of it into an override).

#include "core/memberrecords.h"

#include <QString>
#include <QTreeWidgetItem>

#include <variant>

class TCacheClass;
class TClassTree;

namespace NodeKind {
constexpr int Class = 1;
constexpr int Property = 2;
constexpr int Method = 3;
constexpr int Parameter = 4;
constexpr int Query = 5;
constexpr int Any = 6; // not a node kind: "any kind" for FindClassTreeNode
constexpr int InheritedProperties = 7;
constexpr int InheritedMethods = 8;
constexpr int InheritedParameters = 9;
constexpr int InheritedQueries = 10;
constexpr int PropertiesFolder = 11;
constexpr int MethodsFolder = 12;
constexpr int ParametersFolder = 13;
constexpr int QueriesFolder = 14;
// Kinds of member lists only, never of nodes.
constexpr int Index = 15;
constexpr int Trigger = 16;
constexpr int ForeignKey = 17;

constexpr bool isMember(int kind) { return kind >= Property && kind <= Query; }
constexpr bool isPlaceholder(int kind) { return kind >= InheritedProperties && kind <= InheritedQueries; }
constexpr bool isFolder(int kind) { return kind >= PropertiesFolder && kind <= QueriesFolder; }
// The folder, placeholder and member kinds of one member kind (2 to 5).
constexpr int folderOf(int memberKind) { return memberKind + 9; }
constexpr int placeholderOf(int memberKind) { return memberKind + 5; }
// The member kind a folder, placeholder or member node stands for; 0 for the others.
constexpr int memberKindOf(int kind)
{
    return isMember(kind) ? kind : isPlaceholder(kind) ? kind - 5 : isFolder(kind) ? kind - 9 : 0;
}
} // namespace NodeKind

// The pictures of the explorer's image list.
namespace NodeImage {
constexpr int Class = 0;
constexpr int PropertiesFolder = 1;
constexpr int MethodsFolder = 2;
constexpr int ParametersFolder = 3;
constexpr int QueriesFolder = 4;
constexpr int Member = 5;
constexpr int Inherited = 6;
constexpr int ModifiedClass = 7;
constexpr int Count = 8;
} // namespace NodeImage

using TNodeMember = std::variant<std::monostate, TCacheProperty *, TCacheMethod *, TCacheParameter *, TCacheQuery *>;

struct TClassNodeData {
    int Kind = 0;
    TCacheClass *Class = nullptr;
    TNodeMember Member;
    bool Inherited = false;
};

// The node's caption: the class name (kind 1), the member's name (2 to 5), "Inherited" (7 to 10),
// the folder's caption (11 to 14); empty otherwise.
QString NodeName(const TClassNodeData &data);
// Renames the member of a member node (kinds 2 to 5); nothing for the others.
void SetNodeMemberName(TClassNodeData &data, const QString &name);
// The caption of a folder kind ("Properties" ...).
QString FolderCaption(int folderKind);
QString InheritedCaption();

inline TCacheClass *NodeClass(const TClassNodeData &data) { return data.Class; }
TCacheProperty *NodeProperty(const TClassNodeData &data);
TCacheMethod *NodeMethod(const TClassNodeData &data);
TCacheParameter *NodeParameter(const TClassNodeData &data);
TCacheQuery *NodeQuery(const TClassNodeData &data);
// The member's name, whatever its kind; empty without a member.
QString MemberName(const TNodeMember &member);

class TClassTreeNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 21;

    explicit TClassTreeNode(const TClassNodeData &data);
    // Tells the tree first (the explorer forgets the node wherever it keeps it).
    ~TClassTreeNode() override;
    TClassTreeNode(const TClassTreeNode &) = delete;
    TClassTreeNode &operator=(const TClassTreeNode &) = delete;

    TClassNodeData Data;
    int Kind() const { return Data.Kind; }
    TCacheClass *Class() const { return Data.Class; }

    TClassTreeNode *parentNode() const { return static_cast<TClassTreeNode *>(parent()); }
    TClassTreeNode *childNode(int index) const { return static_cast<TClassTreeNode *>(child(index)); }
    // The class node at or above this one.
    TClassTreeNode *classNode();

    int Image() const { return FImage; }

    // Orders siblings as the explorer keeps them when a node is added: the captions compared
    // character by character, letter case counting.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    friend class TClassTree;
    TClassTree *FTree = nullptr;
    int FImage = -1;
};
