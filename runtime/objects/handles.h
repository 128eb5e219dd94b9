#pragma once
// Handles: the numbers by which the server names wrappers. A handle is above 1000, is given to a
// wrapper when it is constructed, is taken back when it is destroyed, and is never given out
// again while the program runs; so a stale number (in a platform object's tag, in a server
// variable, in a late callback) can only ever name no wrapper, never the wrong one. Addresses
// are never used as names.
//
// A platform object finds its wrapper through its tag: the wrapper's handle stored on the object.
// GUI thread only, like everything that touches wrappers.

#include <QList>

class QObject;
class TMComponent;

class HandleRegistry {
public:
    // Numbers up to this one never name a wrapper.
    static constexpr int LastReservedNumber = 1000;

    // A fresh handle for the wrapper. Raises EVentilException once the numbers are used up.
    static int acquire(TMComponent *wrapper);
    // Takes `count` numbers from the sequence now, for wrappers that are made later (the parts a
    // control makes on first use): each gets the number it would have had if it had been made
    // at once, so the numbers the server is given never depend on what it asked for first. The
    // first of them is returned; until a wrapper takes one, it names no wrapper.
    static int reserve(int count);
    // Gives a number reserve() returned to the wrapper.
    static void acquireReserved(TMComponent *wrapper, int handle);
    // The handle names no wrapper from now on.
    static void release(int handle);
    // The live wrapper of that number; null for 0, for numbers up to 1000 and for numbers that
    // name no live wrapper.
    static TMComponent *find(int handle);
    static int liveCount();
    // A fresh number that names no wrapper, for objects the server names by number beside the
    // wrappers (a report's bands and views), so the two kinds of number never meet.
    static int acquireNumber();
    // Every live wrapper, in handle order (oldest first).
    static QList<TMComponent *> liveWrappers();
};

// The tag of a platform object: the handle of the wrapper that stands for it, 0 when none.
void setTag(QObject *object, int handle);
int tagOf(const QObject *object);
// The live wrapper whose handle the object's tag holds; null when there is none.
TMComponent *wrapperOfObject(const QObject *object);
