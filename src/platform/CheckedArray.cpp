/*
 * Passes array access reports to one replaceable hook, shared by all arrays.
 */
#include "platform/CheckedArray.h"

namespace {
ArrayDiagnosticHook& Hook()
{
    static ArrayDiagnosticHook hook;
    return hook;
}
} // namespace

void ArrayDiagnostic(const std::string& text)
{
    if (Hook())
        Hook()(text);
}

ArrayDiagnosticHook SetArrayDiagnosticHook(ArrayDiagnosticHook hook)
{
    ArrayDiagnosticHook old = std::move(Hook());
    Hook() = std::move(hook);
    // Handed back so that the caller can restore it.
    return old;
}
