#pragma once
// Deeply nested code (tens of thousands of parentheses, unary operators or calls, an indirection
// that names itself) must end in an M error, never in a stack overflow that takes every job of
// the server down. The parser's and the evaluator's recursive paths call guardStack(), which
// raises <STACK> once the running thread has used its stack down to a reserve.

namespace ts {

// Raises MError("<STACK>") when less than the reserve (an eighth of the thread's stack, at least
// 256 KB) is left below the caller's frame. Cheap enough for every expression node.
void guardStack();

} // namespace ts
