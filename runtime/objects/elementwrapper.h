#pragma once
// Element wrappers: list items, tree nodes, columns, status panels. A control may hold thousands
// of elements; each one the server works with has a small wrapper of its own, made by its
// collection wrapper (never by the server's create commands), and a peer object on the server.
//
// Two identities: the server names an element to the client by the wrapper's handle; the client
// names it to the server by the peer's Oref (the empty text when the element has no wrapper or
// the wrapper no Oref).
//
// Peers: either the server passed the peer's reference (BindServerPeer), or the client creates
// the peer itself (CreateServerPeer, one evaluation).
//
// Three ways to die, on each of which the element is freed exactly once and the peer's entry in
// the server's handle table is killed at most once:
//   1. The control deletes the element and reports it (ElementDeleted, from its deletion event):
//      a wrapper that still holds the element lets go of it and is freed; its destructor kills
//      the peer's entry when it has an Oref.
//   2. The wrapper is freed while it holds its element (the close command, or the collection
//      wrapper freeing what it owns): it takes the element out, frees it (the control's deletion
//      report for it is then ignored), kills the peer's entry when it has an Oref.
//   3. Elements without a deletion event (columns, panels): a wrapper that has an Oref kills the
//      peer's entry and leaves the element to its collection (the control is going away); one
//      without (the close command cleared it) frees the element, which removes it from the
//      control.
// Either way the Oref is cleared before the base destructor runs, so the engine's death notice
// sends nothing more for the element.
//
// The control must report every element it deletes through ElementDeleted before that memory is
// reused; elements that are QObjects are held through QPointer and need no report to stay safe.

#include "runtime/objects/mcomponent.h"
#include "runtime/objects/ventilexception.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <type_traits>

template <typename Element>
struct TMElementTraits {
    // How the wrapper frees its element: the control's own deletion of it.
    static void free(Element *element) { delete element; }
    // Items and nodes: the control reports each deleted element (ways 1 and 2), and the element
    // is the wrapper's wrapped object. Columns and panels: no report (way 3), no wrapped object.
    static constexpr bool hasDeletionEvent = true;
};

template <typename Element, typename Traits = TMElementTraits<Element>>
class TMElementWrapper : public TMComponent {
    using Holder = std::conditional_t<std::is_base_of_v<QObject, Element>, QPointer<Element>, Element *>;

public:
    using ElementType = Element;

    // The element, null once it has been let go of (or, for QObject elements, destroyed).
    Element *GetElement() const { return static_cast<Element *>(FElement); }
    bool HasWrappedObject() const override { return Traits::hasDeletionEvent && GetElement() != nullptr; }

    // A peer the server made: its reference came with the method's arguments.
    void BindServerPeer(const QString &oref) { SetOref(oref); }
    // Makes the peer on the server (serverClass: "%TMTreeNode" ...) and binds to it; returns the
    // Oref. A failure raises and leaves the element and the wrapper without Oref.
    QString CreateServerPeer(TMConnect &connection, const QString &serverClass)
    {
        SetOref(NewServerObject(connection, serverClass, *this));
        return Oref();
    }

    // The wrapper that holds the element; null when it has none.
    static TMElementWrapper *WrapperOf(const Element *element)
    {
        if (!element)
            return nullptr;
        auto *wrapper = dynamic_cast<TMElementWrapper *>(HandleRegistry::find(links().value(element, 0)));
        return wrapper && wrapper->GetElement() == element ? wrapper : nullptr;
    }
    // How the client names the element to the server: its wrapper's Oref, or the empty text.
    static QString ElementOref(const Element *element)
    {
        const TMElementWrapper *wrapper = WrapperOf(element);
        return wrapper ? wrapper->Oref() : QString();
    }
    // Way 1: the control is deleting the element (call it from the deletion event, after the
    // event went to the server). A wrapper still holding it lets go and is freed; a wrapper on
    // way 2 no longer holds it and is left alone.
    static void ElementDeleted(Element *element)
    {
        TMElementWrapper *wrapper = WrapperOf(element);
        if (!wrapper)
            return;
        wrapper->detach();
        wrapper->Free();
    }
    // Every live wrapper of this element family (a list view frees those of its own columns).
    static QList<TMElementWrapper *> Wrappers()
    {
        QList<TMElementWrapper *> all;
        for (auto it = links().cbegin(); it != links().cend(); ++it) {
            if (auto *wrapper = dynamic_cast<TMElementWrapper *>(HandleRegistry::find(it.value())))
                all.append(wrapper);
        }
        return all;
    }

    // The live wrapper of this family whose handle element i of the arguments holds, holding its
    // element; raises EVentilException otherwise. A number from the server is only ever looked up
    // among the live wrappers, and must name one of this kind.
    template <typename W = TMElementWrapper>
    static W &FromArg(const TMArgs &args, int i)
    {
        auto *wrapper = args.WrapperAs<W>(i);
        if (!wrapper || !wrapper->GetElement())
            throw EVentilException(QStringLiteral("%1 names no %2").arg(args.Text(i).isEmpty() ? QStringLiteral("0") : args.Text(i),
                                                                       W::staticClassInfo().Name()));
        return *wrapper;
    }
    // The same where 0 (or nothing) stands for no element: null then.
    template <typename W = TMElementWrapper>
    static W *FromArgOrNone(const TMArgs &args, int i)
    {
        if (args.Int(i) == 0)
            return nullptr;
        return &FromArg<W>(args, i);
    }

protected:
    // The attaching constructor: owned by its owner (the collection wrapper), whose connection and
    // project it takes when it is a wrapper, and linked to the element. No platform object is
    // created.
    TMElementWrapper(QObject *owner, Element *element) : TMComponent(owner), FElement(element), FKey(element)
    {
        if (auto *collection = dynamic_cast<TMComponent *>(owner)) {
            SetConnection(collection->Connection());
            SetProject(collection->ProjectName());
        }
        if (element)
            links().insert(element, Handle());
    }

    ~TMElementWrapper() override
    {
        Element *element = GetElement();
        detach();
        const bool hasOref = !Oref().isEmpty();
        if (element && (Traits::hasDeletionEvent || !hasOref)) {
            try {
                Traits::free(element);
            } catch (...) {
            }
        }
        if (hasOref && Connection()) {
            try {
                KillServerOref(*Connection(), Oref());
            } catch (...) {
                // The server may be gone already; the element is freed either way.
            }
        }
        SetOref(QString());
    }

private:
    static QHash<const Element *, int> &links()
    {
        static QHash<const Element *, int> table;
        return table;
    }

    // Lets go of the element: it no longer names this wrapper.
    void detach()
    {
        // By the address it was linked under: a QObject element may be gone already.
        if (FKey && links().value(FKey, 0) == Handle())
            links().remove(FKey);
        FKey = nullptr;
        FElement = nullptr;
    }

    Holder FElement;
    const Element *FKey;
};
