#include "viewfixture.h"

namespace viewtest {

KORVEL_DEFINE_WRAPPER(TMTestWindow)
void TMTestWindow::declare(TMClassBuilder<TMTestWindow> &) {}

void ViewTest::SetUp()
{
    static const bool registered = [] {
        registerControlWrappers();
        RegisterClasses<TMTestWindow>();
        return true;
    }();
    (void)registered;
    EngineTest::SetUp();
    window.reset(createWrapper<TMTestWindow>(nullptr));
    window->Control()->resize(400, 300);
    window->Control()->show();
}

void ViewTest::TearDown()
{
    window.reset();
    settle();
    EngineTest::TearDown();
}

} // namespace viewtest
