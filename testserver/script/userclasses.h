#pragma once
// User classes: the classes the class dictionary holds, made runnable. The resolver asks its
// ClassSourceProvider for a class's stored definition and builds a ClassDef from it: stored and
// multidimensional properties with their initial expressions, parameters, and methods whose code
// runs in the interpreter (%this, "..", formal lists, include macros). Each method is parsed once;
// the built class is kept until the definition's stamp changes.
//
//   auto resolver = std::make_shared<ts::UserClassResolver>(provider);
//   registry.addResolver(resolver);
//
// Method code runs as the server runs code that is not a procedure block: the method's formal
// parameters are new, every other name is the caller's. Errors inside a method are located as
// "zName+line^Package.Class.1", the form the server gives them.

#include "testserver/script/classsource.h"
#include "testserver/script/objects.h"
#include "testserver/store/globalstore.h"

#include <QByteArray>
#include <QHash>
#include <memory>
#include <mutex>

namespace ts {


// A formal spec as the dictionary keeps it ("a,&b:%String,c:%Integer=5") turned into the formal
// list of a label line ("a,&b,c=5"). Throws MError <SYNTAX> when the list is malformed.
QByteArray formalListFromSpec(const QByteArray &formalSpec);

class UserClassResolver : public ClassResolver {
public:
    explicit UserClassResolver(std::shared_ptr<const ClassSourceProvider> provider);

    std::shared_ptr<const ClassDef> resolve(Process &process, const QByteArray &name) override;

    // How many times a class definition was built (parsed) since the resolver was made.
    int buildCount() const;

private:
    std::shared_ptr<const ClassDef> build(Process &process, const ClassSource &source) const;

    std::shared_ptr<const ClassSourceProvider> FProvider;
    struct Entry {
        QByteArray stamp;
        std::shared_ptr<const ClassDef> cls;
        std::optional<quint64> checkedAt; // the provider's generation when the stamp last matched
    };
    mutable std::mutex FMutex;
    PerClassTable<Entry> FClasses;
    int FBuilds = 0;
};

} // namespace ts
