#include "ide/classeditor/classnode.h"

#include "ide/classeditor/classtree.h"
#include "ide/classmodel/cacheclass.h"

QString FolderCaption(int folderKind)
{
    switch (folderKind) {
    case NodeKind::PropertiesFolder: return QStringLiteral("Properties");
    case NodeKind::MethodsFolder: return QStringLiteral("Methods");
    case NodeKind::ParametersFolder: return QStringLiteral("Parameters");
    case NodeKind::QueriesFolder: return QStringLiteral("Queries");
    default: return QString();
    }
}

QString InheritedCaption()
{
    return QStringLiteral("Inherited");
}

QString MemberName(const TNodeMember &member)
{
    return std::visit(
        [](const auto &alternative) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(alternative)>, std::monostate>)
                return QString();
            else
                return alternative ? alternative->Name : QString();
        },
        member);
}

QString NodeName(const TClassNodeData &data)
{
    if (data.Kind == NodeKind::Class)
        return data.Class ? data.Class->ClassName() : QString();
    if (NodeKind::isMember(data.Kind))
        return MemberName(data.Member);
    if (NodeKind::isPlaceholder(data.Kind))
        return InheritedCaption();
    return FolderCaption(data.Kind);
}

void SetNodeMemberName(TClassNodeData &data, const QString &name)
{
    if (!NodeKind::isMember(data.Kind))
        return;
    std::visit(
        [&name](auto &alternative) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(alternative)>, std::monostate>) {
                if (alternative)
                    alternative->Name = name;
            }
        },
        data.Member);
}

TCacheProperty *NodeProperty(const TClassNodeData &data)
{
    const auto *p = std::get_if<TCacheProperty *>(&data.Member);
    return p ? *p : nullptr;
}

TCacheMethod *NodeMethod(const TClassNodeData &data)
{
    const auto *p = std::get_if<TCacheMethod *>(&data.Member);
    return p ? *p : nullptr;
}

TCacheParameter *NodeParameter(const TClassNodeData &data)
{
    const auto *p = std::get_if<TCacheParameter *>(&data.Member);
    return p ? *p : nullptr;
}

TCacheQuery *NodeQuery(const TClassNodeData &data)
{
    const auto *p = std::get_if<TCacheQuery *>(&data.Member);
    return p ? *p : nullptr;
}

TClassTreeNode::TClassTreeNode(const TClassNodeData &data) : QTreeWidgetItem(NodeType), Data(data)
{
    setText(0, NodeName(data));
}

TClassTreeNode::~TClassTreeNode()
{
    // The tree hears of this node while its data is still whole; its children (which
    // QTreeWidgetItem deletes after this body) follow, each on its own.
    if (FTree)
        FTree->nodeDeleted(this);
}

TClassTreeNode *TClassTreeNode::classNode()
{
    TClassTreeNode *node = this;
    while (node && node->Kind() != NodeKind::Class)
        node = node->parentNode();
    return node;
}

bool TClassTreeNode::operator<(const QTreeWidgetItem &other) const
{
    return text(0).compare(other.text(0), Qt::CaseSensitive) < 0;
}
