#pragma once
// The code editor lives in its own library; the source tabs use it from there.
#include "ide/codeeditor/codeeditor.h"
