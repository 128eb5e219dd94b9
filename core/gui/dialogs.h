#pragma once
// The documented dialog helpers (MessageDlgCentered, InfoMessage, ConfirmYesNo, InputQuery,
// InputBox) work through the current prompts and so are declared with them; this header gathers
// them with the Qt prompts for GUI code.

#include "core/gui/qtuserprompts.h"
#include "core/prompts.h"
