#include "context/DialogRegistry.h"

namespace {
constexpr int kGrowBy = 10;
constexpr int kGrowByAfterClose = 100;
} // namespace

CDialogRegistry::CDialogRegistry()
{
    dialogs.SetSize(0, kGrowBy);
    ids.SetSize(0, kGrowBy);
}

CDialogRegistry::~CDialogRegistry() = default;

void CDialogRegistry::Add(IEndableDialog* dialog, DWORD id)
{
    dialogs.Add(dialog);
    ids.Add(id);
}

void CDialogRegistry::Remove(IEndableDialog* dialog)
{
    if (!bFree) {
        // A dialog destroyed while the pass runs (the pass empties the registry anyway):
        // its entries are never touched again.
        for (int i = 0; i < dialogs.GetSize(); ++i)
            if (dialogs[i] == dialog)
                dialogs[i] = nullptr;
        return;
    }
    bFree = 0;
    for (int i = dialogs.GetSize() - 1; i >= 0; --i) {
        if (dialogs[i] == nullptr || dialogs[i] == dialog) {
            dialogs.RemoveAt(i);
            ids.RemoveAt(i);
        }
    }
    bFree = 1;
}

void CDialogRegistry::CloseAll()
{
    if (!bFree)
        return;
    bFree = 0;
    // Each dialog's modal loop ends with the Cancel result; the dialog is destroyed later
    // by its owner, whose Remove then finds the registry empty.
    for (int i = dialogs.GetSize() - 1; i >= 0; --i)
        if (IEndableDialog* dialog = dialogs[i])
            dialog->EndAsCancelled();
    dialogs.SetSize(0, kGrowByAfterClose);
    ids.SetSize(0, kGrowByAfterClose);
    bFree = 1;
}
