#pragma once
// The loading state of controls. The server builds a form by creating its controls and setting
// their properties one by one; while it does, a control behaves as if it were being read from a
// form resource: its children are not realigned after every change, and nothing it defers is
// applied until loading ends. EndControlLoading finishes a control: it leaves the state, its
// children are aligned once, and it takes over from its parent what it is set to take.
//
// A control that defers more than its alignment (a form: its client size, its scaling) implements
// ControlLoadingSteps; its own steps run inside the suspended alignment of its children, so that
// they are placed once, after the steps.
//
// Both do nothing for objects that are not widgets.

class QObject;

class ControlLoadingSteps {
public:
    virtual ~ControlLoadingSteps() = default;
    // Right after the control entered the loading state.
    virtual void BeginLoadingSteps() = 0;
    // After the control has left the loading state, before its children are aligned.
    virtual void EndLoadingSteps() = 0;
};

void BeginControlLoading(QObject *control);
void EndControlLoading(QObject *control);
// True between BeginControlLoading and EndControlLoading.
bool IsControlLoading(const QObject *control);
