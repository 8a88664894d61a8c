#pragma once
// The dialogs open over a running session, so that a trial change can close them all at
// once. A dialog registers itself when it opens and unregisters when it is destroyed; one
// destroyed while a closing pass runs leaves an empty entry that the pass passes over.
#include "platform/CheckedArray.h"
#include "platform/EndableDialog.h"
#include "platform/WinTypes.h"

class CDialogRegistry {
public:
    CDialogRegistry();
    virtual ~CDialogRegistry();
    CDialogRegistry(const CDialogRegistry&) = delete;
    CDialogRegistry& operator=(const CDialogRegistry&) = delete;

    // Appends the dialog and its id.
    void Add(IEndableDialog* dialog, DWORD id);
    // Removes every entry of the dialog. While a closing pass runs, only empties them.
    void Remove(IEndableDialog* dialog);
    // Ends every registered dialog as if Cancel had been pressed and empties the registry.
    void CloseAll();

    int GetCount() const { return dialogs.GetSize(); }

    int bFree = 1; // 0 while an operation of the registry runs

private:
    CCheckedArray<IEndableDialog*> dialogs;
    CCheckedArray<DWORD> ids; // kept beside the dialogs, never read
};
